// From a point on a page to a place in the song: systems, staves, the time
// position by mode, staff steps and pitches.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/OndrelWindow.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace layouttest {
namespace {

TEST(StaffPositions, PitchesUnderClefsAndKeys) {
    struct Case {
        LONG clef, count, kind, position, pitch, accidental;
    } cases[] = {
        // clang-format off
        {kClefTreble, 0, kKeyNoAccidentals, 0, 77, 16},  {kClefTreble, 0, kKeyNoAccidentals, 8, 64, 16},
        {kClefTreble, 0, kKeyNoAccidentals, -2, 81, 16}, {kClefBass, 2, kKeySharps, 2, 54, kKeySharps},
        {kClefBass, 2, kKeySharps, -2, 61, kKeySharps},  {kClefBass, 2, kKeySharps, 9, 42, kKeySharps},
        {kClefBass, 2, kKeySharps, 0, 57, 16},           {kClefTreble, 1, kKeyFlats, 4, 70, kKeyFlats},
        {kClefPercussion, 0, kKeyNoAccidentals, 3, 60, 16}, {kClefNone, 0, kKeyNoAccidentals, -5, 60, 16},
        // clang-format on
    };
    for (const Case& c : cases) {
        LONG accidental = 0;
        EXPECT_EQ(CMeasure::PitchOfStaffPosition(c.clef, c.count, c.kind, c.position, accidental), c.pitch)
            << c.clef << " at " << c.position;
        EXPECT_EQ(accidental, c.accidental) << c.clef << " at " << c.position;
    }
}

class FindLocation : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Engrave(0, 12);
        m_fx.LayOut();
        m_page = m_fx.Page(0);
        ASSERT_GE(m_page->GetSystemCount(), 2);
    }
    CFindLocationRequest At(LONG x, LONG y, LONG mode = kFindNearest) {
        CFindLocationRequest r;
        r.root = m_page;
        r.x = x;
        r.y = y;
        r.dc = &m_dc;
        r.mode = mode;
        return r;
    }
    CSystem* System(int i) { return m_page->GetSystems()[static_cast<size_t>(i)]; }
    // Absolute x of a position in a measure of a system.
    LONG X(CSystem* s, LONG measure, LONG ticks) {
        CVerticalMeasure* vm = s->GetVerticalMeasure(measure);
        return vm->GetAbsoluteLeft() + vm->GetXOfPosition(CSlice::FromTicks(ticks));
    }

    LayoutFixture m_fx{2, 12};
    CPage* m_page = nullptr;
    FakeLayoutDC m_dc;
};

// A staff's place is the one it has in its own system: another system,
// whose staff in that place is another staff, gives it none.
TEST_F(FindLocation, StaffPlacesBelongToTheirOwnSystem) {
    CSystem* first = System(0);
    CSystem* second = System(1);
    ASSERT_EQ(first->GetStaves().size(), second->GetStaves().size());
    for (size_t i = 0; i < first->GetStaves().size(); ++i) {
        EXPECT_EQ(first->GetStaffIndex(first->GetStaves()[i]), LONG(i));
        EXPECT_EQ(second->GetStaffIndex(first->GetStaves()[i]), -1);
        EXPECT_EQ(second->GetStaffAfter(first->GetStaves()[i]), nullptr);
        EXPECT_EQ(second->GetStaffBefore(first->GetStaves()[i]), nullptr);
    }
    EXPECT_EQ(first->GetStaffIndex(nullptr), -1);
}

TEST_F(FindLocation, SystemsAboveAndBetween) {
    CSystem* first = System(0);
    CSystem* second = System(1);
    LONG x = X(first, first->GetFirstMeasure(), 480);
    CRect a = first->GetAbsoluteBounds(&m_dc), b = second->GetAbsoluteBounds(&m_dc);

    CFindLocation above(At(x, a.top - 500));
    ASSERT_TRUE(above.Find());
    EXPECT_EQ(above.m_system, first);
    EXPECT_EQ(above.m_staff, first->GetStaves()[0]);

    CFindLocation nearLower(At(X(second, second->GetFirstMeasure(), 480), b.top - 2));
    ASSERT_TRUE(nearLower.Find());
    EXPECT_EQ(nearLower.m_system, second);

    // Equally far from both: the upper one.
    if ((b.top - a.bottom) % 2 != 0) {
        second->SetBaseline(second->GetBaseline() + 1);
        b = second->GetAbsoluteBounds(&m_dc);
    }
    LONG middle = a.bottom + (b.top - a.bottom) / 2;
    CFindLocation equal(At(x, middle));
    ASSERT_TRUE(equal.Find());
    EXPECT_EQ(equal.m_system, first);

    // Left of the system: nothing.
    CFindLocation left(At(a.left - 10, a.top + 10));
    EXPECT_FALSE(left.Find());
}

