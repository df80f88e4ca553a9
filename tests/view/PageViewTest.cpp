/*
 * Opens songs in page view and in window view and checks how pages are sized, kept and turned.
 * Page view takes its page size from the part's paper, whatever the window measures, while
 * switching between the views keeps the music in sight. Each test opens its own view and waits for
 * the layout before it reads page counts or moves, since the pages are laid out by a worker. The
 * last test also saves pictures of both views to the test output folder.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <QScrollBar>

#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

TEST(PageView, LaysOutOnThePartsPaperNotTheWindow) {
    auto small = test::OpenView(test::MinuetPath(), QSize(300, 200), true);
    auto large = test::OpenView(test::MinuetPath(), QSize(1400, 1100), true);
    ASSERT_TRUE(small && large);
    small->WaitForLayout();
    large->WaitForLayout();
    EXPECT_EQ(small->Score().GetPageWidth(), large->Score().GetPageWidth());
    EXPECT_EQ(small->Score().GetPageHeight(), large->Score().GetPageHeight());
    EXPECT_EQ(small->PageCount(), large->PageCount());
    double w = 0, h = 0;
    KE::GetPaperInches(small->song->GetCurrentStaffArrangement()->GetPageOptions(), w, h);
    // The cast keeps this from being an integer division. The tolerance of 0.01 leaves room for
    // page sizes rounded to whole units.
    const double aspect = double(small->Score().GetPageHeight()) / small->Score().GetPageWidth();
    EXPECT_NEAR(aspect, h / w, 0.01);
}

TEST(PageView, SwitchingViewsKeepsTheMusic) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 300), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CQVView& view = *loaded->view;
    // Moves off the first page, so that a switch that fell back to the beginning would be noticed.
    view.GoToPage(2);
    const long measure = view.GetCurrentPageMeasure();
    ASSERT_GT(measure, 0);
    // Turns page view on even though the argument is false, as the next check shows.
    view.SetPageView(false);
    ASSERT_TRUE(view.IsPageView());
    ASSERT_NE(view.GetCurrentPage(), nullptr);
    // The two views break the song into different pages, so the page index cannot be compared; the
    // new page must instead span the measure noted before the switch.
    EXPECT_LE(view.GetCurrentPage()->GetFirstMeasure(), measure);
    EXPECT_GE(view.GetCurrentPage()->GetLastMeasure(), measure);
    view.SetWindowView();
    EXPECT_FALSE(view.IsPageView());
    ASSERT_NE(view.GetCurrentPage(), nullptr);
    // isHidden() tells whether the bar itself was hidden, whether or not the view is on the
    // screen.
    EXPECT_TRUE(view.HorizontalBar()->isHidden());
}

TEST(PageView, PageNumbersAndCommands) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(700, 300), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CQVView& view = *loaded->view;
    const long last = loaded->PageCount() - 1;
    // At least three pages are needed, because the commands below step from index 1 to index 2 and
    // back.
    ASSERT_GT(last, 1);
    // Page numbers count from one and stop at the last page: 999 gives the last index, 2 gives
    // index 1.
    view.GoToPageNumber(999);
    EXPECT_EQ(view.GetCurrentPageIndex(), last);
    view.GoToPageNumber(2);
    EXPECT_EQ(view.GetCurrentPageIndex(), 1);
    EXPECT_TRUE(view.OnCommand(33049));  // next page
    EXPECT_EQ(view.GetCurrentPageIndex(), 2);
    EXPECT_TRUE(view.OnCommand(33050));  // previous page
    EXPECT_EQ(view.GetCurrentPageIndex(), 1);
    EXPECT_TRUE(view.OnCommand(34750));  // last page
    EXPECT_EQ(view.GetCurrentPageIndex(), last);
    EXPECT_TRUE(view.OnCommand(42750));  // first page
    EXPECT_EQ(view.GetCurrentPageIndex(), 0);
    // On the first page there is no previous page to go to, so its command is disabled.
    EXPECT_FALSE(view.IsCommandEnabled(33050));
    // Undo and redo both stop the worker before they lay out again.
    view.RefreshAfterUndoRedo(false);
    EXPECT_EQ(view.GetCurrentPageIndex(), 0);
}

// Pictures of the view to look at; the test checks only that ink was drawn.
TEST(PageView, ScreenshotsOfBothViewsAtTwoZooms) {
    for (bool pageView : {true, false}) {
        auto loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), pageView);
        ASSERT_TRUE(loaded);
        loaded->WaitForLayout();
        for (int percent : {100, 156}) {
            loaded->view->SetZoomPercent(percent);
            const QImage image = loaded->view->grab().toImage();
            const QString name = QStringLiteral("scoreview-%1-%2.png").arg(pageView ? "page" : "window").arg(percent);
            EXPECT_TRUE(image.save(test::OutputPath(name)));
            int dark = 0;
            // Looks at every second pixel both ways, a quarter of the picture, and counts those
            // darker than grey level 80. A blank page would stay below the 500 asked for.
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    if (qGray(image.pixel(x, y)) < 80) ++dark;
            EXPECT_GT(dark, 500) << qPrintable(name);
        }
    }
    // A full printed page, scrolled halfway down at 75 %.
    auto scale = test::OpenView(test::WriteLongSong(120), QSize(700, 700), true);
    ASSERT_TRUE(scale);
    scale->WaitForLayout();
    scale->view->SetZoomPercent(75);
    scale->view->OnVScroll(CQVView::kPageDown);
    EXPECT_TRUE(scale->view->grab().toImage().save(test::OutputPath("scoreview-page-long-75.png")));
}

}  // namespace
}  // namespace CX
