/*
 * Checks which measure ranges may be deleted, first on the dialog alone and then through the
 * view's command on a 40-measure song opened from a MIDI file. The fields hold measure numbers as
 * the song shows them, while From() and To() count from 0, so the expected values include the
 * shift between the two. In the command test a queued callback answers the modal dialog, and the
 * conductor's measure count and the undo name show the outcome.
 */
#include <gtest/gtest.h>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RemoveMeasuresDlg.h"
#include "app/view/MeasureCommands.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewCommandDialogs.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::regiondialogstest {
namespace {

// One pair of typed texts and the message they should raise. The numbers are kept as text so that
// a case can also hold something that is no number, such as "x".
struct SRemoveCase {
    const char* from;
    const char* to;
    QString message;  // empty: accepted
};

TEST(RemoveMeasuresDlg, RefusesRangesOutsideReversedOrWhole) {
    const QString range =
        "The measures that can be deleted must be between the first (1) and last (40) measure of the song.";
    const QString order = "First measure number must be less than or equal to second measure number.";
    const QString all = "This would incorrectly delete all of the measures in the score.";
    // 1..40 lies within the song and is in order, so only the rule against deleting the whole
    // score refuses it. 2..40 and 1..39 each leave one measure and are the widest ranges accepted.
    for (const SRemoveCase& c :
         {SRemoveCase{"1", "40", all}, SRemoveCase{"0", "3", range}, SRemoveCase{"39", "41", range},
          SRemoveCase{"7", "5", order}, SRemoveCase{"x", "5", "Please enter an integer."}, SRemoveCase{"2", "40", ""},
          SRemoveCase{"1", "39", ""}}) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        // A new prompt and dialog for each case, so the single message counted below belongs to
        // this case alone.
        CScriptedPrompt prompt;
        CDeleteMeasureDlg dialog(1, 40, 39, 39);
        Type(dialog.FromEdit(), c.from);
        Type(dialog.ToEdit(), c.to);
        dialog.accept();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompt.Prompts().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // In a song numbered from 1, the typed "2" becomes index 1.
            EXPECT_EQ(dialog.From(), QString(c.from).toInt() - 1);
        } else {
            ASSERT_EQ(prompt.Prompts().size(), 1u);
            EXPECT_EQ(prompt.Prompts()[0].text, c.message);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // A refusal leaves the typed text in the field, ready to be corrected.
            EXPECT_EQ(dialog.FromEdit()->text(), c.from);
        }
    }
}

TEST(RemoveMeasuresDlg, SongNumberedFromZeroAcceptsZero) {
    auto song = MakeSong(KE::CMeterDef(4, 4), 10);
    song->SetFirstMeasureNumber(0);
    CDeleteMeasureDlg dialog(*song);
    // Ten measures numbered from 0 run from 0 to 9, so the last one shows as 9. With this
    // numbering the shown number equals the index, and the typed 0 and 3 come back unchanged.
    EXPECT_EQ(dialog.FromEdit()->text(), "9");
    Type(dialog.FromEdit(), "0");
    Type(dialog.ToEdit(), "3");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.From(), 0);
    EXPECT_EQ(dialog.To(), 3);
}

// Through the view's command: a region from the start of 5 to the start of 9
// opens on 5 and 8 and removes indexes 4 to 7 in one step.
TEST(RemoveMeasuresDlg, ViewCommandDeletesTheRegionsMeasures) {
    auto loaded = OpenSongView(WriteMeterSong("remove-measures-40.mid", 4, 2, 40, 500000));
    ASSERT_TRUE(loaded);
    CCantrixView& view = *loaded->view;
    KE::CSong& song = *loaded->song;
    FillRegionDialogs(view.CommandDialogs());
    ASSERT_EQ(song.GetConductor()->GetMeasureCount(), 40);
    CRangeSelection& region = view.Region();
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.StartLocation = At(4);
    // The end lies at tick 0 of index 8, so the region takes in nothing of that measure. The last
    // measure covered is index 7, shown as 8.
    region.EndLocation = At(8);
    QString shownFrom, shownTo;
    // Queued before OnCommand(), which does not return until the modal dialog closes; the dialog's
    // own event loop runs this callback. The texts are copied out because the dialog may be gone
    // by the time they are compared.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CDeleteMeasureDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        shownFrom = dialog->FromEdit()->text();
        shownTo = dialog->ToEdit()->text();
        dialog->accept();
    });
    view.OnCommand(CMeasureCommands::kCmdDeleteMeasures);
    EXPECT_EQ(shownFrom, "5");
    EXPECT_EQ(shownTo, "8");
    // Indexes 4 to 7 are four measures: 40 - 4 = 36.
    EXPECT_EQ(song.GetConductor()->GetMeasureCount(), 36);
    EXPECT_EQ(UndoName(song), "Delete Measures");

    // Without a region both fields show the last measure.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CDeleteMeasureDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        shownFrom = dialog->FromEdit()->text();
        shownTo = dialog->ToEdit()->text();
        dialog->reject();
    });
    view.OnCommand(CMeasureCommands::kCmdDeleteMeasures);
    // The first deletion left 36 measures numbered from 1, so the last one is now 36 and no longer
    // 40.
    EXPECT_EQ(shownFrom, "36");
    EXPECT_EQ(shownTo, "36");
    EXPECT_EQ(song.GetConductor()->GetMeasureCount(), 36);
}

}  // namespace
}  // namespace CX::regiondialogstest