TEST_F(FindLocation, TheHintedTrackWinsBetweenItsStaves) {
    CSystem* s = System(0);
    CStaff* upper = s->GetStaves()[0];
    CStaff* lower = s->GetStaves()[1];
    LONG x = X(s, 0, 960);
    // Just below the upper staff's reach, nearer the upper staff.
    LONG y = upper->GetAbsoluteTop() + upper->GetExtentBelow() - 4;
    CFindLocation plain(At(x, y));
    ASSERT_TRUE(plain.Find());
    EXPECT_EQ(plain.m_staff, upper);

    CFindLocationRequest r = At(x, y);
    r.trackHint = lower->GetTrack();
    CFindLocation hinted(r);
    ASSERT_TRUE(hinted.Find());
    EXPECT_EQ(hinted.m_staff, lower);
    EXPECT_LT(hinted.m_staffStep, 0);  // above the lower staff's top line
}

TEST_F(FindLocation, TimePositionByMode) {
    CSystem* s = System(0);
    LONG m = s->GetFirstMeasure() + 1;
    LONG y = s->GetStaves()[0]->GetAbsoluteTop() + 64;
    CVerticalMeasure* vm = s->GetVerticalMeasure(m);

    CFindLocation start(At(vm->GetAbsoluteLeft() + 1, y, kFindEarlier));
    ASSERT_TRUE(start.Find());
    EXPECT_EQ(start.m_measureNumber, m);
    EXPECT_EQ(start.m_slice, CSlice::FromTicks(0));

    CFindLocation late(At(vm->GetAbsoluteRight() - 2, y, kFindLater));
    ASSERT_TRUE(late.Find());
    EXPECT_EQ(late.m_slice, CSlice::FromTicks(1440));

    // Nearest: a little right of the second beat; between: interpolated ticks.
    LONG x480 = X(s, m, 480), x960 = X(s, m, 960);
    CFindLocation nearest(At(x480 + 10, y, kFindNearest));
    ASSERT_TRUE(nearest.Find());
    EXPECT_EQ(nearest.m_slice, CSlice::FromTicks(480));
    EXPECT_EQ(nearest.m_xInSlice, 10);
    // Between: the time by x, in the column nearest the point (none is made).
    const size_t columns = vm->GetSlices().size();
    for (LONG mode : {kFindBetween, kFindBetween2}) {
        const LONG x = x480 + (x960 - x480) / 4;
        CFindLocation between(At(x, y, mode));
        ASSERT_TRUE(between.Find());
        EXPECT_NEAR(between.m_slice.ToTicks(), 600, 4);
        ASSERT_NE(between.m_verticalSlice, nullptr);
        EXPECT_EQ(between.m_verticalSlice->GetPosition(), CSlice::FromTicks(480));
        EXPECT_EQ(between.m_xInSlice, x - x480);
    }
    EXPECT_EQ(vm->GetSlices().size(), columns);
}

TEST(FindLocationHits, NearestNoteCountsOnlyColumnsWithTheTracksNotes) {
    LayoutFixture fx(2, 2);
    // The lower staff has notes on beats 1 and 3 only.
    fx.Engrave(0, 2, [](LONG, int staff) { return staff == 0 ? Quarters() : std::vector<Chord>{{0}, {960}}; });
    fx.LayOut();
    CSystem* s = fx.Page(0)->GetTopSystem();
    CStaff* lower = s->GetStaves()[1];
    CVerticalMeasure* vm = s->GetVerticalMeasure(0);
    auto x = [&](LONG ticks) { return vm->GetAbsoluteLeft() + vm->GetXOfPosition(CSlice::FromTicks(ticks)); };
    auto positions = [](const CFindLocation& f) {
        std::vector<LONG> out;
        for (const CLocationHit& h : f.m_hits) out.push_back(h.position);
        return out;
    };
    FakeLayoutDC dc;
    CFindLocationRequest r;
    r.root = fx.Page(0);
    r.x = x(480) + 5;
    r.y = lower->GetAbsoluteTop() + 64;
    r.dc = &dc;
    r.mode = kFindNearest;
    CFindLocation nearest(r);
    ASSERT_TRUE(nearest.Find());
    EXPECT_EQ(nearest.m_staff, lower);
    EXPECT_EQ(positions(nearest), (std::vector<LONG>{0, 480, 960, 1440}));
    EXPECT_EQ(nearest.m_slice, CSlice::FromTicks(480));
    r.mode = kFindNearestNote;
    CFindLocation note(r);
    ASSERT_TRUE(note.Find());
    EXPECT_EQ(positions(note), (std::vector<LONG>{0, 960}));
    EXPECT_EQ(note.m_slice, CSlice::FromTicks(x(480) + 5 - x(0) < x(960) - x(480) - 5 ? 0 : 960));
}

