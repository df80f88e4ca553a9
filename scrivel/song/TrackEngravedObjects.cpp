// What region edits do with a track's engraved ornaments and spanning
// objects: copy them with the region, make the ornaments' played notes again,
// and let the spanning objects follow inserted, removed and cleared time.
#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSpanningObject.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

namespace {

constexpr int kErrOrnamentNotTied = 13282;
// Ornament kinds that make no played notes of their own.
constexpr int kOrnamentKindNoNotesA = 12;
constexpr int kOrnamentKindNoNotesB = 13;

// Takes a snapshot of the slice's chain, so a caller may delete an ornament or have new ones made
// while it loops without following the link of an object that is gone.
std::vector<CTrackMeasureOrnament*> ornamentsOf(const CTrackMeasureSlice* slice) {
    std::vector<CTrackMeasureOrnament*> out;
    for (CTrackMeasureOrnament* o = slice->GetFirstOrnament(); o; o = o->GetNextOrnament()) out.push_back(o);
    return out;
}

std::vector<CTrackMeasureSpanningObject*> spanningOf(const CTrackMeasure* measure) {
    std::vector<CTrackMeasureSpanningObject*> out;
    for (CTrackMeasureSpanningObject* o = measure->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        out.push_back(o);
    return out;
}

}  // namespace

// The locations belong to the source and `shift` is in ticks. Positions pass through ticks because
// each conductor does its own conversion, so the same measure and slice need not mean the same
// time in both tracks.
void CTrack::CopyAttachedObjects(CUndoManager* undo, CTrack* source, const CLocation& start, const CLocation& end,
                                 LONG shift) {
    CConductor* from = source ? source->GetConductor() : nullptr;
    CConductor* to = GetConductor();
    if (!from || !to) KE_INTERNAL_ERROR();

    // Gathered first: the source may be this track.
    struct SCopy {
        CTrackMeasureOrnament* ornament;
        LONG tick;
    };
    std::vector<SCopy> copies;
    if (CTrackMeasureSlice* first = source->FindSliceAtOrAfter(start)) {
        CTrackSliceIterator it;
        it.InitAtSlice(first, 1);
        for (CTrackMeasureSlice* s = first; s; s = it.Next()) {
            const CLocation at = s->GetLocation();
            // The range is half-open: a slice exactly at `end` stays out. Stopping here relies on
            // the iterator giving slices in rising order.
            if (!(at < end)) break;
            for (CTrackMeasureOrnament* o : ornamentsOf(s)) {
                CLocation spanStart, spanEnd;
                int included = 0;
                o->GetSpan(spanStart, spanEnd, included);
                // Generated ornaments are left behind, because performing their parents in
                // RegenerateOrnamentNotes makes them anew; copying them too would double them.
                if (!(spanStart < end) || o->IsGeneratedFromOrnament()) continue;
                // An ornament whose span ends exactly at `start` does not reach into the region,
                // and is taken only when the copy moves in time.
                if (spanEnd > start || (shift != 0 && spanEnd == start))
                    copies.push_back(SCopy{o, from->GetTickOfLocation(at)});
            }
        }
    }
    for (const SCopy& c : copies)
        c.ornament->CopyIntoTrack(undo, this, to->GetLocationOfTick(c.tick + shift), end, shift);

    const CLocation destinationStart = to->GetLocationOfTick(from->GetTickOfLocation(start) + shift);
    const CLocation destinationEnd = to->GetLocationOfTick(from->GetTickOfLocation(end) + shift);
    // An end on the first tick of a measure does not touch that measure. An end at measure 5,
    // slice zero, gives 4, while an end inside measure 5 gives 5. An end at the very start of the
    // track gives -1, which the call below turns into no work.
    const int last = destinationEnd.m_slice.IsZero() ? destinationEnd.m_measure - 1 : destinationEnd.m_measure;
    RegenerateOrnamentNotes(undo, destinationStart.m_measure, last);
}

// Both bounds are inclusive and are clamped to the track. Clearing finishes for the whole range
// before any performing starts, so notes made in the second pass cannot be removed by the first.
void CTrack::RegenerateOrnamentNotes(CUndoManager* undo, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, GetMeasureCount() - 1);
    if (first > last) return;

