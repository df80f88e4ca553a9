#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/StandInMetronomeDlg.h"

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
    const bool on = frame.IsMetronomeOn();

    QTest::mouseClick(metronome, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(on, frame.IsMetronomeOn());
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
    EXPECT_FALSE(frame.IsMetronomeOn());
    frame.OnCmdMsg(44003);
    EXPECT_TRUE(frame.GetMetronomeFlag(false));
    EXPECT_TRUE(frame.GetMetronomeFlag(true));
    recording = false;
    frame.OnCmdMsg(4003);
    EXPECT_FALSE(frame.GetMetronomeFlag(true));
    EXPECT_TRUE(frame.GetMetronomeFlag(false));
    EXPECT_EQ((std::vector<bool>{true, false}), sent);
}

}  // namespace
}  // namespace CX::test
