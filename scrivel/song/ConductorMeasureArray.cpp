/*
 * Keeps the song's measures in index order with running start ticks, and converts both ways
 * between ticks and measure-plus-slice locations. Inserting and deleting rewrite the start tick
 * and index of every later measure, so the clock functions can read stored start ticks instead of
 * adding up lengths. The lookup between ticks and measures relies on those start ticks rising with
 * the index. Past the last measure the clock runs on as if that measure repeated forever, and an
 * empty array counts in whole notes.
 */
#include "scrivel/song/ConductorMeasureArray.h"

#include <climits>
#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CConductorMeasureArray, CTrackMeasureArray, VERSIONABLE_SCHEMA | 600)

namespace {

constexpr LONG kWholeNoteTicks = 1920;

// Positions far past the song (the end-of-everything location) would not fit
// 32 bits; they saturate instead of wrapping.
LONG saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
}

}  // namespace

CConductorMeasureArray::CConductorMeasureArray() = default;

CConductorMeasureArray::CConductorMeasureArray(CUndoManager* undo, CConductor* conductor)
    : CTrackMeasureArray(undo, conductor) {}

CConductorMeasureArray::~CConductorMeasureArray() = default;

void CConductorMeasureArray::Serialize(CArchive& ar) { CTrackMeasureArray::Serialize(ar); }

const CRuntimeClass* CConductorMeasureArray::GetElementClass() const { return CConductorMeasure::GetThisClass(); }

// The cast at the end relies on the check before it: a missing track or one that is not the
// conductor raises an internal error.
CConductor* CConductorMeasureArray::GetConductor() const {
    CTrack* track = GetTrack();
    if (!track || !track->IsConductor()) KE_INTERNAL_ERROR();
    return static_cast<CConductor*>(track);
}

// An index outside the array is an internal error, but while DeleteMeasures runs, a valid index
// above m_nHighestAlive gives null. Code reached from a measure's deletion must therefore expect
// null here.
CConductorMeasure* CConductorMeasureArray::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) KE_INTERNAL_ERROR();
    if (m_bDeleting && index > m_nHighestAlive) return nullptr;
    return static_cast<CConductorMeasure*>(CTrackMeasureArray::GetAt(index));
}

LONG CConductorMeasureArray::lastLength() const {
    CConductorMeasure* last = GetLast();
    return last ? last->GetLengthTicks() : kWholeNoteTicks;
}

// ---------------------------------------------------------------------------
// Structure

void CConductorMeasureArray::Append(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping, int target) {
    // The target is a final size, not a number to add: with 5 measures and a target of 8, three
    // are added, and a target of 5 or less does nothing. Each start is read from the measure added
    // just before.
    while (GetSize() < target) {
        CConductorMeasure* last = GetLast();
        const LONG start = last ? last->GetEndTick() : 0;
        AddUndoable(undo, new CConductorMeasure(undo, GetSize(), start, meter, grouping, this));
    }
}

void CConductorMeasureArray::InsertMeasures(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping,
                                            int position, int n) {
    const int count = GetSize();
    if (position < 0 || position > count) KE_INTERNAL_ERROR();
    if (n <= 0) return;
    // Taken before the loop below moves the measure at this position. With a length of 1920,
    // inserting 2 measures at tick 3840 moves the old one to 7680 and puts the new ones at 3840
    // and 5760.
    const LONG start = position == count ? GetSongEndTick() : GetAt(position)->GetStartTick();
    const LONG length = meter.GetMeasureTicks();
    for (int i = position; i < count; ++i) {
        CConductorMeasure* m = GetAt(i);
        m->SetStartTick(undo, m->GetStartTick() + n * length);
        m->ShiftIndex(undo, n);
    }
    // Opens n empty slots, which the next loop fills. The shifting above has to come first, since
    // it addresses the later measures by their old indexes.
    InsertAtUndoable(undo, position, nullptr, n);
    for (int k = 0; k < n; ++k)
        SetAtUndoable(undo, position + k,
                      new CConductorMeasure(undo, position + k, start + k * length, meter, grouping, this));
    for (int i = position; i < GetSize(); ++i) GetAt(i)->MarkLayoutChanged(undo);
}

