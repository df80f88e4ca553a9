// The program's staff setup answers the score view's staff setup command
// inside the view's one "Staff Setup" step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/StaffSetupDlg.h"
#include "app/dialogs/StaffSetupGrid.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "app/view/StaffCommands.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "tests/dialogs/RegionDialogsSong.h"
#include "tests/dialogs/StaffSetupSong.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

struct StaffDialogsFillTest : ::testing::Test {
    // The filler is a static hook, so the previous one is saved before InstallProgramDialogs()
    // replaces it and the destructor can put it back.
    StaffDialogsFillTest() : saved(CViewCommandDialogs::ProgramFiller()) {
        InstallProgramDialogs();
        // An audition hook that does nothing keeps the dialog from playing sounds during the
        // tests.
        COneTrackSetupDlg::Audition() = [](const SStaffAudition&) {};
        loaded = regiondialogstest::OpenSongView(
            regiondialogstest::WriteMeterSong("staff_setup_fill.mid", 4, 2, 3, 500000));
    }
    ~StaffDialogsFillTest() override {
        CViewCommandDialogs::ProgramFiller() = saved;
        COneTrackSetupDlg::Audition() = nullptr;
    }
    std::string UndoName() {
        char name[256] = {};
        // A negative result means there is no name to report, which becomes an empty string, so
        // names can be compared even before the first edit.
        if (loaded->song->GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0) return {};
        return name;
    }
    KE::CTrack* FirstStaff() {
        KE::CStaffDescription* staff = loaded->song->GetCurrentStaffArrangement()->GetFirstVisibleStaffDescription(
            true);
        // Returns null if no staff is visible, so callers check the result before using it.
        return staff ? staff->GetTrack() : nullptr;
    }
    // Runs the staff setup command; the dialog that opens gets `act`.
    void RunStaffSetup(std::function<void(COneTrackSetupDlg&)> act) {
        // Queued before the command, because the command blocks in the modal dialog and the timer
        // then fires inside that loop. The action is copied into the lambda and has to close the
        // dialog.
        QTimer::singleShot(0, [act] {
            auto* dialog = dynamic_cast<COneTrackSetupDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            act(*dialog);
        });
        CStaffCommands::OnCommand(*loaded->view, CStaffCommands::kCmdStaffSetup);
    }

    CViewCommandDialogs::CFiller saved;
    std::unique_ptr<test::CLoadedView> loaded;
};

TEST_F(StaffDialogsFillTest, StaffSetupCommandEditsInOneStepAndCancelLeavesTheSong) {
    ASSERT_TRUE(loaded);
    CCantrixView& view = *loaded->view;
    // The installed program dialogs must have supplied this hook, otherwise the command would have
    // no staff setup to run.
    ASSERT_TRUE(view.ProductHooks().staffSetup);
    KE::CTrack* track = FirstStaff();
    ASSERT_TRUE(track);
    const int channel = track->GetMidiChannel();
    const std::string before = UndoName();

    // Cancel must leave both the channel and the name of the latest undo step as they were.
    RunStaffSetup([](COneTrackSetupDlg& dialog) { dialog.reject(); });
    EXPECT_EQ(track->GetMidiChannel(), channel);
    EXPECT_EQ(UndoName(), before);

    // Picks a channel that surely differs from the current one: 5 becomes 6, and anything else
    // becomes 5.
    const int other = channel == 5 ? 6 : 5;
    RunStaffSetup([other](COneTrackSetupDlg& dialog) {
        dialog.ChannelList()->setCurrentIndex(other);
        // The handler is called directly because setting the index in code does not count as a
        // choice by the user.
        dialog.OnChannelChosen(other);
        dialog.accept();
    });
    EXPECT_EQ(track->GetMidiChannel(), other);
    EXPECT_EQ(UndoName(), "Staff Setup");
    // One undo has to bring the old channel back, which shows that the change was recorded as part
    // of the step.
    loaded->song->GetActiveUndoManager()->Undo();
    EXPECT_EQ(track->GetMidiChannel(), channel);
}

// Whatever the window does goes into the one edit it runs in: rolled back,
// the song saves to the same bytes; kept, it is one undo step.
TEST_F(StaffDialogsFillTest, WindowChangesAreOneEdit) {
    ASSERT_TRUE(loaded);
    CCantrixView& view = *loaded->view;
    KE::CSong& song = *loaded->song;
    staffsetuptest::SStaffSetupWorld setUp(1);
    std::vector<std::uint8_t> original;
    // The saved bytes serve as the reference for the whole song, so even a small leftover of a
    // rolled back edit would show.
    song.SaveToMemory(original);
    const std::string before = UndoName();
    auto edit = [&](bool keep) {
        // The edit is opened before the window exists, so that whatever the window changes falls
        // inside it.
        ASSERT_TRUE(view.BeginEdit(QStringLiteral("Staff Setup")));
        {
            // The inner block destroys the window before EndEdit() runs, so nothing it does on
            // closing can land outside the edit.
            CMultiTrackSetupDlg window(song.GetActiveUndoManager(), song, song.GetCurrentStaffArrangement(),
                                       FirstStaff(), setUp.config, &view, nullptr);
            CTrackGridCtl* grid = window.Grid();
            grid->item(0, CTrackGridCtl::kColVol)->setText("300");
            grid->item(0, CTrackGridCtl::kColStaff)->setText("Renamed");
            window.OnAdd();
            // Row 1 is the staff just added by OnAdd(), so the order of these two lines matters.
            grid->item(1, CTrackGridCtl::kColMute)->setCheckState(Qt::Checked);
            window.ChannelList()->setCurrentIndex(7);
            window.OnChannelChosen(7);
            // Moves the added staff above the renamed one, which changes which staff comes first.
            window.OnMoveUp();
            if (keep) window.accept();
        }
        view.EndEdit(keep);
    };
    // Runs the full set of changes without accepting the window and rolls the edit back.
    edit(false);
    std::vector<std::uint8_t> after;
    song.SaveToMemory(after);
    EXPECT_TRUE(after == original);
    EXPECT_EQ(UndoName(), before);

    // Fetched before the second run, because afterwards the first visible staff is a different
    // one.
    KE::CTrack* named = FirstStaff();
    edit(true);
    EXPECT_EQ(UndoName(), "Staff Setup");
    EXPECT_EQ(named->GetName(), "Renamed");
    // The added staff now comes first and carries channel 7, while the renamed staff has moved
    // down.
    EXPECT_NE(FirstStaff(), named);
    EXPECT_EQ(FirstStaff()->GetMidiChannel(), 7);
    // A single undo must revert the renaming, the new staff, its channel and the move together.
    song.GetActiveUndoManager()->Undo();
    song.SaveToMemory(after);
    EXPECT_TRUE(after == original);
}

}  // namespace
}  // namespace CX