TEST_F(FindLocation, StepsAndPitches) {
    CSystem* s = System(0);
    CStaff* staff = s->GetStaves()[0];
    LONG x = X(s, 0, 0);
    struct Case {
        LONG dy, step, pitch;
    } cases[] = {{0, 0, 77}, {256, 8, 64}, {-64, -2, 81}, {20, 1, 76}, {-12, 0, 77}};
    for (const Case& c : cases) {
        CFindLocation f(At(x, staff->GetAbsoluteTop() + c.dy));
        ASSERT_TRUE(f.Find());
        EXPECT_EQ(f.m_staff, staff);
        EXPECT_EQ(f.m_staffStep, c.step) << c.dy;
        EXPECT_EQ(f.m_pitch, c.pitch) << c.dy;
        EXPECT_EQ(f.m_yInStaff, c.dy);
    }
    // A wanted note head needs the symbols.
    CFindLocationRequest r = At(x, staff->GetAbsoluteTop());
    r.wantNoteHead = true;
    CFindLocation head(r);
    EXPECT_FALSE(head.Find());
}

// A window that keeps what it is asked to redraw.
class RecordingWindow : public COndrelWindow {
public:
    void InvalidateRect(const CRect& device, bool) override { m_rects.push_back(device); }
    std::vector<CRect> m_rects;
};

TEST_F(FindLocation, PointsOfLocationsAndTheAreaBetweenTwo) {
    CSystem* first = System(0);
    CSystem* second = System(1);
    LONG m1 = first->GetFirstMeasure() + 1;
    CLocation inFirst(m1, CSlice::FromTicks(480));
    LONG left = first->GetAbsoluteOrigin().x;

    // Times map to the x of their location, inside the system only.
    LONG x = -1;
    ASSERT_TRUE(first->GetXOfTime(&m_dc, m_fx.Conductor()->GetTickOfLocation(inFirst), x));
    EXPECT_EQ(x, first->GetXOfLocation(inFirst));
    EXPECT_EQ(left + x, X(first, m1, 480));
    CLocation inSecond(second->GetFirstMeasure(), CSlice::FromTicks(0));
    x = -1;
    EXPECT_FALSE(first->GetXOfTime(&m_dc, m_fx.Conductor()->GetTickOfLocation(inSecond), x));
    EXPECT_EQ(x, -1);

    // Beside an object: the location's x, the object's y; the staff point
    // stands one staff space below the top line.
    CStaff* staff = second->GetStaves()[1];
    LONG px = 0, py = 0;
    ASSERT_TRUE(m_page->GetTrackLocationPoint(&m_dc, staff, inFirst, px, py));
    EXPECT_EQ(px, X(first, m1, 480));
    EXPECT_EQ(py, staff->GetAbsoluteOrigin().y);
    CPoint point;
    ASSERT_TRUE(m_page->GetStaffPointOfLocation(staff->GetTrack(), inSecond, point));
    EXPECT_EQ(point.y, second->GetAbsoluteOrigin().y + staff->GetTopLine() + 128);
    CLocation offPage(m_page->GetLastMeasure() + 1, CSlice::FromTicks(0));
    EXPECT_FALSE(m_page->GetTrackLocationPoint(&m_dc, staff, offPage, px, py));

    // A range over two systems: the rest of the first from the start
    // location, the second up to the end location, each system's full height.
    CLocation end(second->GetFirstMeasure(), CSlice::FromTicks(960));
    RecordingWindow window;
    m_page->InvalidateLocationRange(&m_dc, &window, inFirst, end, 0);
    ASSERT_EQ(window.m_rects.size(), 2u);
    CRect a = first->GetAbsoluteBounds(&m_dc), b = second->GetAbsoluteBounds(&m_dc);
    EXPECT_EQ(window.m_rects[0], CRect(X(first, m1, 480), a.top, left + first->GetXOfLocation(end), a.bottom));
    EXPECT_EQ(window.m_rects[1], CRect(second->GetAbsoluteOrigin().x + second->GetXOfLocation(inFirst), b.top,
                                       X(second, end.m_measure, 960), b.bottom));
    // Without a window the same areas are filled.
    m_dc.m_ops.clear();
    m_page->InvalidateLocationRange(&m_dc, nullptr, inFirst, end, 7);
    ASSERT_EQ(m_dc.Count("fill"), 2u);
    EXPECT_EQ(m_dc.m_ops[0].rect, window.m_rects[0]);
    EXPECT_EQ(m_dc.m_ops[0].state, 7u);
    // Backwards or within no system: nothing.
    window.m_rects.clear();
    m_page->InvalidateLocationRange(&m_dc, &window, end, inFirst, 0);
    m_page->InvalidateLocationRange(&m_dc, &window, offPage, offPage, 0);
    EXPECT_TRUE(window.m_rects.empty());
}

