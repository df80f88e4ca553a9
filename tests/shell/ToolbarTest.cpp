/*
 * Checks the main toolbar inside a real main frame: tempo percent and tempo figure, song clock,
 * volume, button states and the commands that buttons send. The fixture connects the toolbar to
 * the test through callbacks, with `playing` standing for playback and `scales` collecting what
 * goes to the player. Several functions behave differently while playing, so tests flip that flag
 * between calls. What the toolbar sends to a view is read from the fake view's command list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/StandInMetronomeDlg.h"

namespace CX::test {
namespace {

struct ToolbarTest : ::testing::Test {
    ToolbarTest() {
        view = new FakeView(EViewKind::Score, &doc);
        frame.AddChild(view);
        bar = frame.MainToolBar();
        bar->SetTempoScaleSink([this](double scale) { scales.push_back(scale); });
        // The frame asks this each time it needs to know, so changing `playing` takes effect
        // without telling the frame.
        frame.SetStoppedQuery([this] { return !playing; });
    }

    // Declared before the frame so that it is destroyed after it: the view given to the frame
    // points to this document.
    FakeDocument doc;
    CCantrixMainFrame frame;
    FakeView* view;
    CMainToolBar* bar;
    std::vector<double> scales;
    bool playing = false;
};

TEST_F(ToolbarTest, PercentStaysWithinItsRangeAndScalesOnlyWhilePlaying) {
    bar->SetTempoPercent(5);
    EXPECT_EQ(10, bar->GetTempoPercent());
    bar->SetTempoPercent(400);
    EXPECT_EQ(300, bar->GetTempoPercent());
    EXPECT_EQ(QStringLiteral("300 %"), bar->PercentBox()->text());
    EXPECT_TRUE(scales.empty());

    playing = true;
    bar->SetTempoPercent(200);
    bar->StepTempoPercent(2);
    // The scale is 100 / percent, a factor on duration: 200 % gives 0.5. The argument 2 of
    // StepTempoPercent is not an amount but the way back to 100 %, hence 1.0.
    EXPECT_EQ((std::vector<double>{0.5, 1.0}), scales);
    // The spin box's arrows scale the playing tempo too.
    QTest::keyClick(bar->PercentBox(), Qt::Key_Up);
    EXPECT_EQ(101, bar->GetTempoPercent());
    // Stops the test here if nothing was added, because back() on an empty vector is undefined.
    ASSERT_EQ(3u, scales.size());
    EXPECT_DOUBLE_EQ(100.0 / 101, scales.back());
}

TEST_F(ToolbarTest, TempoFigureCountsTheBeatOfTheMeter) {
    struct Case {
        int micros;
        int beat;
        int percent;
        const char* text;
        int icon;
    };
    // The figure is 60000 / milliseconds * 480 / beat * percent / 100. For 500000 and 720 that is
    // 120 * 480 / 720 = 80, and at 150 % it is 120. Zero microseconds also count as one
    // millisecond: 60000 at 10 % gives 6000. The icon depends on the beat length alone.
    const Case cases[] = {
        {500000, 720, 100, "= 80", 4019},  // 6/8: dotted quarters
        {500000, 720, 150, "= 120", 4019}, {500000, 480, 100, "= 120", 4021},
        {600000, 240, 100, "= 200", 4022}, {999, 480, 100, "= 60000", 4021},  // under a millisecond counts as one
        {0, 480, 10, "= 6000", 4021},
    };
    for (const Case& c : cases) {
        bar->SetTempoPercent(c.percent);
        bar->ShowTempo(c.micros, c.beat);
        EXPECT_EQ(QString::fromLatin1(c.text), bar->TempoText()) << c.micros << " " << c.beat << " " << c.percent;
        EXPECT_EQ(QString::fromLatin1(c.text), bar->Action(CMainToolBar::kTempoFigure)->text());
        EXPECT_EQ(c.icon, bar->TempoIconCommand());
    }
}

TEST_F(ToolbarTest, IdleUpdateReadsTheTempoOnlyWhileStopped) {
    // Counts the calls to the source, which shows whether the toolbar asked at all and not just
    // whether the text changed.
    int asked = 0;
    bar->SetTempoSource([&](int& micros, int& beat) {
        ++asked;
        micros = 500000;
        beat = 720;
        return true;
    });
    bar->OnIdleUpdate();
    EXPECT_EQ(1, asked);
    EXPECT_EQ(QStringLiteral("= 80"), bar->TempoText());
    playing = true;
    bar->OnIdleUpdate();
    EXPECT_EQ(1, asked);
}

TEST_F(ToolbarTest, NewToolbarShowsItsClockAtZero) {
    EXPECT_EQ(QStringLiteral("0:00"), bar->SongTimeText());
    EXPECT_EQ(QColor(0, 255, 0), bar->SongTimeColor());
}

TEST_F(ToolbarTest, SongTimeShowsCountInRedAndPlayingGreen) {
    // A negative time is the count-in: its size is shown without a sign, and the colour tells the
    // difference. 125 seconds read 2:05.
    bar->ShowSongTime(-5);
    EXPECT_EQ(QStringLiteral("0:05"), bar->SongTimeText());
    EXPECT_EQ(QColor(255, 0, 0), bar->SongTimeColor());
    bar->ShowSongTime(125);
    EXPECT_EQ(QStringLiteral("2:05"), bar->SongTimeText());
    EXPECT_EQ(QColor(0, 255, 0), bar->SongTimeColor());
    bar->ClearSongTime();
    EXPECT_TRUE(bar->SongTimeText().isEmpty());
}

TEST_F(ToolbarTest, VolumeStepsStopAtTheEnds) {
    std::vector<int> sent;
    bar->SetVolumeSink([&](int v) { sent.push_back(v); });
    // Thirty steps are more than the range needs, so the volume must stop at 100 and not run past
    // it. Here 0 steps up, 1 steps down and 2 returns to the middle, 50.
    for (int i = 0; i < 30; ++i) bar->StepVolume(0);
    EXPECT_EQ(100, bar->GetVolume());
    bar->StepVolume(2);
    EXPECT_EQ(50, bar->GetVolume());
    for (int i = 0; i < 30; ++i) bar->StepVolume(1);
    EXPECT_EQ(0, bar->GetVolume());
    EXPECT_EQ(0, sent.back());
}

TEST_F(ToolbarTest, ButtonsFollowModesAndPlayback) {
    bar->UpdateButtonStates();
    EXPECT_TRUE(bar->Action(4006)->isChecked());
    EXPECT_EQ(QStringLiteral("Start playback"), bar->Action(4004)->toolTip());
    frame.SetMouseMode(CCantrixMainFrame::kStepTime);
    playing = true;
    // A scale of 0.2 means a fifth of the duration, five times the speed, which the toolbar takes
    // as Fast Forward: 4002 becomes checked and its tooltip offers to stop it.
    bar->SetTempoScaleQuery([] { return 0.2; });
    bar->UpdateButtonStates();
    EXPECT_FALSE(bar->Action(4006)->isChecked());
    EXPECT_TRUE(bar->Action(4012)->isChecked());
    EXPECT_TRUE(bar->Action(4004)->isChecked());
    EXPECT_EQ(QStringLiteral("Click to stop playback in progress"), bar->Action(4004)->toolTip());
    EXPECT_TRUE(bar->Action(4002)->isChecked());
    EXPECT_EQ(QStringLiteral("Click to stop Fast Forward"), bar->Action(4002)->toolTip());
}

TEST_F(ToolbarTest, ButtonsSendTheirCommandsAndMinimalKeepsThree) {
    frame.resize(1200, 400);
    frame.show();
    // The view has to claim the command first; the click then ends up in its list.
    view->handles.insert(4004);
    QTest::mouseClick(bar->Button(4004), Qt::LeftButton);
    EXPECT_EQ(std::vector<int>{4004}, view->commands);

    // This command switches to the minimal toolbar. Visibility is counted on the actions, which is
    // where the toolbar hides its items.
    frame.OnCmdMsg(35022);
    int shown = 0;
    for (QAction* a : bar->actions()) shown += a->isVisible() ? 1 : 0;
    EXPECT_EQ(3, shown);
    EXPECT_TRUE(bar->Action(CMainToolBar::kSongTime)->isVisible());
    EXPECT_TRUE(bar->Action(4001)->isVisible());
    EXPECT_FALSE(bar->Action(4004)->isVisible());
}

TEST_F(ToolbarTest, ScreenshotOfTheWindowWithItsBars) {
    frame.resize(1000, 480);
    frame.show();
    frame.ShowBarsForView(EViewKind::Score);
    // Fills the clock and the tempo with sample values so that the picture shows them, here a red
    // count-in.
    bar->ShowSongTime(-5);
    bar->ShowTempo(500000, 720);
    // Lets the layouts and pending events finish before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("shell_shots"));
    QDir().mkpath(dir);
    EXPECT_TRUE(frame.grab().save(dir + QStringLiteral("/main_frame_bars.png")));
    EXPECT_TRUE(bar->grab().save(dir + QStringLiteral("/main_toolbar.png")));
}

}  // namespace
}  // namespace CX::test
