/*
 * Drives the dialog through its widgets and accept(), then compares its Choice() and the settings
 * profile with what was entered. Values go from the edits through accept() into the profile, and
 * from there into the edits of the next dialog built on the same profile. The fixture puts the
 * profile in a temporary directory of its own, so thresholds stored by one test do not reach
 * another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/dialogs/RemoveInaudibleNotesDlg.h"
#include "platform/core/SettingsStore.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

struct RemoveInaudibleNotesDlgTest : ::testing::Test {
    // Must stay declared before profile, whose initializer uses dir.path(); destruction runs in
    // reverse, so the directory also outlives the store.
    QTemporaryDir dir;
    CSettingsStore profile = CSettingsStore::AtFile((dir.path() + QStringLiteral("/profile.ini")).toStdString());
};

TEST_F(RemoveInaudibleNotesDlgTest, StartsFromDefaultsWithBothKindsChecked) {
    CRemoveInaudibleNotesDlg dialog(profile);
    EXPECT_TRUE(dialog.ShortCheck()->isChecked());
    EXPECT_TRUE(dialog.QuietCheck()->isChecked());
    EXPECT_EQ(dialog.TicksEdit()->text(), QStringLiteral("30"));
    EXPECT_EQ(dialog.VelocityEdit()->text(), QStringLiteral("20"));
}

// OK with 45 and 10 stores them, and the next dialog opens on them.
TEST_F(RemoveInaudibleNotesDlgTest, RemembersThresholdsAfterOk) {
    {
        CRemoveInaudibleNotesDlg dialog(profile);
        dialog.TicksEdit()->setText(QStringLiteral("45"));
        dialog.VelocityEdit()->setText(QStringLiteral("10"));
        // Both boxes start checked, so one click clears this one. The velocity 10 is still stored,
        // although byVelocity comes back false.
        QTest::mouseClick(dialog.QuietCheck(), Qt::LeftButton);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.Choice().byDuration);
        EXPECT_FALSE(dialog.Choice().byVelocity);
        EXPECT_EQ(dialog.Choice().ticks, 45);
        EXPECT_EQ(dialog.Choice().velocity, 10);
    }
    EXPECT_EQ(profile.GetProfileInt("SetupOptions", "RemoveInaudibleNotesLessThanTick", 0), 45);
    EXPECT_EQ(profile.GetProfileInt("SetupOptions", "RemoveInaudibleNotesLessThanVelocity", 0), 10);
    CRemoveInaudibleNotesDlg next(profile);
    EXPECT_EQ(next.TicksEdit()->text(), QStringLiteral("45"));
    EXPECT_EQ(next.VelocityEdit()->text(), QStringLiteral("10"));
}

// A field that is no integer is refused, keeps the dialog open and writes nothing.
TEST_F(RemoveInaudibleNotesDlgTest, RefusesANonInteger) {
    CScriptedPrompt prompt;
    CRemoveInaudibleNotesDlg dialog(profile);
    dialog.show();
    dialog.TicksEdit()->setText(QStringLiteral("50"));
    dialog.VelocityEdit()->setText(QStringLiteral("1x"));
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, QStringLiteral("Please enter an integer."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.VelocityEdit());
    // The ticks field held a valid 50, so reading the fallback 0 here shows that one bad field
    // keeps the good one from being stored too.
    EXPECT_EQ(profile.GetProfileInt("SetupOptions", "RemoveInaudibleNotesLessThanTick", 0), 0);
}

}  // namespace
}  // namespace CX
