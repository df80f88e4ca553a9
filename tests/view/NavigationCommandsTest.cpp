// The view's go-to, zoom and stretch commands ask through their slots and
// move the view; an unset or cancelled slot changes nothing.
#include <gtest/gtest.h>

#include "app/view/NavigationCommands.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace navigationcommandstest {

// Each test starts on a fresh page view of a 160-measure song, fully laid out and at least two
// pages long, so that a move has somewhere to go. A fatal failure in SetUp keeps the test body
// from running on a view that did not open.
class NavigationCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::WriteLongSong(160), QSize(900, 700), true);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        ASSERT_GE(Score().GetPageCount(), 2);
    }
    CCantrixView& View() { return *m_loaded->view; }
    KE::CScore& Score() { return *View().GetScore(); }
    CViewCommandDialogs& Dialogs() { return View().CommandDialogs(); }

    std::unique_ptr<test::CLoadedView> m_loaded;
};

TEST_F(NavigationCommandsTest, GoToPageMovesThePageAndTheCursor) {
    EXPECT_TRUE(View().OnCommand(CNavigationCommands::kCmdGoToPage)) << "unset: cancelled, still handled";
    EXPECT_EQ(View().GetCurrentPageIndex(), 0);
    int preset = -1;
    // The slot receives the current page's zero-based index as its preset and overwrites it with
    // the answer, so 1 means the second page. Returning true accepts it.
    Dialogs().goToPage = [&](int& index) {
        preset = index;
        index = 1;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdGoToPage);
    EXPECT_EQ(preset, 0);
    EXPECT_EQ(View().GetCurrentPageIndex(), 1);
    EXPECT_EQ(View().PlaybackLocation().m_measure, Score().GetPage(1)->GetFirstMeasure());
    // Back to the first page, so that the next command has to move even when the song has just two
    // pages and index 1 is already the last.
    View().GoToPage(0, false, CQVView::kPageTop, true);

    // Past the last page: the last.
    Dialogs().goToPage = [](int& index) {
        index = 99;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdGoToPage);
    EXPECT_EQ(View().GetCurrentPageIndex(), Score().GetPageCount() - 1);
    // Were there a single page, its index 0 would be the last one too and the check above would
    // prove nothing.
    EXPECT_GT(Score().GetPageCount() - 1, 0);
}

TEST_F(NavigationCommandsTest, GoToMeasureAndRehearsalMarkShowTheirPage) {
    // Taking the measure from page 1 itself fixes the page expected afterwards, however the layout
    // breaks the song.
    const long measure = Score().GetPage(1)->GetFirstMeasure();
    Dialogs().goToMeasure = [&](int& index) {
        index = int(measure);
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdGoToMeasure);
    EXPECT_EQ(View().GetCurrentPageIndex(), 1);
    EXPECT_EQ(View().PlaybackLocation().m_measure, measure);

    View().GoToPage(0, false, CQVView::kPageTop, true);
    // A place inside the last measure: the page, the measure and the 480 ticks into it must all
    // arrive at the playback location.
    const KE::CLocation mark(Score().GetLastMeasureIndex(), KE::CSlice::FromTicks(480));
    Dialogs().goToRehearsalMark = [&](KE::CLocation& location) {
        location = mark;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdGoToRehearsalMark);
    EXPECT_EQ(View().GetCurrentPageIndex(), Score().GetPageCount() - 1);
    EXPECT_EQ(View().PlaybackLocation().m_measure, mark.m_measure);
    EXPECT_EQ(View().PlaybackLocation().m_slice.ToTicks(), 480);

    // Cancelled: nothing moves.
    Dialogs().goToMeasure = [](int& index) {
        // Writes a valid answer and then cancels. Had the command used the value despite the
        // false, the view would have gone back to the first page.
        index = 0;
        return false;
    };
    View().OnCommand(CNavigationCommands::kCmdGoToMeasure);
    EXPECT_EQ(View().GetCurrentPageIndex(), Score().GetPageCount() - 1);
}

TEST_F(NavigationCommandsTest, ZoomAndStretchTakeTheDialogsValue) {
    int preset = -1;
    Dialogs().zoomPercent = [&](int& percent) {
        preset = percent;
        percent = 150;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdZoomPercentage);
    EXPECT_EQ(preset, 100);
    EXPECT_EQ(View().ZoomPercent(), 150);
    // The same zoom read on the view's other scale: 150 percent gives 96, which is 0.64 for each
    // percent.
    EXPECT_EQ(View().Zoom(), 96);

    // The stretch is tried in window view, and the switch lays the song out again, so the layout
    // is waited for before the starting value is read.
    View().SetWindowView();
    m_loaded->WaitForLayout();
    const int start = View().Stretch();
    Dialogs().stretchRuler = [&](int& pixels) {
        EXPECT_EQ(pixels, start);
        pixels = start + 3;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdStretchSpecify);
    EXPECT_EQ(View().Stretch(), start + 3);
    Dialogs().stretchRuler = [](int& pixels) {
        // Zero is an accepted answer like the others and must not be mistaken for a cancelled
        // dialog.
        pixels = 0;
        return true;
    };
    View().OnCommand(CNavigationCommands::kCmdStretchSpecify);
    EXPECT_EQ(View().Stretch(), 0);
}

}  // namespace navigationcommandstest
}  // namespace CX
