// Vertical measures: searching their time columns from a position, within a
// measure and on into its neighbours, and the conductor values written
// through them.
#include <gtest/gtest.h>

#include <optional>

#include "LayoutFixture.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"

namespace layouttest {
namespace {

// The two sentinel columns of a measure. They sort before tick 0 and after the last tick, so
// searches meet them at the measure's edges, and realOnly passes over them.
const CSlice kLeadingSpace(kSliceBeforeStart, kOrderLeadingSpace);
const CSlice kEndBarline(kSliceAfterEnd, kOrderEndBarline);

// A search result by value, so a table row can name the expected column before any score or slice
// exists.
struct Found {
    LONG measure;
    CSlice position;
};

// A null slice, meaning nothing was found, becomes nullopt, so a miss can be compared with the
// expected value without touching the pointer.
std::optional<Found> Where(const CVerticalSlice* slice) {
    if (!slice) return std::nullopt;
    return Found{slice->GetVerticalMeasure()->GetMeasureIndex(), slice->GetPosition()};
}

// Two measures of four quarters; columns: leading space, 0, 480, 960, 1440, end barline.
TEST(VerticalMeasure, FindsSlicesFromAPosition) {
    // One search per row. The start position need not be a column: tick 500 lies between the
    // columns at 480 and 960.
    struct Case {
        const char* name;
        LONG measure;
        CSlice from;
        bool forward;
        CSliceSearch search;
        std::optional<Found> expected;
    };
    // Takes its flags in the order across, realOnly, includeEqual and leaves the filter unset, so
    // a column's objects play no part in these cases.
    auto search = [](bool across, bool realOnly, bool includeEqual) {
        CSliceSearch s;
        s.across = across, s.realOnly = realOnly, s.includeEqual = includeEqual;
        return s;
    };
    // The flags work together. From 480 the next column is 960, or 480 itself when equal counts.
    // From 1440 the plain search stops at the end barline; realOnly finds nothing more in the
    // measure; with across added it passes the end barline and the next leading space and lands on
    // tick 0 of measure 1. At either end of the song the search gives nothing.
    const Case cases[] = {
        {"after a column", 0, CSlice::FromTicks(480), true, search(false, false, false),
         Found{0, CSlice::FromTicks(960)}},
        {"the column itself when equal counts", 0, CSlice::FromTicks(480), true, search(false, false, true),
         Found{0, CSlice::FromTicks(480)}},
        {"between columns", 0, CSlice::FromTicks(500), true, search(false, false, true),
         Found{0, CSlice::FromTicks(960)}},
        {"the end barline is no real column", 0, CSlice::FromTicks(1440), true, search(false, true, false),
         std::nullopt},
        {"the end barline", 0, CSlice::FromTicks(1440), true, search(false, false, false), Found{0, kEndBarline}},
        {"on into the next measure", 0, CSlice::FromTicks(1440), true, search(true, true, false),
         Found{1, CSlice::FromTicks(0)}},
        {"the next measure's leading space", 0, kEndBarline, true, search(true, false, false), Found{1, kLeadingSpace}},
        {"back to the leading space", 0, CSlice::FromTicks(0), false, search(false, false, false),
         Found{0, kLeadingSpace}},
        {"back between columns", 0, CSlice::FromTicks(500), false, search(false, true, true),
         Found{0, CSlice::FromTicks(480)}},
        {"back, real only, stays in the measure", 1, CSlice::FromTicks(0), false, search(false, true, false),
         std::nullopt},
        {"back into the previous measure", 1, CSlice::FromTicks(0), false, search(true, true, false),
         Found{0, CSlice::FromTicks(1440)}},
        {"back from the first measure", 0, CSlice::FromTicks(0), false, search(true, true, false), std::nullopt},
        {"on from the last measure", 1, CSlice::FromTicks(1440), true, search(true, true, false), std::nullopt},
    };
    LayoutFixture fx(1, 2);
    CSystem* system = fx.Engrave(0, 2);
    for (const Case& c : cases) {
        // The system starts at measure 0, so the index within the system equals the measure index
        // that Where reports.
        const CVerticalMeasure* vm = system->GetVerticalMeasure(c.measure);
        const CVerticalSlice* found = c.forward ? vm->FindSliceFrom(c.from, c.search)
                                                : vm->FindSliceBackFrom(c.from, c.search);
        const std::optional<Found> got = Where(found);
        // Both must agree on hit or miss before either is dereferenced. A miss that was expected
        // ends the case at the next line.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->measure, c.expected->measure) << c.name;
        EXPECT_EQ(got->position, c.expected->position) << c.name;
    }
}

// A filter makes the search skip columns that hold no matching object, even across the barline.
// The only match is at tick 960 of measure 1, so a search from tick 0 of measure 0 must pass every
// column between.
TEST(VerticalMeasure, SearchesOnlyColumnsWithMatchingObjects) {
    LayoutFixture fx(2, 2);
    // A text cell on the second staff in the second measure only.
    CSystem* system = fx.Engrave(0, 2, [](LONG measure, int staff) {
        std::vector<Chord> chords = Quarters();
        if (measure == 1 && staff == 1) chords.push_back({960, 60, 14});
        return chords;
    });
    CSliceSearch search;
    // Without across the search would end in measure 0, which has no matching cell.
    search.across = true;
    search.filter = CSliceObjectFilter{};
    search.filter->otherCells = true;
    const CVerticalMeasure* first = system->GetVerticalMeasure(0);

    std::optional<Found> found = Where(first->FindSliceFrom(CSlice::FromTicks(0), search));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->measure, 1);
    EXPECT_EQ(found->position, CSlice::FromTicks(960));

