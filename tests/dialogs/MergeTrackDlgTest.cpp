// The staff choosers of the staff commands: several staves to delete or
// convert, one staff with the transcription options, and the staves to merge
// with the merged staff's names.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/MergeTrackDlg.h"
#include "app/view/SelectTrackDlg.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::mergetrackdlgtest {
namespace {

// Holds a four-staff song together with raw pointers to its staves and its current arrangement.
// The song is the owner, so the pointers are good for as long as this object lives, and dialogs
// built on it must go first.
struct SStaves {
    std::vector<KE::CTrack*> tracks;
    std::unique_ptr<KE::CSong> song;
    KE::CStaffArrangement* part = nullptr;
    // Staff 3 is hidden.
    SStaves() {
        song = regiondialogstest::MakeSong(
            KE::CMeterDef(4, 4), 2, {KE::kStaffShown, KE::kStaffShown, KE::kStaffHidden, KE::kStaffShown}, &tracks);
        // Short names S1 to S4 are set one per staff, so a test can tell which staff a dialog took
        // its short name from.
        for (size_t i = 0; i < tracks.size(); ++i) tracks[i]->SetShortName(nullptr, "S" + std::to_string(i + 1));
        part = song->GetCurrentStaffArrangement();
    }
};

QStringList Items(QListWidget* list) {
    QStringList out;
    for (int row = 0; row < list->count(); ++row) out << list->item(row)->text();
    return out;
}

// Clearing first means the list passes through an empty selection before the single row is chosen,
// and selection handlers see both changes. The row must exist, as item returns null outside the
// list.
void SelectOnly(QListWidget* list, int row) {
    list->clearSelection();
    list->item(row)->setSelected(true);
}

TEST(MergeTrackDlg, NamesFollowOneChosenStaffUntilTyped) {
    SStaves s;
    CMergeTrackDlg dialog(CMergeTrackDlg::kTemplateId, "Merge Staves", s.part, false, false, {}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Merge Staves");
    // Every staff of the part is listed, hidden ones too.
    EXPECT_EQ(Items(dialog.List()), (QStringList{"Staff 1", "Staff 2", "Staff 3", "Staff 4"}));
    SelectOnly(dialog.List(), 0);
    EXPECT_EQ(dialog.NameEdit()->text(), "Staff 1");
    EXPECT_EQ(dialog.ShortNameEdit()->text(), "S1");
    // Typing pins just the long name; the short name, not typed, still follows the chosen staff.
    regiondialogstest::Type(dialog.NameEdit(), "Strings");
    SelectOnly(dialog.List(), 1);
    EXPECT_EQ(dialog.NameEdit()->text(), "Strings");
    EXPECT_EQ(dialog.ShortNameEdit()->text(), "S2");
    // Two staves chosen: the names stay as they are.
    dialog.List()->item(3)->setSelected(true);
    EXPECT_EQ(dialog.ShortNameEdit()->text(), "S2");

    CScriptedPrompt prompt;
    // One staff is too few to merge. The scripted prompt exists by now, so the refusal is recorded
    // in it and can be checked.
    SelectOnly(dialog.List(), 1);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CMergeTrackDlg::kTooFew);

    // All four staves are now chosen, so the merge returns the typed name and the short name last
    // taken from staff 2.
    dialog.SelectAllButton()->click();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Tracks(), s.tracks);
    EXPECT_EQ(dialog.Name(), "Strings");
    EXPECT_EQ(dialog.ShortName(), "S2");
}

TEST(MergeTrackDlg, PianoNamesAreFixedAndTheRegionStartsChosen) {
    SStaves s;
    CMergeTrackDlg dialog(CMergeTrackDlg::kPianoTemplateId, "Prepare Piano Reduction", s.part, false, true,
                          {s.tracks[3], s.tracks[1]}, nullptr);
    EXPECT_FALSE(dialog.NameEdit()->isEnabled());
    SelectOnly(dialog.List(), 0);
    // The fixed names show, whatever staff is chosen.
    EXPECT_EQ(dialog.NameEdit()->text(), "Piano");
    EXPECT_EQ(dialog.ShortNameEdit()->text(), "Pno");
    // SelectOnly has replaced the staves chosen at the start, so staves 2 and 4 are selected again
    // before accepting.
    dialog.List()->item(0)->setSelected(false);
    dialog.List()->item(1)->setSelected(true);
    dialog.List()->item(3)->setSelected(true);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // In list order, not in the order given.
    EXPECT_EQ(dialog.Tracks(), (std::vector<KE::CTrack*>{s.tracks[1], s.tracks[3]}));
    EXPECT_EQ(dialog.Name(), "Piano");
    EXPECT_EQ(dialog.ShortName(), "Pno");
}

TEST(SelectTrackDlg, SeveralStavesOfTheShownOnesInListOrder) {
    SStaves s;
    CSelectTrackDlg dialog(CSelectTrackDlg::kTemplateSeveral, "Delete Staff", s.part, true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Delete Staff");
    EXPECT_EQ(Items(dialog.List()), (QStringList{"Staff 1", "Staff 2", "Staff 4"}));
    CScriptedPrompt prompt;
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Select one or more staves to delete");
    // Row 2 is staff 4, because the hidden staff 3 has no row; its track is therefore index 3.
    // Selecting row 2 before row 0 also shows that the result follows the list and not the order
    // of selection.
    dialog.List()->item(2)->setSelected(true);
    dialog.List()->item(0)->setSelected(true);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Tracks(), (std::vector<KE::CTrack*>{s.tracks[0], s.tracks[3]}));
}

TEST(SelectTrackDlg, OneStaffWithTranscriptionOptions) {
    SStaves s;
    // The last argument is the staff chosen at the start; accept is called without touching the
    // list and returns that staff.
    CSelectTrackDlg dialog(CSelectTrackDlg::kTemplateWithOptions, "Split Hands", s.part, true, s.tracks[1]);
    ASSERT_NE(dialog.OptionsButton(), nullptr);
    int opened = 0;
    // The callback holds a reference to the local counter, and the count is 1 right after the
    // click, so the dialog calls it directly and not on accept.
    dialog.SetTranscriptionOptions([&opened] { ++opened; });
    dialog.OptionsButton()->click();
    EXPECT_EQ(opened, 1);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Track(), s.tracks[1]);
    // The plain one-staff chooser has no such button.
    CSelectTrackDlg plain(CSelectTrackDlg::kTemplateId, "Clone Staff", s.part, true, nullptr);
    EXPECT_EQ(plain.OptionsButton(), nullptr);
}

}  // namespace
}  // namespace CX::mergetrackdlgtest