    // What earlier performances made goes first; the performances below make it again.
    for (int i = first; i <= last; ++i) {
        CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext())
            for (CTrackMeasureOrnament* o : ornamentsOf(s))
                if (o->IsGeneratedFromOrnament()) o->Delete(undo, 1);
    }

    // Backwards, so that an ornament's notes are made after those of the ornaments later in the track.
    for (int i = last; i >= first; --i) {
        CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* s = measure->GetLastSlice(); s; s = s->GetPrev()) {
            for (CTrackMeasureOrnament* o : ornamentsOf(s)) {
                const int kind = o->GetKind();
                if (kind == kOrnamentKindNoNotesA || kind == kOrnamentKindNoNotesB) continue;
                if (o->PerformNotes(undo, this)) continue;
                // A warning already pending in the engine says more about the failure, so it is
                // thrown in preference to the general error below.
                if (HasEngineWarning()) ThrowEngineException();
                std::string where;
                // Without a conductor the place stays blank in the message, but the error is
                // raised all the same.
                if (CConductor* conductor = GetConductor())
                    conductor->FormatLocation(where, s->GetLocation(), "measure %i beat %i tick %i");
                RaiseEngineError(kErrOrnamentNotTied, "Cannot tie notes for ornament at " + where);
            }
        }
    }
}

// Takes only objects that lie wholly within the range, and here `end` is inclusive: an object
// ending exactly there is copied, one that crosses either edge is not.
void CTrack::CopyEngravedSpanningObjects(CUndoManager* undo, CTrack* source, const CLocation& start,
                                         const CLocation& end, LONG shift, LONG skipOffset) {
    if (!source) KE_INTERNAL_ERROR();
    std::vector<CTrackMeasureSpanningObject*> copied;
    const int last = std::min<int>(end.m_measure, source->GetMeasureCount() - 1);
    for (int i = std::max<int>(start.m_measure, 0); i <= last; ++i) {
        CTrackMeasure* measure = source->GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSpanningObject* o : spanningOf(measure)) {
            const CSlice at = o->GetStartSlice();
            if (CLocation(i, at) < start) continue;
            // The offset is counted from the start of the measure and tested in each measure of
            // the range. With 480, an object starting 480 ticks into its measure is left out; zero
            // turns the test off.
            if (skipOffset != 0 && at.ToTicks() == skipOffset) continue;
            CLocation objectEnd;
            if (!o->GetEndLocation(objectEnd) || objectEnd > end) continue;
            copied.push_back(o);
        }
    }
    // Copying waits until the walk is over, so that when source and destination are the same track
    // a fresh copy in a later measure is not picked up and copied again.
    for (CTrackMeasureSpanningObject* o : copied) o->CopyIntoTrack(undo, this, shift);
}

namespace {
// A count and not a flag, so that leaving an inner scope does not end the outer one. It is kept
// per thread, so a scope has no effect on edits made by other threads.
thread_local int g_noSpanningScopes = 0;
}  // namespace

CNoSpanningObjectsScope::CNoSpanningObjectsScope() { ++g_noSpanningScopes; }
CNoSpanningObjectsScope::~CNoSpanningObjectsScope() { --g_noSpanningScopes; }
bool CNoSpanningObjectsScope::Active() { return g_noSpanningScopes > 0; }

// Offers the edit to the spanning objects of the whole track, not just those from `start` on,
// since one that begins earlier may still reach into the edited time. AdjustToEdit settles what
// happens to each.
void CTrack::ShiftEngravedObjects(CUndoManager* undo, const CLocation& start, const CLocation& end, LONG shift) {
    if (CNoSpanningObjectsScope::Active()) return;
    // Gathered first: an object that moves to a later measure must not be met twice.
    std::vector<CTrackMeasureSpanningObject*> all;
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CTrackMeasure* measure = GetMeasure(i, nullptr, CreateMissing::No))
            for (CTrackMeasureSpanningObject* o : spanningOf(measure)) all.push_back(o);
    for (CTrackMeasureSpanningObject* o : all) o->AdjustToEdit(undo, start, end, shift);
}

}  // namespace KE
