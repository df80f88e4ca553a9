// The page-turn anticipation and pickup beats dialogs, alone and through the
// view's commands (answered by the test instead of a person).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/PageTurnDlg.h"
#include "app/view/PickupBeatsDlg.h"
#include "app/view/PracticeCommands.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/song/Song.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// The dialog keeps the exact ticks it is given and, beside them, an index into its table of steps
// for the arrows to start from. A value that is not in the table, such as 500, keeps its own text
// but stands at index 4.
TEST(PlaybackDialogs, PageTurnArrowsStandAtTheValuesStep) {
    struct {
        int ticks, index;
    } const cases[] = {{2880, 9}, {500, 4}, {120, 0}, {960, 6}};
    for (const auto& c : cases) {
        CPageTurnDlg dialog(c.ticks, nullptr);
        EXPECT_EQ(dialog.GetStepIndex(), c.index) << c.ticks;
        EXPECT_EQ(dialog.TicksEdit()->text(), QString::number(c.ticks));
    }
    // From a value off the table the arrows go on from the middle step.
    CPageTurnDlg dialog(500, nullptr);
    // Index 4 goes down to index 3, which holds 360; the 500 itself is not counted down from.
    dialog.DownButton()->click();
    EXPECT_EQ(dialog.GetTicks(), 360);
    EXPECT_EQ(dialog.TicksEdit()->text(), QStringLiteral("360"));
    // The ends of the table hold.
    CPageTurnDlg top(2880, nullptr);
    top.UpButton()->click();
    EXPECT_EQ(top.GetTicks(), 2880);
    // Typing is taken at once; letters are not taken at all.
    dialog.TicksEdit()->clear();
    // The x is refused while the digits around it are accepted, so the box reads 75.
    QTest::keyClicks(dialog.TicksEdit(), QStringLiteral("7x5"));
    EXPECT_EQ(dialog.GetTicks(), 75);
    dialog.TicksEdit()->selectAll();
    QTest::keyClick(dialog.TicksEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.GetTicks(), 75) << "an empty box keeps the last value";
    dialog.grab().save(test::OutputPath(QStringLiteral("page-turn-dialog.png")));
}

TEST(PlaybackDialogs, DefaultButtonsKeepTheProgramsDefaults) {
    CAppFolders folders;
    CAppSettings settings(folders);
    {
        // Opened at 2880, far from the default, so that the 480 read below can only come from the
        // restore button.
        CPageTurnDlg dialog(2880, &settings);
        dialog.RestoreDefaultButton()->click();
        EXPECT_EQ(dialog.GetTicks(), 480) << "nothing saved yet";
        EXPECT_EQ(dialog.GetStepIndex(), 4);
        // One step up from 480 at index 4 is 720 at index 5, and that is what gets saved as the
        // default.
        dialog.UpButton()->click();
        dialog.SaveDefaultButton()->click();
        // A second dialog, opened at another value, shows that the default went through the
        // settings and not through the first dialog.
        CPageTurnDlg again(120, &settings);
        again.RestoreDefaultButton()->click();
        EXPECT_EQ(again.GetTicks(), 720);
        EXPECT_EQ(again.GetStepIndex(), 5);
        // Puts the default back to the 480 found at the start, so that the saved 720 does not
        // outlast this part.
        settings.SetPageTurnAnticipation(480);
    }
    // Kept aside so that the settings can be given back their own pickup options once the checks
    // are done.
    const SPickupOptions saved = settings.GetPickupOptions();
    SPickupOptions options;
    options.recordingOnly = 0;
    options.countPartialStartMeasure = 3;
    // The dialog has no control for this value; it is set to show that saving and restoring
    // defaults carry it along.
    options.fullMeasures = 7;
    CPickupBeatsDlg dialog(options, &settings);
    dialog.SaveDefaultButton()->click();
    // Starts from default-made options, so the 3 measures and the 7 checked below must have come
    // from the settings.
    CPickupBeatsDlg other(SPickupOptions{}, &settings);
    other.RestoreDefaultButton()->click();
    EXPECT_TRUE(other.PlaybackAndRecordingButton()->isChecked());
    EXPECT_EQ(other.MeasuresEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(other.GetOptions().fullMeasures, 7) << "values the dialog does not show are kept too";
    settings.SetPickupOptions(saved);
    dialog.grab().save(test::OutputPath(QStringLiteral("pickup-beats-dialog.png")));
}

// Runs the commands on a short song whose view has joined the edit cycle, which the undo checks
// work through. The dialogs are answered by a runner that each test installs: it receives the
// dialog, works its controls and returns the result code.
class PlaybackDialogCommands : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = test::OpenView(test::WriteLongSong(8), QSize(700, 300), false);
        ASSERT_TRUE(loaded);
        loaded->WaitForLayout();
        loaded->view->JoinEditCycle();
    }
    // The runner is static and outlives a test, while the lambdas capture locals of the test body
    // by reference. Clearing it keeps a later command from calling into variables that are gone.
    void TearDown() override { CPracticeCommands::SetDialogRunner(nullptr); }
    CCantrixView& View() { return *loaded->view; }
    KE::CSong& Song() { return *loaded->song; }
    // True only when exactly one step was undone.
    bool Undo() { return View().EditLink()->Cycle().UndoRedo(true, 1) == 1; }

    std::unique_ptr<test::CLoadedView> loaded;
};

