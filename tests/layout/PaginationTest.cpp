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
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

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

// The systems of measures first..last, as (first, last) pairs.
using Ranges = std::vector<std::pair<LONG, LONG>>;

TEST(Pagination, BreaksOfThePartsLayoutItems) {
    LayoutFixture fx(1, 30);
    fx.Engrave(0, 30);
    CStaffArrangement* part = fx.Part();
    fx.Conductor()->GetMeasureAt(5)->SetSystemBreak(nullptr, part, 1, 0);
    fx.Conductor()->GetMeasureAt(14)->SetPageBreak(nullptr, part, 1, 0);
    fx.LayOut();
    Ranges systems = fx.SystemRanges();
    ASSERT_GE(systems.size(), 3u);
    EXPECT_EQ(systems[0], std::make_pair(0, 2));
    EXPECT_EQ(systems[1], std::make_pair(3, 4));
    EXPECT_EQ(systems[2], std::make_pair(5, 7));
    ASSERT_GE(fx.PageCount(), 2);
    EXPECT_EQ(fx.Page(0)->GetLastMeasure(), 13);
    EXPECT_EQ(fx.Page(1)->GetFirstMeasure(), 14);

    // In window view system breaks are ignored and a page break only ends a system.
    CRepaginationOptions window;
    window.pageView = false;
    fx.LayOut(window);
    systems = fx.SystemRanges();
    EXPECT_EQ(systems[1], std::make_pair(3, 5));
    bool endsAt13 = false;
    for (auto [first, last] : systems) endsAt13 |= last == 13;
    EXPECT_TRUE(endsAt13);
    EXPECT_GT(fx.Page(0)->GetLastMeasure(), 14);
}

TEST(Pagination, KeepMarksAndBreaksAtThePageStart) {
    LayoutFixture fx(1, 30);
    fx.Engrave(0, 30);
    CStaffArrangement* part = fx.Part();
    // Measure 3 would begin the second system; it stays with measure 2.
    fx.Conductor()->GetMeasureAt(3)->SetKeepMeasureWithPrevious(nullptr, part, 1, 0);
    fx.LayOut();
    EXPECT_EQ(fx.SystemRanges()[0], std::make_pair(0, 3));

    // A page break on a page's first measure makes no empty page.
    LONG second = fx.Page(1)->GetFirstMeasure();
    fx.Conductor()->GetMeasureAt(second)->SetPageBreak(nullptr, part, 1, 0);
    fx.Score().ClearLayout();
    fx.Engrave(0, 30);
    fx.LayOut();
    EXPECT_EQ(fx.Page(1)->GetFirstMeasure(), second);
    for (LONG i = 0; i < fx.PageCount(); ++i) EXPECT_GT(fx.Page(i)->GetMeasureCount(), 0);
}

TEST(Pagination, AMeasureWiderThanTheLineIsASystemOfItsOwn) {
    LayoutFixture fx(1, 4);
    fx.Engrave(0, 4, [](LONG m, int) { return m == 1 ? std::vector<Chord>{{0, 5000}} : Quarters(); });
    fx.LayOut();
    Ranges systems = fx.SystemRanges();
    ASSERT_EQ(systems.size(), 3u);
    EXPECT_EQ(systems[0], std::make_pair(0, 0));
    EXPECT_EQ(systems[1], std::make_pair(1, 1));
    EXPECT_LT(fx.Page(0)->GetSystems()[1]->GetJustificationSpace(), 0);
}

TEST(Pagination, TallSystems) {
    // A system taller than the page stays on its page, alone; the pages
    // that carry on its staves hold no system of their own.
    LayoutFixture fx(12, 4);
    fx.m_pageHeight = 2000;
    fx.Score().SetPageSize(fx.m_pageWidth, fx.m_pageHeight);
    fx.Engrave(0, 4);
    fx.LayOut();
    for (LONG i = 0; i < fx.PageCount(); ++i)
        EXPECT_EQ(fx.Page(i)->GetSystemCount(), fx.Page(i)->GetPagePiece() == 0 ? 1 : 0);
    EXPECT_GT(fx.Page(0)->GetUsedHeight(), fx.Page(0)->GetContentHeight());

    // An overflowing system kept with the previous one stays on the page in page view.
    LayoutFixture kept(5, 12);
    kept.Engrave(0, 12);
    kept.LayOut();
    ASSERT_GE(kept.PageCount(), 2);
    LONG next = kept.Page(1)->GetFirstMeasure();
    kept.Conductor()->GetMeasureAt(next)->SetKeepSystemWithPrevious(nullptr, kept.Part(), 1, 0);
    kept.Score().ClearLayout();
    kept.Engrave(0, 12);
    kept.LayOut();
    EXPECT_GT(kept.Page(0)->GetLastMeasure(), next);
}

