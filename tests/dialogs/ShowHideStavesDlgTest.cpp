/*
 * Exercises the dialog that picks which staves of an arrangement are visible, first on its own and
 * then through the command that opens it. The direct tests build a small song, construct the
 * dialog on its current staff arrangement and read the list, hint and result. The fixture test
 * drives the modal dialog from a callback registered before the command runs, then checks the
 * stored staff states and the undo history.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShowHideStavesDlg.h"
#include "app/view/StaffCommands.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::showhidestavestest {
namespace {

using ShowHideStavesDlgTest = propdlg::PropertyDialogsTest;

TEST(ShowHideStavesDlg, ListsStavesWithStatesNewMarksAndPartName) {
    std::vector<KE::CTrack*> tracks;
    auto song = regiondialogstest::MakeSong(
        KE::CMeterDef(4, 4), 2, {KE::kStaffShown, KE::kStaffHidden, KE::kStaffHiddenForNow, KE::kStaffShownForNow},
        &tracks);
    KE::CStaffArrangement& part = *song->GetCurrentStaffArrangement();
    // With an empty name the dialog must fall back to the text "unnamed".
    part.SetName(nullptr, "", false);
    CShowAndHideTracksDlg plain(part);
    EXPECT_EQ(plain.PartName()->text(), "unnamed");
    ASSERT_EQ(plain.List()->count(), 4);
    std::vector<bool> selected;
    for (int i = 0; i < 4; ++i) selected.push_back(plain.List()->item(i)->isSelected());
    // Both shown states start selected and both hidden ones do not, whether permanent or only for
    // now.
    EXPECT_EQ(selected, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(plain.Hint()->text().startsWith("Select one or more staves"));

    // The mark is set after the first dialog was built, so a second dialog is needed to see it.
    part.FindStaffDescriptionOfTrack(tracks[1])->SetNewStaff(nullptr, 1);
    CShowAndHideTracksDlg marked(part);
    EXPECT_EQ(marked.List()->item(1)->text(), "(new) Staff 2");
    EXPECT_TRUE(marked.Hint()->text().startsWith("One ore more new staves"));
}

TEST(ShowHideStavesDlg, HideAllIsRefusedShowAllReturnsEveryStaff) {
    CScriptedPrompt prompt;
    auto song = regiondialogstest::MakeSong(KE::CMeterDef(4, 4), 2, {0, 1, 0});
    CShowAndHideTracksDlg dialog(*song->GetCurrentStaffArrangement());
    dialog.HideAllButton()->click();
    // With nothing selected, accept() shows a message and does not finish the dialog, so the same
    // object can be used again below.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CShowAndHideTracksDlg::kNoneMessage);
    dialog.ShowAllButton()->click();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen().size(), 3u);
}

TEST_F(ShowHideStavesDlgTest, SlotMakesTemporaryStatesPermanentInOneStep) {
    FillSoundDialogs(View().CommandDialogs());
    std::vector<KE::CTrack*> tracks = Tracks();
    ASSERT_GE(tracks.size(), 2u);
    StaffOf(tracks[0])->SetHiddenState(nullptr, KE::kStaffShownForNow);
    StaffOf(tracks[1])->SetHiddenState(nullptr, KE::kStaffHiddenForNow);
    const int steps = UndoCount();
    // The callback has to be registered first, because the command does not return until the modal
    // dialog closes.
    propdlg::WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CShowAndHideTracksDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The first stays selected, the second (not selected) stays out.
        dialog->accept();
    });
    CStaffCommands::ShowAndHideStaves(View());
    EXPECT_EQ(StaffOf(tracks[0])->GetHiddenState(), KE::kStaffShown);
    EXPECT_EQ(StaffOf(tracks[1])->GetHiddenState(), KE::kStaffHidden);
    // Two staves change their stored state, yet the undo count may grow by one only.
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Show and Hide Staves");
}

}  // namespace
}  // namespace CX::showhidestavestest