TEST_F(PlaybackDialogCommands, PageTurnOkIsOneUndoStepAndCancelChangesNothing) {
    Song().SetPageTurnAnticipation(nullptr, 2880);
    CPracticeCommands::SetDialogRunner([](QDialog& dialog) {
        // Changes the value before cancelling, so the test shows that a rejected dialog's new
        // value never reaches the song.
        static_cast<CPageTurnDlg&>(dialog).DownButton()->click();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(View().OnCommand(CPracticeCommands::kCmdPageTurnAnticipation));
    EXPECT_EQ(Song().GetPageTurnAnticipation(), 2880);

    int opened = -1;
    CPracticeCommands::SetDialogRunner([&opened](QDialog& dialog) {
        auto& turn = static_cast<CPageTurnDlg&>(dialog);
        // Read before the click, to see where the dialog opened: the song's 2880 stands at index
        // 9, and one step down gives the 1920 expected below.
        opened = turn.GetStepIndex();
        turn.DownButton()->click();
        return int(QDialog::Accepted);
    });
    View().OnCommand(CPracticeCommands::kCmdPageTurnAnticipation);
    EXPECT_EQ(opened, 9);
    EXPECT_EQ(Song().GetPageTurnAnticipation(), 1920);
    ASSERT_TRUE(Undo());
    // A single undo restores the old value, so accepting the dialog made one step.
    EXPECT_EQ(Song().GetPageTurnAnticipation(), 2880);
}

TEST_F(PlaybackDialogCommands, PickupOkIsOneUndoStep) {
    // A reference to the song's own options, so the checks after the command and after the undo
    // read the song and not a copy.
    KE::CPickupBeatsOptions& options = *Song().GetPickupOptions();
    // Start values chosen so that each control the runner touches makes a change: 1 to 0, 1 to 0
    // and 1 measure to 2. The hangover of 2 has no control and must come through untouched.
    options.m_pickupForRecordingOnly = 1;
    options.m_pickupWithoutMetronome = 1;
    options.m_pickupMeasures = 1;
    options.m_hangoverMeasures = 2;
    bool shownRecordingOnly = false;
    CPracticeCommands::SetDialogRunner([&shownRecordingOnly](QDialog& dialog) {
        auto& pickup = static_cast<CPickupBeatsDlg&>(dialog);
        shownRecordingOnly = pickup.RecordingOnlyButton()->isChecked();
        pickup.PlaybackAndRecordingButton()->click();
        // A click toggles the box, so this turns the option off only because it was set to 1
        // above.
        pickup.EvenWithoutMetronomeBox()->click();
        pickup.MeasuresEdit()->setText(QStringLiteral("2"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(View().OnCommand(CPracticeCommands::kCmdPickupBeats));
    EXPECT_TRUE(shownRecordingOnly);
    EXPECT_EQ(options.m_pickupForRecordingOnly, 0);
    EXPECT_EQ(options.m_pickupWithoutMetronome, 0);
    EXPECT_EQ(options.m_pickupMeasures, 2);
    EXPECT_EQ(options.m_hangoverMeasures, 2) << "what the dialog does not show stays";
    // All three changes must come back with this one undo; separate steps would leave some of them
    // in place.
    ASSERT_TRUE(Undo());
    EXPECT_EQ(options.m_pickupForRecordingOnly, 1);
    EXPECT_EQ(options.m_pickupWithoutMetronome, 1);
    EXPECT_EQ(options.m_pickupMeasures, 1);
}

}  // namespace
}  // namespace CX
