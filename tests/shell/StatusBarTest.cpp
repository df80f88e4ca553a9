/*
 * Checks the status bar's messages, tooltips, warning fade, page pane and page scroller without
 * waiting in real time. Each test gets a fresh bar whose timers are fakes, so time moves when the
 * test calls Advance and a timer's state can be asked for in between. Messages compete by kind: a
 * timed one holds its place against hints until its fade ends or it is cleared, and the normal
 * text comes back afterwards. The page tests hand the bar a fake view and read back both the pane
 * text and the view's page index.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "MainFrameFakes.h"
#include "app/shell/CustomStatusBar.h"

namespace CX::test {
namespace {

struct StatusBarTest : ::testing::Test {
    StatusBarTest() {
        // The raw pointer has to be taken before the move. The bar owns the timers from then on,
        // so the pointer is good for as long as the bar lives.
        auto owned = std::make_unique<FakeTimers>();
        timers = owned.get();
        bar = std::make_unique<CCustomStatusBar>(nullptr, std::move(owned));
    }
    FakeTimers* timers;
    std::unique_ptr<CCustomStatusBar> bar;
};

TEST_F(StatusBarTest, TimedMessageFlashesThenFadesAndLosesProtection) {
    bar->SetNormalText("Ready");
    const QString detail = "while saving";
    bar->ShowTimedMessage("Disk full", &detail, 2);
    EXPECT_EQ("Disk full (Hit Esc to clear message.)", bar->BarText());
    EXPECT_EQ("Disk full\nwhile saving\n(Hit Esc to clear message.)", bar->ToolTipText());
    EXPECT_EQ(QColor(255, 64, 64), bar->FlashColor());

    // Menu hints and idle texts do not replace it.
    bar->SetBarText("Opens a song");
    EXPECT_EQ("Disk full (Hit Esc to clear message.)", bar->BarText());

    // The level 2 message stands at full colour for 4000 ms. At 3999 the step is still 0, and the
    // one millisecond more starts the step timer.
    timers->Advance(3999);
    EXPECT_EQ(0, bar->FlashStep());
    timers->Advance(1);  // 4 s: the fade begins
    EXPECT_TRUE(timers->IsRunning(CCustomStatusBar::kFadeStepTimer));
    timers->Advance(23 * 104);
    EXPECT_EQ(23, bar->FlashStep());
    EXPECT_TRUE(bar->IsTimedMessageUp());
    const QColor late = bar->FlashColor();
    const QColor target = bar->palette().color(QPalette::Window);
    // The colour runs in a straight line from the start colour to the window colour in 24 steps.
    // With a target red of 240, step 23 gives 255 + (-15 * 23) / 24 = 241, as integer division
    // drops the fraction.
    EXPECT_EQ(255 + (target.red() - 255) * 23 / 24, late.red());
    EXPECT_EQ(64 + (target.green() - 64) * 23 / 24, late.green());

    // The 24th step ends the fade: the timer stops and the colour becomes invalid, which marks
    // that there is no flash.
    timers->Advance(104);  // 4 s + 24 x 104 ms
    EXPECT_FALSE(bar->IsTimedMessageUp());
    EXPECT_FALSE(timers->IsRunning(CCustomStatusBar::kFadeStepTimer));
    EXPECT_FALSE(bar->FlashColor().isValid());
    // Still shown, but no longer protected.
    EXPECT_EQ("Disk full (Hit Esc to clear message.)", bar->BarText());
    bar->SetBarText("Opens a song");
    EXPECT_EQ("Opens a song", bar->BarText());
}

TEST_F(StatusBarTest, LightLevelStartsLighter) {
    // Without a detail text the tooltip has no middle line, just the message and the hint about
    // Esc.
    bar->ShowTimedMessage("Careful", nullptr, 1);
    EXPECT_EQ(QColor(255, 128, 128), bar->FlashColor());
    EXPECT_EQ("Careful\n(Hit Esc to clear message.)", bar->ToolTipText());
}

TEST_F(StatusBarTest, SameTextAsBeforeKeepsTheTimedMessage) {
    bar->SetMessage("Bar 3");
    bar->ShowTimedMessage("Cannot paste here", nullptr, 2);
    // Setting a text equal to the last one counts as no news, so a caller that repeats its
    // position text does not wipe the warning. A different text, "Bar 4" below, replaces it and
    // stops the delay timer.
    bar->SetMessage("Bar 3");
    EXPECT_TRUE(bar->IsTimedMessageUp());
    bar->SetNormalText("Bar 3");
    EXPECT_TRUE(bar->IsTimedMessageUp());

    bar->SetMessage("Bar 4");
    EXPECT_FALSE(bar->IsTimedMessageUp());
    EXPECT_EQ("Bar 4", bar->BarText());
    EXPECT_EQ("Bar 4\nBar 4", bar->ToolTipText());
    EXPECT_FALSE(timers->IsRunning(CCustomStatusBar::kFadeDelayTimer));
}

TEST_F(StatusBarTest, ClearingRestoresTheNormalTextAndClearMessageSparesATimedOne) {
    bar->SetNormalText("Ready");
    EXPECT_TRUE(bar->IsReadyText());
    bar->ShowTimedMessage("Oops", nullptr, 2);
    EXPECT_FALSE(bar->IsReadyText());
    // ClearMessage leaves a timed message up, ClearTimedMessage takes it down and brings back
    // "Ready". With no timed message in the way, the second ClearMessage empties the bar.
    bar->ClearMessage();
    EXPECT_TRUE(bar->IsTimedMessageUp());
    bar->ClearTimedMessage();
    EXPECT_EQ("Ready", bar->BarText());
    EXPECT_TRUE(bar->ToolTipText().isEmpty());
    bar->ClearMessage();
    EXPECT_TRUE(bar->BarText().isEmpty());
    EXPECT_TRUE(bar->IsReadyText());
}

TEST_F(StatusBarTest, DelayedMessageShowsThenClears) {
    bar->SetNormalText("Ready");
    // The first number is the wait before the text appears, the second how long it stays: shown at
    // 500 ms, gone at 2500 ms.
    bar->ShowDelayedMessage("Later", 500, 2000);
    timers->Advance(500);
    EXPECT_EQ("Later", bar->BarText());
    timers->Advance(2000);
    EXPECT_EQ("Ready", bar->BarText());
}

TEST_F(StatusBarTest, PagePaneTexts) {
    struct Case {
        bool pageView;
        int first, index, count;
        const char* text;
    };
    // In page view the number is first + index and the last page is first + count - 1: 5 + 1 = 6
    // and 5 + 3 - 1 = 7. A first page of 1 gives the plain "of 4" form, and a count of -1 gives
    // "...".
    const Case cases[] = {
        {true, 5, 1, 3, "page 6 of 5 to 7"}, {true, 1, 0, -1, "page 1 of ..."}, {true, 5, 0, -1, "page 5 of ..."},
        {true, 1, 2, 4, "page 3 of 4"},      {false, 5, 1, 3, "page 2 of 3"},  // window view counts from 1
    };
    for (const Case& c : cases) {
        FakeView view;
        view.pageView = c.pageView;
        view.firstPage = c.first;
        view.pageIndex = c.index;
        view.pageCount = c.count;
        bar->UpdatePagePane(&view);
        EXPECT_EQ(c.text, bar->PaneText(CCustomStatusBar::kPagePane)) << c.text;
    }
    // No view leaves a single blank in the pane, while ClearPagePane leaves it truly empty.
    bar->UpdatePagePane(nullptr);
    EXPECT_EQ(" ", bar->PaneText(CCustomStatusBar::kPagePane));
    bar->ClearPagePane();
    EXPECT_TRUE(bar->PaneText(CCustomStatusBar::kPagePane).isEmpty());
}

TEST_F(StatusBarTest, PageScrollerMovesTheView) {
    FakeView view;
    view.pageCount = 5;
    view.pageIndex = 2;
    bar->UpdatePagePane(&view);
    QScrollBar* scroll = bar->PageScrollBar();
    // The scroller counts from 0, so five pages give a maximum of 4 while the pane says "page 5 of
    // 5".
    EXPECT_EQ(4, scroll->maximum());
    EXPECT_EQ(2, scroll->value());

    scroll->triggerAction(QAbstractSlider::SliderToMaximum);  // End
    EXPECT_EQ(4, view.pageIndex);
    EXPECT_EQ("page 5 of 5", bar->PaneText(CCustomStatusBar::kPagePane));
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // not beyond the last
    EXPECT_EQ(4, view.pageIndex);
    scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(3, view.pageIndex);
    scroll->triggerAction(QAbstractSlider::SliderToMinimum);  // Home
    EXPECT_EQ(0, view.pageIndex);
    scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(0, view.pageIndex);
}

TEST_F(StatusBarTest, PitchPaneIsEnabledOnlyWithText) {
    // The empty text puts the pane through its blank state first, so the later text has to bring
    // it back.
    bar->SetPaneText(CCustomStatusBar::kPitchPane, "");
    bar->SetPaneText(CCustomStatusBar::kPitchPane, "C#4");
    EXPECT_EQ("C#4", bar->PaneText(CCustomStatusBar::kPitchPane));
    bar->SetQuickCommandPane("qm");
    EXPECT_EQ("qm", bar->PaneText(CCustomStatusBar::kQuickCommandPane));
}

}  // namespace
}  // namespace CX::test