TEST_F(FindLocation, ClearingMeasureExtrasOnlyOfMarkedMeasures) {
    CStaff* staff = System(0)->GetStaves()[0];
    std::vector<CMeasure*> measures;
    for (LONG m = staff->GetFirstMeasureNumber(false); m <= staff->GetLastMeasureNumber(); ++m)
        measures.push_back(staff->GetMeasure(m));
    ASSERT_GE(measures.size(), 2u);
    for (CMeasure* m : measures) {
        // Stand-ins: the lists only hold what engraving collected.
        m->AddBeam(staff);
        m->AddTie(staff);
        m->AddTuplet(staff);
        m->AddFreeText(staff);
        m->GetTrackMeasureCached()->SetDirtyFlag(false);
        if (CTrackMeasure* cm = m->GetTrackMeasureCached()->GetConductorMeasure()) cm->SetDirtyFlag(false);
    }
    measures[1]->GetTrackMeasureCached()->SetDirtyFlag(true);
    auto empty = [](CMeasure* m) {
        return m->GetBeams().empty() && m->GetTies().empty() && m->GetTuplets().empty() && m->GetFreeTexts().empty();
    };
    staff->ClearMeasureExtras(true);
    EXPECT_FALSE(empty(measures[0]));
    EXPECT_TRUE(empty(measures[1]));
    staff->ClearMeasureExtras(false);
    for (CMeasure* m : measures) EXPECT_TRUE(empty(m));
}

TEST(FindLocationConductor, TheConductorsStaffHasPitch64) {
    LayoutFixture fx(1, 4);
    fx.Part()->AddStaffDescription(nullptr, fx.Conductor(), Placement::Before, nullptr);
    fx.Engrave(0, 4);
    fx.LayOut();
    CSystem* s = fx.Page(0)->GetTopSystem();
    CStaff* conductor = s->GetStaves()[0];
    ASSERT_TRUE(conductor->IsConductorStaff());
    FakeLayoutDC dc;
    CFindLocationRequest r;
    r.root = fx.Page(0);
    r.x = s->GetVerticalMeasure(0)->GetAbsoluteLeft() + 40;
    r.y = conductor->GetAbsoluteTop();
    r.dc = &dc;
    r.includeConductor = true;
    CFindLocation f(r);
    ASSERT_TRUE(f.Find());
    EXPECT_EQ(f.m_staff, conductor);
    EXPECT_EQ(f.m_pitch, 64);
    EXPECT_EQ(f.m_staffStep, 0);
    // Without the conductor allowed the track's staff is taken.
    r.includeConductor = false;
    r.y = conductor->GetAbsoluteTop() + 100;
    CFindLocation other(r);
    ASSERT_TRUE(other.Find());
    EXPECT_EQ(other.m_staff, s->GetStaves()[1]);
}