    // The track narrows the filter to one staff's cells: the second staff still matches, the first
    // does not.
    search.filter->track = fx.m_tracks[1];
    EXPECT_TRUE(Where(first->FindSliceFrom(CSlice::FromTicks(0), search)));
    // The first staff has no such cell, and the staff row's cells are no "other" cells.
    search.filter->track = fx.m_tracks[0];
    EXPECT_FALSE(Where(first->FindSliceFrom(CSlice::FromTicks(0), search)));
    // A fresh filter drops both the track and otherCells. It then matches no column here, which
    // differs from having no filter at all, where every column counts.
    search.filter = CSliceObjectFilter{};
    EXPECT_FALSE(Where(first->FindSliceFrom(CSlice::FromTicks(0), search)));
}

// A system break between two measures: the search goes on into the next system.
TEST(VerticalMeasure, SearchesAcrossSystems) {
    LayoutFixture fx(1, 12);
    fx.Engrave(0, 12);
    fx.LayOut();
    const auto systems = fx.SystemRanges();
    // The test needs a system break to cross, so it stops here if all twelve measures fit on one
    // system.
    ASSERT_GT(systems.size(), 1u);
    // The range's second value is the last measure itself, not one past it, so last + 1 opens the
    // next system.
    const LONG last = systems[0].second;
    auto* system = dynamic_cast<CSystem*>(fx.m_score->FindSystemOfMeasure(last));
    ASSERT_NE(system, nullptr);
    CSliceSearch search;
    search.across = true;
    // Skips the end barline and the next system's leading space, so the neighbouring hits are the
    // notes at 1440 and 0.
    search.realOnly = true;

    const CVerticalSlice* next = system->GetVerticalMeasure(last)->FindSliceFrom(CSlice::FromTicks(1440), search);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetVerticalMeasure()->GetMeasureIndex(), last + 1);
    EXPECT_NE(next->GetVerticalMeasure()->GetSystem(), system);
    EXPECT_EQ(next->GetPosition(), CSlice::FromTicks(0));

    // The way back must reach the very measure and column the forward search left from.
    const CVerticalSlice* back = next->GetVerticalMeasure()->FindSliceBackFrom(CSlice::FromTicks(0), search);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVerticalMeasure(), system->GetVerticalMeasure(last));
    EXPECT_EQ(back->GetPosition(), CSlice::FromTicks(1440));
}

TEST(VerticalMeasure, SlicePositionIsTheColumnsX) {
    LayoutFixture fx(1, 2);
    CSystem* system = fx.Engrave(0, 2);
    CVerticalMeasure* vm = system->GetVerticalMeasure(0);
    CVerticalSlice* slice = vm->GetVerticalSlice(CSlice::FromTicks(960), false);
    ASSERT_NE(slice, nullptr);
    // An arbitrary value set by hand, so the answer can come only from the slice and not from the
    // layout.
    slice->SetX(321);
    EXPECT_EQ(vm->GetSlicePosition(*slice), 321);
    // A column of another measure is not this measure's.
    CVerticalSlice* other = system->GetVerticalMeasure(1)->GetVerticalSlice(CSlice::FromTicks(960), false);
    // The slice has the same ticks as the one above, so it is ownership, not position, that
    // decides: a foreign slice throws and gives no x.
    EXPECT_THROW(vm->GetSlicePosition(*other), COndrelException);
}

// This program registers no symbols: chord cells are neither found nor made.
TEST(VerticalMeasure, SlicesMakeNoChordsWithoutTheSymbols) {
    LayoutFixture fx(1, 1);
    CSystem* system = fx.Engrave(0, 1);
    CVerticalSlice* slice = system->GetVerticalMeasure(0)->GetVerticalSlice(CSlice::FromTicks(0), false);
    CMeasure& measure = *system->GetFirstStaff()->GetMeasure(0);
    // With false as last argument a missing chord is simply null. With true, as in the two calls
    // below, the cell would have to be made, and that throws.
    EXPECT_EQ(slice->FindOrCreateChord(measure, 0, false), nullptr);
    EXPECT_THROW(slice->FindOrCreateChordCell(measure, true), COndrelException);
    EXPECT_THROW(slice->FindOrCreateRest(measure, 0, true), COndrelException);
}

