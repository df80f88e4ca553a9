// The view's held-letter chords, the wheel's page turn and its timers,
// driven with Qt Test keys and wheel events offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/view/HeldKeys.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// Holds a letter down while the key is clicked, as the user's chord does.
void Chord(QWidget* view, Qt::Key letter, Qt::Key key) {
    // The release comes last so that no letter stays down after the chord. Held letters are
    // tracked in one shared CHeldKeys instance, so a letter left down would change what the next
    // plain key does.
    QTest::keyPress(view, letter);
    QTest::keyClick(view, key);
    QTest::keyRelease(view, letter);
}

// Sends one wheel event at the middle of the view. A delta of 120 is one notch, and a negative one
// rolls down. sendEvent delivers before it returns, so the caller can check the page or scroll bar
// at once, and the event can live on the stack.
void Wheel(QWidget* view, int delta) {
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

TEST(ScoreViewKeys, HeldLettersZoomAndStretch) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(700, 500), false);
    // OpenView returns null when the song can't be read; the ASSERT leaves the test before the
    // pointer is used.
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    const int zoom = view->ZoomPercent();
    Chord(view, Qt::Key_Z, Qt::Key_Down);
    EXPECT_GT(view->ZoomPercent(), zoom);
    Chord(view, Qt::Key_Z, Qt::Key_Up);
    EXPECT_LE(view->ZoomPercent(), zoom);
    Chord(view, Qt::Key_Z, Qt::Key_Return);
    EXPECT_EQ(view->ZoomPercent(), 100);
    // The filter saw the letter go up: a plain Down scrolls, it does not zoom.
    EXPECT_FALSE(CHeldKeys::Instance().IsDown(Qt::Key_Z));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->ZoomPercent(), 100);

    const int stretch = view->Stretch();
    Chord(view, Qt::Key_R, Qt::Key_Right);
    EXPECT_EQ(view->Stretch(), stretch + 1);
    EXPECT_EQ(view->LastStatusText(),
              QStringLiteral("Stretch set to minimum of %1 pixels per ruler mark").arg(stretch + 1));
    // Left and Down both take one off: from stretch + 1 the first chord gives stretch and the
    // second stretch - 1.
    Chord(view, Qt::Key_R, Qt::Key_Left);
    Chord(view, Qt::Key_R, Qt::Key_Down);
    EXPECT_EQ(view->Stretch(), stretch - 1);
}

// The hooks record what the view hands out, which is a step and not a level: Up and Right give 1,
// Left and Down give -1, and Return with V gives 0.
TEST(ScoreViewKeys, VolumeAndTempoChordsGoToTheToolbar) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(700, 500), false);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    QList<int> volume, tempo;
    view->Hooks().stepVolume = [&volume](int d) { volume << d; };
    view->Hooks().stepTempo = [&tempo](int d) { tempo << d; };
    Chord(view, Qt::Key_V, Qt::Key_Up);
    Chord(view, Qt::Key_V, Qt::Key_Left);
    Chord(view, Qt::Key_V, Qt::Key_Return);
    Chord(view, Qt::Key_T, Qt::Key_Right);
    Chord(view, Qt::Key_T, Qt::Key_Down);
    EXPECT_EQ(volume, (QList<int>{1, -1, 0}));
    EXPECT_EQ(tempo, (QList<int>{1, -1}));
}

TEST(ScoreViewKeys, PageKeysDoNothingWhilePIsHeld) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 400), false);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    loaded->WaitForLayout();
    // 160 measures make 640 quarter notes. The test turns to page index 1, so a song that fits one
    // page would prove nothing.
    ASSERT_GT(loaded->PageCount(), 2);
    QTest::keyPress(view, Qt::Key_P);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyRelease(view, Qt::Key_P);
    EXPECT_EQ(view->GetCurrentPageIndex(), 0);
    // The same key without P does turn the page, which shows that the held P stopped it above and
    // not a missing page or a lost key event.
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(view->GetCurrentPageIndex(), 1);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(view->GetCurrentPageIndex(), 0);
}

TEST(ScoreViewKeys, TwoWheelNotchesAtAPagesEndTurnItAndANotchBackStartsOver) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 400), false);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    loaded->WaitForLayout();
    ASSERT_GT(loaded->PageCount(), 2);
    // Window view: the page is the window, nothing to scroll.
    ASSERT_TRUE(view->VerticalBar()->isHidden());
    // The view reads its time from this field, which moves only when the test moves it. Both
    // notches of a pair therefore fall at the same moment, however slowly the test runs.
    loaded->now += 1000;
    Wheel(view, -120);
    EXPECT_EQ(view->GetCurrentPageIndex(), 0);
    Wheel(view, -120);
    EXPECT_EQ(view->GetCurrentPageIndex(), 1);
    // Down, back up, down again: the count starts over each time.
    loaded->now += 1000;
    // The first notch down counts one, the notch up breaks the run, and the next notch down counts
    // as one again, so page index 1 stays. Only the following notch makes two in a row and turns
    // to 2.
    Wheel(view, -120);
    Wheel(view, 120);
    Wheel(view, -120);
    EXPECT_EQ(view->GetCurrentPageIndex(), 1);
    Wheel(view, -120);
    EXPECT_EQ(view->GetCurrentPageIndex(), 2);
    Wheel(view, 120);
    Wheel(view, 120);
    EXPECT_EQ(view->GetCurrentPageIndex(), 1);
}