TEST(FindLocationHits, GridStepsAndZoneStartsJoinTheColumns) {
    LayoutFixture fx(1, 2);
    fx.Engrave(0, 2);
    fx.LayOut();
    fx.Score().SetQueryCallback([](CScore*, COndrel*, CScoreQuery& query) -> LONG {
        if (query.request == CScoreRequest::NoteSnapUnit) query.value = 320;
        return 0;
    });
    CSystem* s = fx.Page(0)->GetTopSystem();
    CStaff* staff = s->GetStaves()[0];
    CVerticalMeasure* vm = s->GetVerticalMeasure(0);
    CTrackMeasure* tm = staff->GetMeasure(0)->GetTrackMeasureCached();
    new CTrackMeasureZone(nullptr, tm, CSlice::FromTicks(800), kVoiceUpper, 3);  // the measure owns it
    auto x = [&](LONG ticks) { return vm->GetAbsoluteLeft() + vm->GetXOfPosition(CSlice::FromTicks(ticks)); };
    FakeLayoutDC dc;
    CFindLocationRequest r;
    r.root = fx.Page(0);
    r.x = x(800) + 2;
    r.y = staff->GetAbsoluteTop() + 64;
    r.dc = &dc;
    r.mode = kFindNearestGrid;
    CFindLocation grid(r);
    ASSERT_TRUE(grid.Find());
    std::vector<LONG> positions;
    for (const CLocationHit& h : grid.m_hits) positions.push_back(h.position);
    // The quarter columns, the grid steps and the zone start, in order, once each.
    EXPECT_EQ(positions, (std::vector<LONG>{0, 320, 480, 640, 800, 960, 1280, 1440, 1600}));
    EXPECT_EQ(grid.m_slice, CSlice::FromTicks(800));
    EXPECT_EQ(grid.m_zoneGroup, kVoiceUpper);
    EXPECT_EQ(grid.m_zoneStart, 800);
    EXPECT_EQ(grid.m_zoneEnd, 1920);
    // A grid step between the columns gets a column of its own.
    ASSERT_NE(grid.m_verticalSlice, nullptr);
    EXPECT_EQ(grid.m_verticalSlice->GetPosition(), CSlice::FromTicks(800));
    // Before it the single voice, up to where the upper voice begins.
    EXPECT_EQ(grid.m_hits.front().group, 0);
    EXPECT_EQ(grid.m_hits.front().end, 800);

    r.mode = kFindLater;
    CFindLocation later(r);
    ASSERT_TRUE(later.Find());
    EXPECT_EQ(later.m_slice, CSlice::FromTicks(960));
    // Without grid or zones only the columns count.
    r.mode = kFindNearest;
    CFindLocation nearest(r);
    ASSERT_TRUE(nearest.Find());
    EXPECT_EQ(nearest.m_hits.size(), 5u);  // the zone's column, made above, counts now
}

}  // namespace
}  // namespace layouttest

namespace layouttest {
namespace {

TEST(SystemStaves, WalksAndTheConductorsPlace) {
    LayoutFixture fx(2, 4);
    fx.Part()->AddStaffDescription(nullptr, fx.Conductor(), Placement::Before, nullptr);
    fx.Engrave(0, 4);
    fx.LayOut();
    CSystem* s = fx.Page(0)->GetTopSystem();
    const std::vector<CStaff*> staves = s->GetStaves();
    ASSERT_EQ(staves.size(), 3u);
    ASSERT_TRUE(staves[0]->IsConductorStaff());

    LONG position = -1;
    std::vector<CStaff*> walked{s->GetFirstStaff(position)};
    while (position != 0) walked.push_back(s->GetNextStaff(position));
    EXPECT_EQ(walked, staves);
    EXPECT_THROW(s->GetNextStaff(position), KE::COndrelException);
    EXPECT_EQ(s->GetTopStaff(), staves[0]);
    EXPECT_EQ(s->GetFirstTrackStaff(true), staves[0]);
    EXPECT_EQ(s->GetFirstTrackStaff(false), staves[1]);
    EXPECT_EQ(s->GetFirstNonConductorStaff(), staves[1]);

    // Hidden staves have no place among the shown ones.
    staves[1]->SetFlags(kOndrelNotWalked, kFlagsSet);
    LONG index = -1, count = -1;
    EXPECT_FALSE(s->GetVisibleStaffIndex(staves[1], index, count));
    ASSERT_TRUE(s->GetVisibleStaffIndex(staves[2], index, count));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 2);
    staves[1]->SetFlags(kOndrelNotWalked, kFlagsClear);

    // A conductor staff below the others is a fault of the layout.
    s->RemoveStaff(staves[0]);
    s->AddStaff(staves[0]);
    EXPECT_THROW(s->GetFirstTrackStaff(false), KE::COndrelException);
    s->RemoveStaff(staves[0]);
    s->AddStaff(staves[0], staves[1]);

    // Places and neighbours follow a staff taken out of the middle and put back.
    s->RemoveStaff(staves[1]);
    EXPECT_EQ(s->GetStaffIndex(staves[1]), -1);
    EXPECT_EQ(s->GetStaffIndex(staves[2]), 1);
    EXPECT_EQ(s->GetStaffAfter(staves[0]), staves[2]);
    EXPECT_EQ(s->GetStaffBefore(staves[2]), staves[0]);
    s->AddStaff(staves[1], staves[2]);
    for (size_t i = 0; i < staves.size(); ++i) EXPECT_EQ(s->GetStaffIndex(staves[i]), LONG(i));
    EXPECT_EQ(s->GetStaffAfter(staves[1]), staves[2]);
    EXPECT_EQ(s->GetStaffAfter(staves[2]), nullptr);
    EXPECT_EQ(s->GetStaffBefore(staves[0]), nullptr);
}

}  // namespace
}  // namespace layouttest
