// The graph of continuous events over the staves while the view's graph tool
// shows a kind, and the way back from a point in its band to a tick and value.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/layout/ControllerGraph.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"

namespace layouttest {
namespace {

// The fake context: a five-line staff spans 260, seven lines 384.
constexpr LONG kBandTop = 130 - 192;
constexpr LONG kBandBottom = kBandTop + 384;

LONG YOf(int value, int maximum = 127) { return kBandBottom - value * 384 / maximum; }

class ControllerGraph : public ::testing::Test {
protected:
    LayoutFixture fx{2, 12};
    CControllerGraphKind volume{RUNTIME_CLASS(CEventControlChange), 7};

    void SetUp() override { fx.Engrave(0, 12); }
    void Show(const CControllerGraphKind& kind) {
        fx.Score().SetQueryCallback([kind](CScore*, COndrel*, CScoreQuery& query) -> LONG {
            if (query.request != CScoreRequest::ControllerGraph) return 0;
            query.eventClass = kind.eventClass;
            query.value = kind.key;
            return 1;
        });
    }
    CEventContinuous* Event(int track, std::int32_t tick, int value, const CControllerGraphKind& kind) {
        return InsertContinuousEvent(nullptr, kind.eventClass, kind.key, fx.m_tracks[size_t(track)], tick, value,
                                     false);
    }
    std::vector<FakeLayoutDC::Op> Ops(const FakeLayoutDC& dc, const std::string& kind) const {
        std::vector<FakeLayoutDC::Op> out;
        for (const auto& op : dc.m_ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }
};

TEST_F(ControllerGraph, StepsThroughTheValuesOfTheShownKind) {
    Event(0, 0, 100, volume);
    Event(0, 1920, 50, volume)->SetSelected(1);
    Event(0, 960, 10, CControllerGraphKind{RUNTIME_CLASS(CEventControlChange), 10});  // pan: not shown
    fx.LayOut();
    ASSERT_GE(fx.Page(0)->GetSystemCount(), 2);
    CSystem* first = fx.Page(0)->GetSystems()[0];
    CSystem* second = fx.Page(0)->GetSystems()[1];
    CStaff* upper = first->GetStaves()[0];
    CStaff* lower = first->GetStaves()[1];

    // Nothing while no graph tool shows a kind.
    FakeLayoutDC quiet;
    first->DrawSelf(&quiet);
    EXPECT_EQ(quiet.Count("pen") + quiet.Count("dotted"), 0u);

    Show(volume);
    FakeLayoutDC dc;
    DrawControllerGraph(*upper, volume, &dc);
    // The band's edges, dotted, over every measure.
    const auto dotted = Ops(dc, "dotted");
    ASSERT_EQ(dotted.size(), size_t(2 * first->GetMeasureCount()));
    EXPECT_EQ(dotted[0].rect.top, kBandTop);
    EXPECT_EQ(dotted[1].rect.top, kBandBottom);
    EXPECT_EQ(dotted[0].state, kGraphGridColour);

    // From the default value to 100 at the first event, to 50 at the second
    // (selected, in the other colour), then level to the system's end.
    const auto pen = Ops(dc, "pen");
    ASSERT_EQ(pen.size(), 5u);
    const LONG x1 = first->GetVerticalMeasure(1)->GetLeftX() +
                    first->GetVerticalMeasure(1)->GetXOfPosition(CSlice::FromTicks(0));
    EXPECT_EQ(pen[0].rect.top, YOf(0));
    EXPECT_EQ(pen[1].rect, CRect(pen[0].rect.right, YOf(0), pen[0].rect.right, YOf(100)));
    EXPECT_EQ(pen[2].rect, CRect(pen[1].rect.right, YOf(100), x1, YOf(100)));
    EXPECT_EQ(pen[3].rect, CRect(x1, YOf(100), x1, YOf(50)));
    EXPECT_EQ(pen[3].state, kGraphSelectedColour);
    EXPECT_EQ(pen[2].state, kGraphCurveColour);
    EXPECT_EQ(pen[4].rect, CRect(x1, YOf(50), first->GetRightEnd(), YOf(50)));
    EXPECT_EQ(pen[4].text, "5");  // two device pixels and three units

    // The next system goes on from the value in force; a staff without
    // events shows the default, at its own place.
    FakeLayoutDC next;
    DrawControllerGraph(*second->GetStaves()[0], volume, &next);
    ASSERT_EQ(Ops(next, "pen").size(), 1u);
    EXPECT_EQ(Ops(next, "pen")[0].rect.top, YOf(50));
    FakeLayoutDC other;
    DrawControllerGraph(*lower, volume, &other);
    EXPECT_EQ(Ops(other, "pen")[0].rect.top, lower->GetTopLine() + YOf(0));

    // The system's drawing asks the view and draws every staff.
    FakeLayoutDC all;
    first->DrawSelf(&all);
    EXPECT_EQ(all.Count("dotted"), size_t(4 * first->GetMeasureCount()));
}

TEST_F(ControllerGraph, TheTempoOnlyOverTheFirstStaff) {
    const CControllerGraphKind tempo{RUNTIME_CLASS(CEventTempo), 0};
    fx.LayOut();
    Show(tempo);
    CSystem* first = fx.Page(0)->GetTopSystem();
    EXPECT_TRUE(ShowsControllerGraph(*first->GetStaves()[0], tempo));
    EXPECT_FALSE(ShowsControllerGraph(*first->GetStaves()[1], tempo));
    EXPECT_TRUE(ShowsControllerGraph(*first->GetStaves()[1], volume));
    FakeLayoutDC dc;
    first->DrawSelf(&dc);
    EXPECT_EQ(dc.Count("dotted"), size_t(2 * first->GetMeasureCount()));
}

TEST_F(ControllerGraph, APointInTheBandGivesATickAndAValue) {
    fx.LayOut();
    CSystem* first = fx.Page(0)->GetTopSystem();
    CStaff* staff = first->GetStaves()[0];
    FakeLayoutDC dc;
    const CVerticalMeasure* second = first->GetVerticalMeasure(1);
    const LONG x = second->GetLeftX() + second->GetXOfPosition(CSlice::FromTicks(960));
    const struct {
        LONG y;
        int value;
    } cases[] = {{kBandTop - 50, 127}, {kBandBottom + 50, 0}, {(kBandTop + kBandBottom) / 2, 63}};
    for (const auto& c : cases) {
        auto point = HitTestControllerGraph(*staff, volume, x, c.y, &dc);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->value, c.value) << c.y;
        EXPECT_EQ(point->tick, 1920 + 960);
    }
    // A few units off a column still lands on the spacing of 30 ticks.
    auto near = HitTestControllerGraph(*staff, volume, x + 3, kBandTop, &dc);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->tick % kGraphTickSpacing, 0);
    // An on/off controller gives one of its two values.
    const CControllerGraphKind pedal{RUNTIME_CLASS(CEventControlChange), 64};
    EXPECT_EQ(HitTestControllerGraph(*staff, pedal, x, kBandBottom - 100, &dc)->value, 0);
    EXPECT_EQ(HitTestControllerGraph(*staff, pedal, x, kBandTop + 100, &dc)->value, 127);
    // Left of the first measure lies no measure.
    EXPECT_FALSE(HitTestControllerGraph(*staff, volume, -10, 0, &dc));
}

}  // namespace
}  // namespace layouttest