// The empty chord list leaves no note columns to take an x from, so the position follows from the
// ticks and the measure's width.
TEST(VerticalMeasure, WithoutColumnsPositionsInterpolateOverTheMeasure) {
    LayoutFixture fx(1, 1);
    CSystem* system = fx.Engrave(0, 1, [](LONG, int) { return std::vector<Chord>{}; });
    CVerticalMeasure* vm = system->GetVerticalMeasure(0);
    vm->SetLeftRight(100, 500);
    // The result counts from the measure's left edge: 960 of 1920 ticks is half of the width 500 -
    // 100, so 200 and not 300. Tick 0 gives 0 for the same reason.
    EXPECT_EQ(vm->GetXOfPosition(CSlice::FromTicks(960)), 200);
    EXPECT_EQ(vm->GetXOfPosition(CSlice::FromTicks(0)), 0);
    // Asking for an existing column gives it back.
    CVerticalSlice* end = vm->GetVerticalSlice(kEndBarline, false);
    // Passing true must not add a second column at a position that has one; the same pointer comes
    // back.
    EXPECT_EQ(vm->GetVerticalSlice(kEndBarline, true), end);
}

// The vertical measure holds no copy of these values that the test could read: each is written
// through it and then checked on the conductor measure of the same index.
TEST(VerticalMeasure, WritesEndingAndBreaksOfItsConductorMeasure) {
    LayoutFixture fx(1, 3);
    CSystem* system = fx.Engrave(0, 3);
    CVerticalMeasure* vm = system->GetVerticalMeasure(1);
    CConductorMeasure* cm = fx.Conductor()->GetMeasureAt(1);
    CTrackMeasure* trackMeasure = fx.m_tracks[0]->GetMeasureArray()->CTrackMeasureArray::GetAt(1);
    // Cleared first, so that the dirty flag checked below can come only from SetRepeatValues.
    trackMeasure->SetDirtyFlag(false);

    // Mask 0b101 sets bits 0 and 2, so endings need not be adjacent. The zeros passed later clear
    // the mask and the open ending again.
    vm->SetRepeatValues(0b101, 2, true);
    EXPECT_EQ(cm->GetEndingMask(), 0b101);
    EXPECT_EQ(cm->GetEndingLength(), 2);
    EXPECT_TRUE(cm->IsOpenEnding());
    EXPECT_TRUE(trackMeasure->IsDirty());
    vm->SetRepeatValues(0, 0, false);
    EXPECT_EQ(cm->GetEndingMask(), 0);
    EXPECT_FALSE(cm->IsOpenEnding());

    // Page break first, system break second. Each call sets both, so the second call also takes
    // the page break away. The breaks are read back for one part.
    vm->SetLayoutItems(true, false);
    EXPECT_TRUE(cm->HasPageBreak(fx.Part()));
    EXPECT_FALSE(cm->HasSystemBreak(fx.Part()));
    vm->SetLayoutItems(false, true);
    EXPECT_FALSE(cm->HasPageBreak(fx.Part()));
    EXPECT_TRUE(cm->HasSystemBreak(fx.Part()));
    // Only this measure's.
    EXPECT_FALSE(fx.Conductor()->GetMeasureAt(0)->HasSystemBreak(fx.Part()));
}

// Records form a linked list on the conductor measure, sorted by position, with at most one for
// each position.
TEST(VerticalMeasure, AddsOneAdjustmentRecordPerPosition) {
    LayoutFixture fx(1, 2);
    CSystem* system = fx.Engrave(0, 2);
    CVerticalMeasure* vm = system->GetVerticalMeasure(1);
    CConductorMeasure* cm = fx.Conductor()->GetMeasureAt(1);
    // Resets the state, so that kLayoutChanged below is the work of AddAdjustmentRecord.
    cm->ClearLayoutState();

    CEngraveAdjustmentBarline* record = vm->AddAdjustmentRecord(CSlice::FromTicks(480), 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(cm->GetFirstAdjustmentBarline(), record);
    EXPECT_EQ(record->GetPosition(), CSlice::FromTicks(480));
    EXPECT_EQ(cm->GetLayoutState(), kLayoutChanged);
    // The last argument differs from the first call, yet the position is taken, so null comes back
    // and no second record is made.
    EXPECT_EQ(vm->AddAdjustmentRecord(CSlice::FromTicks(480), 1, 1), nullptr);
    // Another position gets its own, in order.
    CEngraveAdjustmentBarline* earlier = vm->AddAdjustmentRecord(CSlice::FromTicks(240), 1, 0);
    ASSERT_NE(earlier, nullptr);
    // Tick 240 was added after 480 but sorts before it, so it becomes the head of the list and
    // links to the older record.
    EXPECT_EQ(cm->GetFirstAdjustmentBarline(), earlier);
    EXPECT_EQ(earlier->GetNext(), record);
    EXPECT_EQ(fx.Conductor()->GetMeasureAt(0)->GetFirstAdjustmentBarline(), nullptr);
}

}  // namespace
}  // namespace layouttest
