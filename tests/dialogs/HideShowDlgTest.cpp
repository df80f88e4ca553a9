/*
 * Checks the dialogs that hide object types, lyrics and resting staves, and the one that puts
 * pitch names into noteheads. Each test first gives parts or staves differing states, so that both
 * the preselection and the reach of the change can be seen. Most dialogs are built and accepted
 * directly; where a command or a static Run opens one, a handler registered beforehand closes it.
 * Undo names and counts show whether a real edit was made.
 */
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include "app/dialogs/HideEmptyStavesDlg.h"
#include "app/dialogs/HideLyricsDlg.h"
#include "app/dialogs/HideTypesOfObjectsDlg.h"
#include "app/dialogs/PitchNamesInNoteheadsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/view/RangeSelection.h"
#include "app/view/StaffCommands.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

using HideShowDlgTest = PropertyDialogsTest;

// Gives a snapshot of the part's settings; call it again after a change to see the new state.
KE::CHideTypesOfObjects HiddenTypesOf(KE::CStaffArrangement* part) {
    KE::CHideTypesOfObjects types;
    part->GetHiddenObjectTypes(types);
    return types;
}

TEST_F(HideShowDlgTest, HideTypesReachesOnePartOrEveryPart) {
    Song().GetPartList()->CreatePartPerTrack(nullptr, &Song(), &Part(), false);
    // The last part serves as the one that is not current, and the check below makes sure the two
    // differ.
    KE::CStaffArrangement* other = Song().GetPartList()->GetTail();
    ASSERT_NE(other, &Part());
    {
        CHideTypesOfObjectsDlg dialog(View());
        EXPECT_TRUE(dialog.AllPartsRadio()->isChecked());
        EXPECT_TRUE(dialog.TranscribeBox()->isVisibleTo(&dialog)) << "the minuet has no chord names";
        // The dialog opens on all parts, so limiting the change to the current part takes this
        // extra click.
        dialog.ThisPartRadio()->click();
        dialog.LyricsBox()->click();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(UndoName(), "Hide Types of Objects");
    EXPECT_TRUE(HiddenTypesOf(&Part()).m_HideLyrics);
    EXPECT_FALSE(HiddenTypesOf(other).m_HideLyrics) << "scope 1 leaves other parts alone";

    // Every part; the other hide and reveal settings of each part stay.
    KE::CHideTypesOfObjects own = HiddenTypesOf(other);
    // Set on this one part only, as a marker: if applying to every part copied whole records, this
    // flag would be lost.
    own.m_HideOrnaments = 1;
    other->SetHiddenObjectTypes(nullptr, own);
    CHideTypesOfObjectsDlg all(View());
    // The box reflects the current part, where lyrics are already hidden. It is left ticked, and
    // accepting for all parts carries it over to the part that still showed its lyrics.
    EXPECT_TRUE(all.LyricsBox()->isChecked());
    all.RehearsalMarksBox()->click();
    all.TranscribeBox()->click();
    all.accept();
    // With the transcribe box ticked, OK ends with this code instead of Accepted, and the hide
    // settings are applied all the same.
    EXPECT_EQ(all.result(), CHideTypesOfObjectsDlg::kTranscribeChordNamesResult);
    for (KE::CStaffArrangement* p = Song().GetPartList()->GetHead(); p; p = p->GetNext()) {
        EXPECT_TRUE(HiddenTypesOf(p).m_HideLyrics);
        EXPECT_TRUE(HiddenTypesOf(p).m_HideRehearsalMarks);
    }
    EXPECT_TRUE(HiddenTypesOf(other).m_HideOrnaments);
}

// Two reasons can preselect a staff: it lies in the given range, or it hides its lyrics already.
// The range here covers only staff 0, and staff 1 qualifies by its flag, hence the test for i < 2.
TEST_F(HideShowDlgTest, HideLyricsPreselectsTheRangeAndStavesAlreadyHidingThem) {
    const std::vector<KE::CTrack*> tracks = Tracks();
    ASSERT_GE(tracks.size(), 2u);
    StaffOf(tracks[1])->SetHideLyrics(nullptr, 1);
    CHideLyricsDlg dialog(QStringLiteral("Hide Lyrics in Selected Staves"), Part(), true, tracks[0], tracks[0]);
    ASSERT_EQ(dialog.StaffList()->count(), int(tracks.size()));
    for (int i = 0; i < dialog.StaffList()->count(); ++i)
        EXPECT_EQ(dialog.StaffList()->item(i)->isSelected(), i < 2) << i;
    dialog.SetTracks({tracks[1]});
    dialog.StaffList()->clearSelection();
    dialog.accept();
    ASSERT_EQ(dialog.Tracks().size(), 1u) << "nothing selected keeps the list";
    EXPECT_EQ(dialog.Tracks()[0], tracks[1]);

    // Through the view's command: the region's staves are offered selected.
    FillPropertyDialogs(View().CommandDialogs());
    // Shows the lyrics again, so that only the region can cause a preselection.
    StaffOf(tracks[1])->SetHideLyrics(nullptr, 0);
    CRangeSelection& region = View().Region();
    // The region is marked complete and starts and ends on the same track, so it spans one staff.
    region.State = KE::CRangeSelectionEngine::kComplete;
    region.FromTrack = region.ToTrack = tracks[0];
    // Accepts without touching the list, so what gets hidden is exactly what was preselected.
    WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    ASSERT_TRUE(View().OnCommand(CStaffCommands::kCmdHideLyricsInSelectedStaves));
    EXPECT_EQ(UndoName(), "Hide Lyrics in Selected Staves");
    EXPECT_TRUE(StaffOf(tracks[0])->GetHideLyrics());
    EXPECT_FALSE(StaffOf(tracks[1])->GetHideLyrics());
}

TEST_F(HideShowDlgTest, PitchNamesOfferShownStavesOnly) {
    const std::vector<KE::CTrack*> tracks = Tracks();
    ASSERT_GE(tracks.size(), 2u);
    // A staff hidden for now is not offered, which leaves the list one row shorter than the
    // tracks.
    StaffOf(tracks[1])->SetHiddenState(nullptr, KE::kStaffHiddenForNow);
    CPitchNamesInNoteheadsDlg dialog(Part());
    ASSERT_EQ(dialog.StaffList()->count(), int(tracks.size()) - 1);
    EXPECT_TRUE(dialog.StaffList()->item(0)->isSelected());
    EXPECT_TRUE(dialog.AccidentalsBox()->isChecked());
    dialog.AccidentalsBox()->click();
    dialog.accept();
    EXPECT_EQ(dialog.Tracks(), std::vector<KE::CTrack*>{tracks[0]});
    EXPECT_FALSE(dialog.ParenthesizedAccidentals());
}

// Runs the dialog three times: accepted unchanged, accepted with one staff flipped, and cancelled.
// The undo count may rise only for the second.
TEST_F(HideShowDlgTest, RestingStavesChangeOnlyWhatDiffers) {
    SettingsFiles files;
    SettingsRun run(files);
    const int before = UndoCount();
    WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    EXPECT_TRUE(CHideEmptyStavesDlg::Run(View(), &run.settings));
    EXPECT_EQ(UndoCount(), before) << "unchanged options make no step and no new layout";
    // The options are written to the profile even when the song did not change.
    EXPECT_TRUE(files.profileKeys().contains(QStringLiteral("SetupOptions/HideEmptyStaves")));

    const std::vector<KE::CTrack*> tracks = Tracks();
    const bool was = tracks[0]->GetHideWhenEmpty();
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CHideEmptyStavesDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QListWidgetItem* first = dialog->StaffList()->item(0);
        // Inverts whatever state the staff had, so the test does not depend on the fixture's
        // setting.
        first->setSelected(!first->isSelected());
        dialog->accept();
        EXPECT_TRUE(dialog->Changed());
    });
    EXPECT_TRUE(CHideEmptyStavesDlg::Run(View(), &run.settings));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Hide/Show Resting Staves");
    EXPECT_NE(bool(tracks[0]->GetHideWhenEmpty()), was);

    WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // Cancel makes Run return false and leaves the undo count where it was.
    EXPECT_FALSE(CHideEmptyStavesDlg::Run(View(), &run.settings));
    EXPECT_EQ(UndoCount(), before + 1);
}

}  // namespace
}  // namespace CX::propdlg
