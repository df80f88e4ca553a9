// Horizontal spacing of measures (standard spaces, shapes of the objects in
// the columns) and the justification of systems.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/MeasureWidth.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemJustification.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"

namespace layouttest {
namespace {

// The ideal widths of a measure's real columns.
std::vector<LONG> IdealWidths(CVerticalMeasure& vm) {
    // Skips the slices that are no real position, such as the leading space and the end barline,
    // so the result lines up with the expected list of each case.
    std::vector<LONG> out;
    for (CVerticalSlice* s : vm.GetSlices())
        if (s->IsRealPosition()) out.push_back(s->GetIdealWidth());
    return out;
}

struct SpacingCase {
    const char* name;
    CMeterDef meter;
    // The outer index is the staff, and each chord gives its tick and its cell's width, with an
    // optional third value for the row. {{{0, 10}, {480, 10}}, {{0, 10}}} is two quarters over one
    // half.
    std::vector<std::vector<Chord>> staves;
    LONG percent;
    CMinimumSpace minimum;
    // One entry for each real column from left to right, not for each chord: the half under two
    // quarters shares the column at tick 0, so two entries remain. Fractions are cut off, as 150 %
    // of 201 is 301.5 and gives 301.
    std::vector<LONG> ideal;
};

TEST(Spacing, StandardSpacesOfDurations) {
    const SpacingCase cases[] = {
        {"a quarter alone", CMeterDef(1, 4), {{{0, 10}}}, 100, {}, {201}},
        {"a half", CMeterDef(2, 4), {{{0, 10}}}, 100, {}, {273}},
        {"a whole note, above 1440 ticks", CMeterDef(4, 4), {{{0, 10}}}, 100, {}, {417}},
        {"quarters at 150 %", CMeterDef(2, 4), {{{0, 10}, {480, 10}}}, 150, {}, {301, 301}},
        {"a half under two quarters", CMeterDef(2, 4), {{{0, 10}, {480, 10}}, {{0, 10}}}, 100, {}, {201, 201}},
        {"an eighth and a dotted quarter", CMeterDef(2, 4), {{{0, 10}, {240, 10}}}, 100, {}, {144, 244}},
        {"one unit per tick in window view", CMeterDef(4, 4), {{{0, 10}}}, 100, {1, 1}, {1920}},
        // A second staff-row cell in a note's column (a fingering) lasts as long as the note.
        {"two cells of the row in one column", CMeterDef(2, 4), {{{0, 10}, {480, 10}, {480, 10}}}, 100, {}, {201, 201}},
    };
    for (const SpacingCase& c : cases) {
        LayoutFixture fx(static_cast<int>(c.staves.size()), 1, c.meter);
        // The callback is asked for each staff's chords; the measure number does not matter, as
        // every case has a single measure.
        CSystem* system = fx.Engrave(0, 1, [&](LONG, int staff) { return c.staves[static_cast<size_t>(staff)]; });
        FakeLayoutDC dc;
        CMeasureSpacing spacing;
        spacing.dc = &dc;
        spacing.percent = c.percent;
        spacing.minimum = c.minimum;
        CVerticalMeasure* vm = system->GetVerticalMeasure(0);
        // Fills in the widths of the slices, so it has to run before they are read.
        vm->ComputeWidth(spacing);
        EXPECT_EQ(IdealWidths(*vm), c.ideal) << c.name;
    }
}

TEST(Spacing, GraceColumnsAndSentinelsTakeTheirOwnSpace) {
    LayoutFixture fx(1, 1);
    CSystem* system = fx.Engrave(0, 1, [](LONG, int) { return std::vector<Chord>{{0, 10}}; });
    CVerticalMeasure* vm = system->GetVerticalMeasure(0);
    // A grace note just before the downbeat.
    CVerticalSlice* grace = vm->GetVerticalSlice(CSlice(0, kSliceDenominator, -60), true);
    // The cell must stand in its column before the widths are computed, since the 96 units
    // expected below are the space of a column that holds a grace note.
    new FixtureCell(grace, system->GetFirstStaff()->GetMeasure(0), kStaffRowKind, CRect(0, -20, 10, 20), true);
    FakeLayoutDC dc;
    CMeasureSpacing spacing;
    spacing.dc = &dc;
    vm->ComputeWidth(spacing);
    EXPECT_EQ(grace->GetIdealWidth(), 96);
    EXPECT_EQ(vm->GetSlices().front()->GetIdealWidth(), 28);  // the leading space
    EXPECT_EQ(vm->GetSlices().back()->GetIdealWidth(), 0);    // the end barline
}

// Ideal width and actual width part company here: the ideal follows the duration alone, while the
// actual width also makes room for the widest object that would run into the next column.
TEST(Spacing, WideObjectsPushTheNextColumn) {
    LayoutFixture fx(2, 1, CMeterDef(2, 4));
    // A wide cell on the second staff; a narrow one on the first.
    CSystem* system = fx.Engrave(0, 1, [](LONG, int staff) {
        return staff == 0 ? std::vector<Chord>{{0, 10}, {480, 10}} : std::vector<Chord>{{0, 400}, {480, 10}};
    });
    FakeLayoutDC dc;
    CMeasureSpacing spacing;
    spacing.dc = &dc;
    CVerticalMeasure* vm = system->GetVerticalMeasure(0);
    vm->ComputeWidth(spacing);
    CVerticalSlice* first = vm->GetVerticalSlice(CSlice::FromTicks(0), false);
    EXPECT_EQ(first->GetIdealWidth(), 201);
    // The quarter's 201 units cannot hold the 400 wide cell, so the column takes 400 plus the
    // context's gap, although the first staff's cell is only 10 wide.
    EXPECT_EQ(first->GetWidth(), 400 + dc.m_gap);

    // Cells of other rows do not collide with the staff row.
    LayoutFixture rows(1, 1, CMeterDef(2, 4));
    // The 400 wide cell is in row 14, and the next column holds a staff-row cell only, so nothing
    // stands in its way and the quarter keeps its 201.
    system = rows.Engrave(0, 1, [](LONG, int) { return std::vector<Chord>{{0, 10}, {0, 400, 14}, {480, 10}}; });
    vm = system->GetVerticalMeasure(0);
    vm->ComputeWidth(spacing);
    EXPECT_EQ(vm->GetVerticalSlice(CSlice::FromTicks(0), false)->GetWidth(), 201);
}

TEST(Spacing, ExtraSpaceOfTheConductor) {
    LayoutFixture fx(1, 1, CMeterDef(2, 4));
    CSystem* system = fx.Engrave(0, 1, [](LONG, int) { return std::vector<Chord>{{0, 10}, {480, 10}}; });
    // The space is stored in the song's conductor, not in the layout, and reaches the computation
    // only through spacing.conductorMeasure.
    fx.Conductor()->GetMeasureAt(0)->AddHorzSpace(nullptr, 100, CSlice::FromTicks(0), CSlice::FromTicks(480));
    FakeLayoutDC dc;
    CMeasureSpacing spacing;
    spacing.dc = &dc;
    spacing.conductorMeasure = fx.Conductor()->GetMeasureAt(0);
    CVerticalMeasure* vm = system->GetVerticalMeasure(0);
    vm->ComputeWidth(spacing);
    CVerticalSlice* first = vm->GetVerticalSlice(CSlice::FromTicks(0), false);
    // The 100 units are kept apart from the ideal width, which stays that of a plain quarter.
    EXPECT_EQ(first->GetExtraSpace(), 100);
    EXPECT_EQ(first->GetIdealWidth(), 201);
}

class Justification : public ::testing::Test {
protected:
    // A system of `count` measures of four quarters, widths computed.
    CSystem* Build(LONG count) {
        // The fixture's song has four measures, so count may be at most 4. The system starts at
        // measure 0, which lets the loop use song measure numbers as they are.
        CSystem* system = m_fx.Engrave(0, count);
        CMeasureSpacing spacing;
        spacing.dc = &m_dc;
        for (LONG m = 0; m < count; ++m) system->GetVerticalMeasure(m)->ComputeWidth(spacing);
        return system;
    }
    // The total width before justification, so tests take it before calling Justify. It goes by
    // position in the system, not by measure number, and therefore also works for a system that
    // starts at measure 2.
    LONG Natural(CSystem* system) {
        LONG sum = 0;
        for (LONG m = 0; m < system->GetMeasureCount(); ++m) sum += system->GetVerticalMeasureAt(m)->GetWidth();
        return sum;
    }
    LayoutFixture m_fx{1, 4};
    FakeLayoutDC m_dc;
};

TEST_F(Justification, SpreadsFreeSpaceToTheRightEdge) {
    CSystem* system = Build(3);
    LONG natural = Natural(system);
    LONG available = natural + 300;
    // The last argument tells whether this is the song's last system; with false, the whole 300
    // units are handed out.
    system->Justify(&m_dc, available, false);
    EXPECT_EQ(system->GetJustificationSpace(), 300);
    CVerticalMeasure* last = system->GetVerticalMeasure(2);
    EXPECT_EQ(last->GetRightX(), available);
    EXPECT_EQ(system->GetRightEnd(), available);
    // Measures follow each other; columns grow by their ideal share.
    EXPECT_EQ(system->GetVerticalMeasure(0)->GetLeftX(), 0);
    EXPECT_EQ(system->GetVerticalMeasure(1)->GetLeftX(), system->GetVerticalMeasure(0)->GetRightX());
    CVerticalSlice* quarter = system->GetVerticalMeasure(0)->GetVerticalSlice(CSlice::FromTicks(480), false);
    EXPECT_GT(quarter->GetWidth(), 201);
    // The end barline column stands at its measure's right edge.
    CVerticalSlice* barline = last->GetVerticalSlice(CSlice(kSliceAfterEnd, 90), false);
    // A slice's x counts from the left of its measure, so the measure's own left is taken off the
    // line's right edge.
    EXPECT_EQ(barline->GetX(), available - last->GetLeftX());
}

TEST_F(Justification, TheSongsLastSystemStaysRaggedWhenShort) {
    CSystem* system = Build(2);
    LONG natural = Natural(system);
    // The line is only half full, so just a quarter of the natural width is added. With a natural
    // width of 800 and 1600 available, 200 units are spread and the system ends near 1000.
    LONG available = natural * 2;  // natural < 2/3 of the line
    system->Justify(&m_dc, available, true);
    EXPECT_EQ(system->GetJustificationSpace(), natural / 4);
    LONG right = system->GetVerticalMeasure(1)->GetRightX();
    // The space is checked exactly, but the edge it leads to may be off by one percent of the
    // natural width.
    EXPECT_NEAR(right, natural + natural / 4, natural / 100);
    EXPECT_EQ(system->GetRightEnd(), right);

    // A last system that is nearly full is justified like any other.
    CSystem* full = m_fx.Engrave(2, 2);
    CMeasureSpacing spacing;
    spacing.dc = &m_dc;
    // This system begins at measure 2, and GetVerticalMeasure takes the song's measure number, so
    // the loop runs over 2 and 3.
    for (LONG m = 2; m < 4; ++m) full->GetVerticalMeasure(m)->ComputeWidth(spacing);
    LONG n = Natural(full);
    // Three quarters full, above the two-thirds limit: 900 units on a line of 1200 are stretched
    // to the full 1200 even with the last-system flag set.
    full->Justify(&m_dc, n + n / 3, true);
    EXPECT_EQ(full->GetVerticalMeasure(3)->GetRightX(), n + n / 3);
}

TEST_F(Justification, AnOverfullSystemKeepsItsWidths) {
    CSystem* system = Build(3);
    LONG natural = Natural(system);
    // Copied before Justify, because the slices themselves would show only the later widths. All
    // slices of the first measure are compared, the leading space and the barline column included.
    std::vector<LONG> widths;
    for (CVerticalSlice* s : system->GetVerticalMeasure(0)->GetSlices()) widths.push_back(s->GetWidth());
    system->Justify(&m_dc, natural - 200, false);
    // The shortage is still reported as a negative space, but no column is squeezed to make up for
    // it.
    EXPECT_EQ(system->GetJustificationSpace(), -200);
    std::vector<LONG> after;
    for (CVerticalSlice* s : system->GetVerticalMeasure(0)->GetSlices()) after.push_back(s->GetWidth());
    EXPECT_EQ(after, widths);
}

}  // namespace
}  // namespace layouttest
