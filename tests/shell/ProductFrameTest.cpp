/*
 * Drives a whole main frame with one song open through its metronome switches, mouse modes and the
 * closing of all songs. Commands go in as numbers or as real clicks on the tool bar, and the
 * results are read from the frame's flags, the fake view's list of commands and the scripted
 * prompts. The metronome has separate flags for playback and recording, and the fixture's
 * recording field decides which one a command acts on. Answers to prompts must be queued before
 * the command that asks for them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/StandInMetronomeDlg.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX::test {
namespace {

struct ProductFrameTest : ::testing::Test {
    ProductFrameTest() {
        view = new FakeView(EViewKind::Score, &doc);
        frame.AddChild(view);
        frame.SetRecordingQuery([this] { return recording; });
        frame.show();
        QApplication::setActiveWindow(&frame);
    }
    // Runs while the frame still exists, since members are destroyed after this body, so the
    // dialogs can still be found among its children.
    ~ProductFrameTest() override {
        for (auto* dlg : frame.findChildren<CStandInMetronomeDlg*>()) delete dlg;
    }

    FakeDocument doc;
    CCantrixMainFrame frame;
    FakeView* view;
    bool recording = false;
};

TEST_F(ProductFrameTest, CtrlClickOnTheMetronomeOpensItsSetupWithoutToggling) {
    frame.ShowBarsForView(EViewKind::Score);
    QToolButton* metronome = frame.MainToolBar()->Button(CMainToolBar::kMetronome);
    ASSERT_NE(nullptr, metronome);
    // Read and not assumed, so the later checks hold whichever way the metronome starts.
    const bool on = frame.IsMetronomeOn();

    QTest::mouseClick(metronome, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(on, frame.IsMetronomeOn());
    // The setup command is offered to the view first. The fake records it but does not take it,
    // and the frame then opens the dialog itself.
    EXPECT_EQ(std::vector<int>{CCantrixMainFrame::kMetronomeSetup}, view->commands);
    auto dialogs = frame.findChildren<CStandInMetronomeDlg*>();
    ASSERT_EQ(1, dialogs.size());
    EXPECT_TRUE(dialogs[0]->isVisible());
    // The stand-in's switches act on the frame's flags.
    dialogs[0]->RecordingBox()->setChecked(!frame.GetMetronomeFlag(false));
    EXPECT_EQ(dialogs[0]->RecordingBox()->isChecked(), frame.GetMetronomeFlag(false));

    // A view that takes the setup gets it alone.
    view->handles.insert(CCantrixMainFrame::kMetronomeSetup);
    QTest::mouseClick(metronome, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Still one, the dialog from the first click: once the view takes the command, the frame must
    // not open another.
    EXPECT_EQ(1, frame.findChildren<CStandInMetronomeDlg*>().size());

    QTest::mouseClick(metronome, Qt::LeftButton);
    EXPECT_NE(on, frame.IsMetronomeOn());
    EXPECT_EQ(!on, frame.MainToolBar()->Action(CMainToolBar::kMetronome)->isChecked());
}

TEST_F(ProductFrameTest, MetronomeWhileRecordingTogglesTheRecordingFlagOnly) {
    std::vector<bool> sent;
    frame.SetMetronomeSink([&](bool on) { sent.push_back(on); });
    frame.SetPlaybackMetronome(true);
    frame.SetRecordingMetronome(false);
    recording = true;
    // Playback is on and recording off, so a false answer shows that the recording flag is the one
    // read while recording.
    EXPECT_FALSE(frame.IsMetronomeOn());
    frame.OnCmdMsg(44003);
    EXPECT_TRUE(frame.GetMetronomeFlag(false));
    EXPECT_TRUE(frame.GetMetronomeFlag(true));
    recording = false;
    frame.OnCmdMsg(4003);
    EXPECT_FALSE(frame.GetMetronomeFlag(true));
    EXPECT_TRUE(frame.GetMetronomeFlag(false));
    // The sink hears the two commands, on for recording and then off for playback. The setter
    // calls above must not reach it, or the list would be longer.
    EXPECT_EQ((std::vector<bool>{true, false}), sent);
}

TEST_F(ProductFrameTest, ModeCommandsSwitchTheMouseMode) {
    frame.OnCmdMsg(4000);
    EXPECT_TRUE(frame.IsAddMode());
    frame.OnCmdMsg(4012);
    EXPECT_TRUE(frame.IsStepTimeMode());
    // Step time counts as a kind of add mode, so both questions answer yes.
    EXPECT_TRUE(frame.IsAddMode());
    frame.OnCmdMsg(4024);
    EXPECT_TRUE(frame.IsSelectMode());
    EXPECT_TRUE(frame.IsRegionSelect());
    // Coming from another mode, 4024 selects with region select on; given again in select mode, it
    // only switches the region part off.
    frame.OnCmdMsg(4024);
    EXPECT_TRUE(frame.IsSelectMode());
    EXPECT_FALSE(frame.IsRegionSelect());
    frame.OnCmdMsg(42754);
    EXPECT_TRUE(frame.IsAddMode());
    frame.OnCmdMsg(1778);
    EXPECT_TRUE(frame.IsSelectMode());
    EXPECT_TRUE(frame.MainToolBar()->Action(4006)->isChecked());
}

TEST_F(ProductFrameTest, ModeCommandsWithoutASongOnlyAsk) {
    CScriptedPrompt prompt;
    CCantrixMainFrame empty;
    empty.OnCmdMsg(4000);
    EXPECT_TRUE(empty.IsSelectMode());
    EXPECT_EQ(1u, prompt.Prompts().size());
}

TEST_F(ProductFrameTest, CloseAllSongsAsksToGoOnOnlyWhenMoreFollow) {
    CScriptedPrompt prompt;
    FakeDocument second, third;
    frame.AddChild(new FakeView(EViewKind::Score, &second));
    frame.AddChild(new FakeView(EViewKind::Score, &third));
    // The first and third songs refuse to close and the second agrees, which leaves two windows.
    // The question is asked after the first refusal, and not after the third, because no song
    // follows it.
    doc.allowClose = false;
    third.allowClose = false;
    prompt.Queue(EPromptAnswer::Yes);
    frame.OnCmdMsg(44011);
    QCoreApplication::processEvents();
    // The first refusal asks, the last one does not; the middle song closes.
    ASSERT_EQ(1u, prompt.Prompts().size());
    EXPECT_EQ(QStringLiteral("Do you wish to continue closing songs?"), prompt.Prompts()[0].text);
    EXPECT_EQ(1, second.saveAsked);
    EXPECT_EQ(2, frame.MdiArea()->subWindowList().size());

    prompt.Queue(EPromptAnswer::No);
    frame.OnCmdMsg(44011);
    EXPECT_EQ(2u, prompt.Prompts().size());
    // Still 1 from the first round: the answer No after the first song's refusal ends the round
    // before the third is asked.
    EXPECT_EQ(1, third.saveAsked);
}

}  // namespace
}  // namespace CX::test