TEST(ScoreViewKeys, WheelScrollsAPageLargerThanTheWindowFirst) {
    // Page view lays out on a printed page, which is taller than this 300-pixel window, so there
    // is something to scroll. One notch then moves the bar and leaves the page alone.
    auto loaded = test::OpenView(test::WriteLongSong(40), QSize(700, 300), true);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    ASSERT_FALSE(view->VerticalBar()->isHidden());
    const int before = view->VerticalBar()->value();
    Wheel(view, -120);
    EXPECT_GT(view->VerticalBar()->value(), before);
    EXPECT_EQ(view->GetCurrentPageIndex(), 0);
}

TEST(ScoreViewKeys, PlayListCountInShowsMinusThreeTwoOneAndThenPlays) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(500, 400), false);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    QList<int> shown;
    QList<long> started;
    view->Hooks().showSongTime = [&shown](int s) { shown << s; };
    view->Hooks().startPlayback = [&started](long from, long to, bool playList) {
        // Checks inside a hook pass unnoticed if it is never called; the expected single entry in
        // started proves that it ran exactly once.
        EXPECT_TRUE(playList);
        EXPECT_EQ(to, 0x3fffffff);
        started << from;
    };
    // Of the 4000 ms asked for, 3000 are left to count, which makes three ticks of 1000 ms.
    view->StartCountInTimer(4000);
    EXPECT_EQ(view->CountInTime(), 3000);
    EXPECT_TRUE(view->IsTimerActive(104));
    EXPECT_EQ(view->TimerInterval(104), 1000);
    // Drops anything shown while the count-in was being set up, so the list holds only what the
    // ticks show.
    shown.clear();
    // Ticks are delivered by hand, so the test never waits for real time. They show -3, -2 and -1,
    // and the third also starts playback from 0 and stops the timer.
    view->OnTimer(104);
    view->OnTimer(104);
    EXPECT_TRUE(started.isEmpty());
    view->OnTimer(104);
    EXPECT_EQ(shown, (QList<int>{-3, -2, -1}));
    EXPECT_EQ(started, (QList<long>{0}));
    EXPECT_FALSE(view->IsTimerActive(104));
}

TEST(ScoreViewKeys, TimersHoldOffAndCountDown) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(500, 400), false);
    ASSERT_TRUE(loaded);
    CCantrixView* view = loaded->view.get();
    // Following the beats is held off for 4 s after a page turned by hand.
    view->HoldOffFollowing();
    EXPECT_TRUE(view->IsFollowHeldOff());
    EXPECT_EQ(view->TimerInterval(100), 4000);
    view->OnTimer(100);
    EXPECT_FALSE(view->IsFollowHeldOff());
    EXPECT_FALSE(view->IsTimerActive(100));
    view->StartClickHoldOff();
    EXPECT_EQ(view->TimerInterval(124), 600);
    view->OnTimer(124);
    EXPECT_FALSE(view->IsClickHeldOff());

    // Practice: the count-down, then the next loop.
    int loops = 0;
    view->Hooks().playPracticeLoop = [&loops] { ++loops; };
    // Four loops remain and the count starts at 2. Two ticks show 2 and 1; the third drops the
    // count from the text, plays the loop and stops the timer, so a count of n takes n + 1 ticks.
    view->StartPracticeCountDown(4, 2);
    view->OnTimer(101);
    EXPECT_EQ(view->LastStatusText(), QStringLiteral("Remaining practice loops: 4  COUNT DOWN: 2"));
    view->OnTimer(101);
    EXPECT_EQ(view->LastStatusText(), QStringLiteral("Remaining practice loops: 4  COUNT DOWN: 1"));
    EXPECT_EQ(loops, 0);
    view->OnTimer(101);
    EXPECT_EQ(view->LastStatusText(), QStringLiteral("Remaining practice loops: 4"));
    EXPECT_EQ(loops, 1);
    EXPECT_FALSE(view->IsTimerActive(101));

    // Auto-save queues the view only while the song has unsaved changes.
    int queued = 0;
    bool modified = false;
    view->Hooks().queueAutoSave = [&queued] { ++queued; };
    view->Hooks().isModified = [&modified] { return modified; };
    view->SetAutoSaveTimer(10);
    // The setting is in minutes and the timer in milliseconds: 10 * 60 * 1000 = 600000.
    EXPECT_EQ(view->TimerInterval(103), 600000);
    view->OnTimer(103);
    EXPECT_EQ(queued, 0);
    // The hook captures the flag by reference and is asked again on each tick, so changing it here
    // is enough for the next tick to queue the view, without setting the timer again.
    modified = true;
    view->OnTimer(103);
    EXPECT_EQ(queued, 1);
}

}  // namespace
}  // namespace CX
