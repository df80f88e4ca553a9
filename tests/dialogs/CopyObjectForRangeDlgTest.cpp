/*
 * Checks how the copy-objects dialog turns song locations into text fields and back, which staves
 * it offers and which input it refuses. Fields 0 to 2 are the measure, beat and tick of "from",
 * and fields 3 to 5 those of "to". Tests open the dialog through the fixture with Flute as the
 * source staff, edit fields or combos, call accept() and then read the staves and locations.
 * Refusals are read from a scripted prompt.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "app/dialogs/CopyObjectForRangeDlg.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/CleanUpDialogsSong.h"

namespace CX {
namespace {

using cleanupsong::Staff;

struct CopyObjectForRangeDlgTest : ::testing::Test {
    CopyObjectForRangeDlgTest() : song(cleanupsong::MakeSong()) {}

    // Passing null as the target opens the dialog with no target staff given.
    std::unique_ptr<CCopyObjectForRangeDlg> Open(const KE::CLocation& from, const KE::CLocation& to,
                                                 const char* target = "Cello") {
        return std::make_unique<CCopyObjectForRangeDlg>(QStringLiteral("Copy Lyrics Between Staves"), 7, *song,
                                                        Staff(*song, "Flute"), target ? Staff(*song, target) : nullptr,
                                                        from, to);
    }
    // Gives measure, beat and tick together: first is 0 for "from" and 3 for "to".
    static QStringList Texts(const CCopyObjectForRangeDlg& dialog, int first) {
        return {dialog.Field(first)->text(), dialog.Field(first + 1)->text(), dialog.Field(first + 2)->text()};
    }
    static KE::CLocation At(int measure, int ticks) { return KE::CLocation(measure, KE::CSlice::FromTicks(ticks)); }

    std::unique_ptr<KE::CSong> song;
    CScriptedPrompt prompt;
};

TEST_F(CopyObjectForRangeDlgTest, ShowsLocationsAsMeasureIndexPlusOne) {
    // The expected numbers below depend on the song having ten measures, so the test stops here if
    // it does not.
    ASSERT_EQ(song->GetConductor()->GetMeasureCount(), 10);
    auto dialog = Open(At(2, 600), At(5, 0));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Copy Lyrics Between Staves"));
    EXPECT_EQ(dialog->ObjectKind(), 7);
    // A quarter is 480 ticks, so 600 ticks is one whole beat and 120 more: beat 2, tick 120, in
    // measure 2 + 1 = 3.
    EXPECT_EQ(Texts(*dialog, 0), (QStringList{"3", "2", "120"}));
    // Unlike the region dialogs, a "to" at a barline stays in its own measure.
    EXPECT_EQ(Texts(*dialog, 3), (QStringList{"6", "1", "0"}));
    // The end of the last (6/8) measure shows as its last tick, in that meter's beats.
    const LONG beat = song->GetConductor()->GetMeter(9).GetBeatTicks();
    // The 6/8 measure is 1440 ticks long, so 1440 is its very end and is shown as tick 1439. The
    // beat length is taken from the meter, so that the expected text follows whatever beat the
    // song uses.
    auto end = Open(At(9, 720), At(9, 1440));
    EXPECT_EQ(Texts(*end, 0), (QStringList{"10", QString::number(720 / beat + 1), QString::number(720 % beat)}));
    EXPECT_EQ(Texts(*end, 3), (QStringList{"10", QString::number(1439 / beat + 1), QString::number(1439 % beat)}));
}

TEST_F(CopyObjectForRangeDlgTest, OffersShownStavesOnlyWithTheGivenOnesSelected) {
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    // Hiding Violin in the current part must take it out of both combos, which leaves two of the
    // three staves.
    part->FindStaffDescriptionOfTrack(Staff(*song, "Violin"))->SetHiddenState(nullptr, 1);
    auto dialog = Open(At(0, 0), At(1, 0));
    ASSERT_EQ(dialog->FromCombo()->count(), 2);
    EXPECT_EQ(dialog->FromCombo()->itemText(0), QStringLiteral("Flute"));
    EXPECT_EQ(dialog->FromCombo()->itemText(1), QStringLiteral("Cello"));
    EXPECT_EQ(dialog->FromCombo()->currentText(), QStringLiteral("Flute"));
    EXPECT_EQ(dialog->ToCombo()->currentText(), QStringLiteral("Cello"));
    EXPECT_EQ(Open(At(0, 0), At(1, 0), nullptr)->ToCombo()->currentIndex(), -1);
}

TEST_F(CopyObjectForRangeDlgTest, OkGivesStavesAndLocations) {
    auto dialog = Open(At(2, 600), At(5, 0));
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(dialog->FromStaff(), Staff(*song, "Flute"));
    EXPECT_EQ(dialog->ToStaff(), Staff(*song, "Cello"));
    // The fields read 3, 2 and 120, and come back as index 2 and (2 - 1) * 480 + 120 = 600 ticks,
    // so nothing is lost on the way.
    EXPECT_EQ(dialog->FromLocation(), At(2, 600));
    EXPECT_EQ(dialog->ToLocation(), At(5, 0));
}

// The last measure is accepted as "from"; a "to" past the end is the start of the measure after the last.
TEST_F(CopyObjectForRangeDlgTest, MeasuresPastTheEnd) {
    auto dialog = Open(At(0, 0), At(1, 0));
    dialog->Field(0)->setText(QStringLiteral("10"));
    dialog->Field(3)->setText(QStringLiteral("25"));
    // A beat and tick are typed as well to show that they are dropped when the measure is past the
    // end: the result is the start of index 10, not tick 17 of its third beat.
    dialog->Field(4)->setText(QStringLiteral("3"));
    dialog->Field(5)->setText(QStringLiteral("17"));
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->FromLocation(), At(9, 0));
    EXPECT_EQ(dialog->ToLocation(), At(10, 0));
}

// Each refusal keeps the dialog open with the focus on the field, and changes nothing.
TEST_F(CopyObjectForRangeDlgTest, RefusalsKeepTheDialogOpen) {
    // Each row spoils one thing in a dialog that would otherwise be accepted. Measure 11 and
    // measure 0 are both out of range but get different messages.
    const struct {
        int field;  // -1 from combo, -2 to combo
        const char* text;
        const char* message;
    } cases[] = {
        {0, "11", "The 'from' measure cannot be past the end of the song, which has 10 measures."},
        {1, "0", "Beat numbers start at 1, and therefore must be greater than or equal to 1."},
        {5, "x", "Please enter an integer."},
        {0, "0", "Please enter an integer between 1 and 10."},
        {-1, "", "Please select a 'from' staff."},
        {-2, "", "Please select a 'to' staff."},
        {-3, "", "The 'from' and 'to' staves must be different."},
    };
    for (const auto& c : cases) {
        // A new prompt for each case keeps the count at one, where the fixture's own would add
        // them up.
        CScriptedPrompt local;
        auto dialog = Open(At(2, 600), At(5, 0));
        // The dialog has to be shown first, or the check that it is still visible after the
        // refusal would mean nothing.
        dialog->show();
        QWidget* focus = nullptr;
        if (c.field >= 0) {
            dialog->Field(c.field)->setText(QString::fromLatin1(c.text));
            focus = dialog->Field(c.field);
        } else if (c.field == -1) {
            dialog->FromCombo()->setCurrentIndex(-1);
            focus = dialog->FromCombo();
        } else if (c.field == -2) {
            dialog->ToCombo()->setCurrentIndex(-1);
            focus = dialog->ToCombo();
        } else {
            // Index 0 is Flute, which is also the source, so both combos name the same staff.
            dialog->ToCombo()->setCurrentIndex(0);
            focus = dialog->ToCombo();
        }
        dialog->accept();
        ASSERT_EQ(local.Prompts().size(), 1u) << c.message;
        EXPECT_EQ(local.Prompts()[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(dialog->isVisible()) << c.message;
        EXPECT_EQ(dialog->focusWidget(), focus) << c.message;
        // The results are still those given on opening, even where a field or combo was changed: a
        // refused accept() stores nothing.
        EXPECT_EQ(dialog->FromLocation(), At(2, 600));
        EXPECT_EQ(dialog->ToStaff(), Staff(*song, "Cello"));
    }
}

}  // namespace
}  // namespace CX
