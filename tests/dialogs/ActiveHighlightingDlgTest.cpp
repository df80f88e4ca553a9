/*
 * Checks how the highlighting options dialog reads its settings, steps and accepts typed values,
 * and stores them. Each test opens a settings run over its own set of files, builds the dialog
 * from it, works the controls, and reads either the dialog or the stored profile. Stored values
 * change with OK, while Cancel leaves the profile without the picked colour.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/ActiveHighlightingDlg.h"
#include "app/dialogs/TickSpin.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

TEST(ActiveHighlightingDlg, TypedAnticipationKeepsTheArrowsAndStepsFromThere) {
    SettingsFiles files;
    SettingsRun run(files);
    run.settings.Set(ESetting::TickLyricsAnticipation, 100);
    CActiveHighlightingDlg dialog(run.settings);
    CTickSpin* spin = dialog.AnticipationSpin();
    EXPECT_EQ(spin->Position(), 2) << "100 is no step";
    EXPECT_EQ(spin->Edit()->text(), QStringLiteral("100"));
    // The arrows step from the position held, not from the typed number, so one click takes 100 to
    // 180.
    spin->DownButton()->click();
    EXPECT_EQ(dialog.Anticipation(), 180);
    // Twelve clicks are more than the steps left, so the value has to stop at 0 and not wrap; the
    // way up ends at 480 likewise.
    for (int i = 0; i < 12; ++i) spin->DownButton()->click();
    EXPECT_EQ(dialog.Anticipation(), 0) << "the last step stays";
    for (int i = 0; i < 12; ++i) spin->UpButton()->click();
    EXPECT_EQ(dialog.Anticipation(), 480);
    // Selecting the text first makes the typed digits replace 480 instead of joining it.
    spin->Edit()->selectAll();
    QTest::keyClicks(spin->Edit(), QStringLiteral("75"));
    EXPECT_EQ(dialog.Anticipation(), 75);
}

TEST(ActiveHighlightingDlg, ColoursAreStoredOnOkOnly) {
    SettingsFiles files;
    const QColor green(0, 200, 0);
    {
        // The block ends the first run, so the second one starts from what the files hold after a
        // Cancel.
        SettingsRun run(files);
        CActiveHighlightingDlg dialog(run.settings);
        // Answers in place of the colour picker; true stands for a confirmed choice.
        dialog.chooseColor = [green](QColor& c) {
            c = green;
            return true;
        };
        dialog.show();
        QTest::mouseClick(dialog.Swatch(CActiveHighlightingDlg::kCursorSwatch), Qt::LeftButton);
        EXPECT_EQ(dialog.Color(CActiveHighlightingDlg::kCursorSwatch), green);
        dialog.grab().save(QCoreApplication::applicationDirPath() + "/highlighting-options-dialog.png");
        dialog.reject();
        EXPECT_FALSE(files.profileKeys().contains(QStringLiteral("SetupOptions/PlaybackCursorColor")));
    }
    SettingsRun run(files);
    CActiveHighlightingDlg dialog(run.settings);
    dialog.chooseColor = [green](QColor& c) {
        c = green;
        return true;
    };
    dialog.PickColor(CActiveHighlightingDlg::kLyricsSwatch);
    dialog.NotesBox()->click();
    dialog.accept();
    // The colour is stored as one integer with green in its second byte: 200 << 8 is 51200.
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/PlaybackLyricsColor")).toInt(), 200 << 8);
    // The box starts ticked, so a single click stores 0.
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/HighlightActiveNotes")).toInt(), 0);
    // The anticipation was not touched, yet OK writes it too, with its default of 240.
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/TickLyricsAnticipation")).toInt(), 240);
}

}  // namespace
}  // namespace CX
