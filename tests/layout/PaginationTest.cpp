// Page breaking: systems fill pages, breaks from the part's layout items,
// page reuse, and the justification of the systems on a page.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"

namespace layouttest {
namespace {

TEST(Pagination, SystemsFillPagesInOrder) {
    LayoutFixture fx(2, 60);
    fx.Engrave(0, 60);
    fx.LayOut();
    ASSERT_GT(fx.PageCount(), 1);
    LONG expected = 0;
    for (auto [first, last] : fx.SystemRanges()) {
        EXPECT_EQ(first, expected);
        EXPECT_GE(last, first);
        expected = last + 1;
    }
    EXPECT_EQ(expected, 60);
    for (LONG i = 0; i < fx.PageCount(); ++i) {
        CPage* page = fx.Page(i);
        EXPECT_EQ(page->GetPageIndex(), i);
        EXPECT_FALSE(page->m_needsLayout);
        for (CSystem* s : page->GetSystems()) {
            EXPECT_GE(s->GetRect().top, 0);
            EXPECT_LE(s->GetRect().bottom, page->GetContentHeight()) << "page " << i;
        }
    }
}

}  // namespace
}  // namespace layouttest
