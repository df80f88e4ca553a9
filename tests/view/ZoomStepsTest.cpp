/*
 * Drives a score view through its zoom and stretch commands and checks the percentages reached,
 * the pages of the layout and the measure in sight. Each test opens its own view through the
 * fixture, whose last argument picks page view when true and window view when false. The tests
 * that compare pages or systems first wait for the layout, since their counts and pointers mean
 * nothing before it is done.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

TEST(ZoomSteps, InAndOutFromOneHundredPercent) {
    auto loaded = test::OpenView(test::MinuetPath(), QSize(600, 400), false);
    ASSERT_TRUE(loaded);
    CQVView& view = *loaded->view;
    ASSERT_EQ(view.ZoomPercent(), 100);
    std::vector<int> in;
    while (view.CanZoomIn()) {
        view.ZoomIn();
        in.push_back(view.ZoomPercent());
        // Integer division drops the fraction: 125 percent gives 80, and 156 percent gives 99 from
        // 99.84.
        EXPECT_EQ(view.Zoom(), view.ZoomPercent() * 64 / 100);
    }
    // Each step is the last percentage times 5/4, cut to a whole number, so 125 gives 156 and the
    // loss carries on into 195 and 243.
    EXPECT_EQ(in, (std::vector<int>{125, 156, 195, 243, 303, 378, 472, 590, 737, 921}));
    EXPECT_FALSE(view.IsCommandEnabled(44014));
    view.NoZoom();
    EXPECT_EQ(view.ZoomPercent(), 100);
    EXPECT_EQ(view.Zoom(), 64);
    std::vector<int> out;
    while (view.CanZoomOut()) {
        view.ZoomOut();
        out.push_back(view.ZoomPercent());
    }
    // Going out multiplies by 4/5 and cuts the same way: 64 gives 51, then 40.
    EXPECT_EQ(out, (std::vector<int>{80, 64, 51, 40, 32, 25, 20, 16, 12}));
    EXPECT_FALSE(view.IsCommandEnabled(44015));
    // No minimum zoom is forced on a large window.
    view.resize(3000, 2000);
    EXPECT_EQ(view.ZoomPercent(), 12);
}

TEST(ZoomSteps, PageViewKeepsItsPagesOnZoom) {
    auto loaded = test::OpenView(test::WriteLongSong(160), QSize(600, 400), true);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    KE::CScore& score = loaded->Score();
    const long count = score.GetPageCount();
    const KE::CScorePage* first = score.GetPage(0);
    const long width = score.GetPageWidth();
    loaded->view->ZoomIn();
    loaded->view->ZoomOut();
    loaded->view->ZoomOut();
    EXPECT_EQ(score.GetPageCount(), count);
    // The same page pointer, not just an equal count, shows that the first page was kept rather
    // than laid out again.
    EXPECT_EQ(score.GetPage(0), first) << "page view re-paginated on a zoom";
    EXPECT_EQ(score.GetPageWidth(), width);
}

// The top of the system that holds the measure, in window pixels.
int systemTopInWindow(CQVView& view, long measure, double devicePerLogical) {
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    // The far negative result also stands for a measure no system holds, so the caller's check for
    // a top of at least 0 fails on it.
    if (!page) return -100000;
    for (KE::CSystem* system : page->GetSystems())
        if (system->HoldsMeasure(measure))
            return static_cast<int>(system->GetRect().top * devicePerLogical) + view.Origin().y();
    return -100000;
}

TEST(ZoomSteps, ZoomKeepsTheCentreMeasureInSight) {
    for (bool pageView : {true, false}) {
        auto loaded = test::OpenView(test::WriteLongSong(160), QSize(500, 300), pageView);
        ASSERT_TRUE(loaded);
        loaded->WaitForLayout();
        CQVView& view = *loaded->view;
        for (int i = 0; i < 3; ++i) view.OnVScroll(CQVView::kPageDown);
        // Each step keeps in sight the measure that was at the centre before it.
        for (int step = 0; step < 4; ++step) {
            // Read before the zoom, because the step may change which measure is at the centre.
            const long centre = view.GetMeasureAtCenter();
            ASSERT_GE(centre, 0);
            step < 3 ? view.ZoomIn() : view.ZoomOut();
            ASSERT_NE(view.GetCurrentPage(), nullptr);
            EXPECT_LE(view.GetCurrentPage()->GetFirstMeasure(), centre) << "page view " << pageView;
            EXPECT_GE(view.GetCurrentPage()->GetLastMeasure(), centre) << "page view " << pageView;
            // The scale is read after the step, so the system's logical top is converted at the
            // new zoom.
            const int top = systemTopInWindow(view, centre, view.DevicePerLogical());
            EXPECT_GE(top, 0) << "page view " << pageView << " zoom " << view.ZoomPercent();
            EXPECT_LT(top, view.height()) << "page view " << pageView << " zoom " << view.ZoomPercent();
        }
    }
}

TEST(ZoomSteps, StretchWidensWindowViewOnly) {
    auto loaded = test::OpenView(test::WriteLongSong(40), QSize(700, 300), false);
    ASSERT_TRUE(loaded);
    loaded->WaitForLayout();
    CQVView& view = *loaded->view;
    const long before = loaded->PageCount();
    // Forty steps are meant to overrun the limit; the value must stop at 48.
    for (int i = 0; i < 40; ++i) view.StepStretch(true);
    loaded->WaitForLayout();
    EXPECT_EQ(view.Stretch(), 48);
    EXPECT_EQ(view.LastStatusText(), QStringLiteral("Stretch set to minimum of 48 pixels per ruler mark"));
    EXPECT_GT(loaded->PageCount(), before) << "wider measures need more systems";
    EXPECT_TRUE(view.OnCommand(42879));  // default
    EXPECT_EQ(view.Stretch(), 0);
    EXPECT_FALSE(view.IsCommandEnabled(42878));
    view.SetPageView(false);
    view.StepStretch(true);
    EXPECT_EQ(view.Stretch(), 0) << "page view keeps the printed layout";
}

}  // namespace
}  // namespace CX