void CConductorMeasureArray::DeleteMeasures(CUndoManager* undo, int position, int n) {
    const int count = GetSize();
    if (position < 0 || position >= count || n <= 0) return;
    if (n > count - position) n = count - position;
    // Must run while the doomed measures still exist. They are marked along with the later ones.
    for (int i = position; i < count; ++i) GetAt(i)->MarkLayoutChanged(undo);
    const LONG start = GetAt(position)->GetStartTick();
    const LONG end = GetAt(position + n - 1)->GetEndTick();
    for (int i = position + n; i < count; ++i) {
        CConductorMeasure* m = GetAt(i);
        m->ShiftIndex(undo, -n);
        // start - end is negative: removing ticks 3840 to 7680 moves a measure from 7680 to 3840.
        m->SetStartTick(undo, m->GetStartTick() + (start - end));
    }
    m_bDeleting = 1;
    // Runs from the back so that each removal leaves the indexes of the measures still to go
    // unchanged.
    for (int i = position + n - 1; i >= position; --i) {
        // Uses the base lookup because m_nHighestAlive is not yet set for this run on the first
        // pass, and the guarded GetAt could answer null.
        auto* m = static_cast<CConductorMeasure*>(CTrackMeasureArray::GetAt(i));
        m_nHighestAlive = i - 1;
        if (m) m->Delete(RecordingManager(undo), 0);
        RemoveAtUndoable(undo, i, 1);
    }
    m_bDeleting = 0;
    m_nHighestAlive = -1;
}

// Copies only start ticks, meters, groupings and displayed meters; repeats, barlines and layout
// items are not carried over. A null source just empties the array.
void CConductorMeasureArray::CopyFrom(CUndoManager* undo, const CConductorMeasureArray* other) {
    DeleteContents(undo);
    if (!other) return;
    for (int i = 0; i < other->GetSize(); ++i) {
        const CConductorMeasure* src = other->GetAt(i);
        auto* m = new CConductorMeasure(undo, i, src->GetStartTick(), src->GetMeter(), src->GetBeatGrouping(), this);
        AddUndoable(undo, m);
        if (src->HasDisplayedMeter()) m->SetDisplayedMeter(undo, src->GetDisplayedMeter());
    }
}

// ---------------------------------------------------------------------------
// The clock

LONG CConductorMeasureArray::GetSongEndTick() const {
    CConductorMeasure* last = GetLast();
    return last ? last->GetEndTick() : 0;
}

LONG CConductorMeasureArray::GetMeasureStartTick(int index) const {
    const int count = GetSize();
    if (index >= 0 && index < count) return GetAt(index)->GetStartTick();
    // With 4 measures ending at 7680 and a last length of 1920, index 6 gives 7680 + 2 * 1920 =
    // 11520.
    return saturate(std::int64_t(GetSongEndTick()) + std::int64_t(index - count) * lastLength());
}

LONG CConductorMeasureArray::GetTickOfLocation(const CLocation& location) const {
    CSlice slice = location.m_slice;
    std::int64_t measure = location.m_measure;
    if (!slice.IsNormal()) {
        // Before-start and undefined mean the start of their measure, after-end the next one's.
        if (slice.IsAfterEnd()) ++measure;
        slice.SetZero();
    }
    const std::int64_t ticks = slice.ToTicksFast();
    // Checked only after the after-end step, so an after-end slice in measure -1 passes as the
    // start of measure 0.
    if (measure < 0) KE_INTERNAL_ERROR();
    const int count = GetSize();
    if (measure < count) return saturate(GetAt(static_cast<int>(measure))->GetStartTick() + ticks);
    return saturate(std::int64_t(GetSongEndTick()) + ticks + (measure - count) * lastLength());
}

CLocation CConductorMeasureArray::GetLocationOfTick(LONG tick) const {
    const int count = GetSize();
    LONG measure = 0;
    LONG rest = 0;
    if (count == 0) {
        measure = tick / kWholeNoteTicks;
        rest = tick % kWholeNoteTicks;
    } else if (tick < 0) {
        const LONG first = GetAt(0)->GetLengthTicks();
        measure = tick / first;
        rest = tick % first;
    } else if (tick > GetAt(count - 1)->GetStartTick()) {
        // With the last measure, index 3, starting at 5760 and 1920 long, tick 9700 is 3940 past
        // its start: two more measures and 100 ticks, so measure 5.
        CConductorMeasure* last = GetAt(count - 1);
        const LONG start = last->GetStartTick();
        const LONG length = last->GetLengthTicks();
        measure = (count - 1) + (tick - start) / length;
        rest = (tick - start) % length;
    } else {
        int lo = 0;
        int hi = count;
        // Throughout, hi is either count or a measure starting after the tick, and any lo above 0
        // starts at or before it. The start of measure 0 is never compared here, so the check
        // below covers it.
        while (lo + 1 < hi) {
            const int mid = (lo + hi) / 2;
            if (tick >= GetAt(mid)->GetStartTick())
                lo = mid;
            else
                hi = mid;
        }
        const LONG start = GetAt(lo)->GetStartTick();
        const LONG end = hi == count ? GetSongEndTick() : GetAt(hi)->GetStartTick();
        if (tick < start || tick >= end) KE_INTERNAL_ERROR();
        measure = lo;
        rest = tick - start;
    }
    return CLocation(measure, CSlice(rest, kWholeNoteTicks, 0));
}

}  // namespace KE