TEST(Pagination, UnchangedPagesAreKept) {
    LayoutFixture fx(2, 80);
    fx.Engrave(0, 80);
    fx.LayOut();
    ASSERT_GE(fx.PageCount(), 4);
    std::vector<CPage*> before;
    for (LONG i = 0; i < fx.PageCount(); ++i) before.push_back(fx.Page(i));
    Ranges ranges = fx.PageRanges();
    for (LONG m = 0; m < 80; ++m) EXPECT_EQ(fx.Conductor()->GetMeasureAt(m)->GetLayoutState(), kLayoutDone);

    // Nothing changed: every page is the old one.
    fx.LayOut();
    for (LONG i = 0; i < fx.PageCount(); ++i) EXPECT_EQ(fx.Page(i), before[static_cast<size_t>(i)]);

    // A measure in the middle changes: the pages before it stay, its page is
    // rebuilt with its unchanged systems moved over, the pages after it stay
    // when the page still ends where it ended.
    CPage* changedPage = fx.Page(2);
    LONG changed = changedPage->GetFirstMeasure() + 4;
    CSystem* firstSystem = changedPage->GetTopSystem();
    ASSERT_LT(firstSystem->GetLastMeasure(), changed);
    fx.Change(changed, {{0, 50}, {960, 50}});
    fx.LayOut();
    EXPECT_EQ(fx.PageRanges(), ranges);
    EXPECT_EQ(fx.Page(0), before[0]);
    EXPECT_EQ(fx.Page(1), before[1]);
    EXPECT_NE(fx.Page(2), before[2]);
    EXPECT_EQ(fx.Page(2)->GetTopSystem(), firstSystem);
    EXPECT_EQ(fx.Page(3), before[3]);
    EXPECT_EQ(fx.Conductor()->GetMeasureAt(changed)->GetLayoutState(), kLayoutDone);

    // A new page size rebuilds everything.
    CRepaginationOptions resized;
    resized.sizeChanged = true;
    fx.LayOut(resized);
    EXPECT_NE(fx.Page(0), before[0]);
    EXPECT_EQ(fx.PageRanges(), ranges);
}

// Where a page's first system stands and how it is spread, one value list per page.
std::vector<std::vector<LONG>> TopSystems(LayoutFixture& fx) {
    std::vector<std::vector<LONG>> pages;
    for (LONG i = 0; i < fx.PageCount(); ++i) {
        CPage* page = fx.Page(i);
        CSystem* system = page->GetTopSystem();
        EXPECT_EQ(system->GetPage(), page);
        for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m)
            EXPECT_EQ(fx.Score().FindSystemOfMeasure(m), system) << "measure " << m;
        const CRect r = system->GetRect();
        std::vector<LONG> values{
            system->GetFirstMeasure(), system->GetLastMeasure(), system->GetIndent(), r.left, r.top, r.right, r.bottom};
        for (CStaff* staff : system->GetStaves()) values.push_back(staff->GetTopLine());
        for (LONG k = 0; k < system->GetMeasureCount(); ++k) {
            values.push_back(system->GetVerticalMeasureAt(k)->GetLeftX());
            values.push_back(system->GetVerticalMeasureAt(k)->GetRightX());
        }
        pages.push_back(values);
    }
    return pages;
}

TEST(Pagination, ASystemThatOverflowsIsTheNextPagesFirst) {
    // The system a page had no room for waits, built, for the next page; it
    // must stand there as one built on that page does (a rebuild of every
    // page finds an old system at each page start and builds them afresh).
    // With an indent of its own the first slot builds its system anew.
    for (LONG indent : {0, 200}) {
        SCOPED_TRACE(indent);
        CRepaginationOptions options;
        options.indentFirstOnPage = indent;
        LayoutFixture fx(3, 80);
        fx.Engrave(0, 80);
        fx.LayOut(options);
        ASSERT_GE(fx.PageCount(), 3);
        const auto carried = TopSystems(fx);
        options.sizeChanged = true;
        fx.LayOut(options);
        EXPECT_EQ(TopSystems(fx), carried);
    }
}

TEST(Pagination, EmptyStavesThatMayBeHiddenTakeNoRoom) {
    LayoutFixture fx(3, 8);
    fx.m_tracks[1]->SetHideWhenEmpty(nullptr, 1);
    fx.Engrave(0, 8, [](LONG, int staff) { return staff == 1 ? std::vector<Chord>{} : Quarters(); });
    fx.LayOut();
    CSystem* system = fx.Page(0)->GetTopSystem();
    CStaff* hidden = system->GetStaves()[1];
    EXPECT_TRUE(hidden->IsHiddenInSystem());
    EXPECT_EQ(system->CountShownStaves(false, true), 2);
    // The third staff sits where the second would have.
    LayoutFixture two(2, 8);
    two.Engrave(0, 8);
    two.LayOut();
    EXPECT_EQ(system->GetStaves()[2]->GetTopLine(), two.Page(0)->GetTopSystem()->GetStaves()[1]->GetTopLine());
}

}  // namespace
}  // namespace layouttest
