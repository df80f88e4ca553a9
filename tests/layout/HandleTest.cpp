// Handles to the layout's objects: made from an object, they find the object
// of the same key in a page tree built afresh, and nothing once the key is
// gone.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "LayoutFixture.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"

namespace layouttest {
namespace {

TEST(LayoutHandles, FindTheirObjectsAgainAfterARebuild) {
    LayoutFixture fx(2, 24);
    fx.Engrave(0, 24);
    fx.LayOut();
    ASSERT_GE(fx.Page(0)->GetSystemCount(), 2);
    CSystem* system = fx.Page(0)->GetSystems()[1];
    CStaff* staff = system->GetStaves()[1];
    const LONG m = system->GetFirstMeasure() + 1;
    std::unique_ptr<COndrelPtr> handles[] = {
        std::unique_ptr<COndrelPtr>(system->CreatePtr()),
        std::unique_ptr<COndrelPtr>(staff->CreatePtr()),
        std::unique_ptr<COndrelPtr>(staff->GetMeasure(m)->CreatePtr()),
        std::unique_ptr<COndrelPtr>(system->GetVerticalMeasure(m)->CreatePtr()),
    };
    for (auto& h : handles) {
        std::unique_ptr<COndrelPtr> copy(h->Clone());
        EXPECT_TRUE(copy->IsEqual(*h));
    }
    EXPECT_FALSE(handles[0]->IsEqual(*handles[1]));
    EXPECT_FALSE(handles[2]->IsEqual(*handles[3]));

    fx.Score().ClearLayout();
    fx.Engrave(0, 24);
    fx.LayOut();
    CSystem* again = fx.Page(0)->GetSystems()[1];
    ASSERT_NE(again, system);
    EXPECT_EQ(handles[0]->Resolve(false), again);
    EXPECT_EQ(handles[1]->Resolve(false), again->GetStaves()[1]);
    EXPECT_EQ(handles[2]->Resolve(false), again->GetStaves()[1]->GetMeasure(m));
    EXPECT_EQ(handles[3]->Resolve(false), again->GetVerticalMeasure(m));

    // Keys that name no laid-out object find nothing.
    CStaffPtr noStaff(&fx.Score(), fx.m_tracks[1], 99);
    CSystemPtr noSystem(&fx.Score(), 99);
    CMeasurePtr noMeasure(&fx.Score(), fx.m_tracks[0], 99);
    CVerticalMeasurePtr noColumn(&fx.Score(), -1);
    for (COndrelPtr* h : std::initializer_list<COndrelPtr*>{&noStaff, &noSystem, &noMeasure, &noColumn})
        EXPECT_EQ(h->Resolve(false), nullptr);
}

}  // namespace
}  // namespace layouttest
