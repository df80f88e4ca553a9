/*
 * Answers questions about a track's engraved ornaments by walking the ornament lists of its
 * measure slices; no index is kept, so each answer reflects the lists as they stand. Lookups at
 * one location go through FindOrnamentCovering and the Covers test, while range lookups, removal
 * and the pitch range share OrnamentsOf and the Overlaps test. An ornament's end lies outside it
 * unless the ornament reports its end as inclusive. Range scans run one measure past the range,
 * because an ornament listed there can reach back over the barline.
 */
#include "scrivel/engrave/TrackOrnaments.h"

#include <algorithm>
#include <vector>

#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

bool Covers(const CEngraveOrnament& o, const CLocation& at) {
    const CLocation start = o.GetStartLocation();
    const CLocation end = o.GetEndLocation();
    return start <= at && (at < end || (o.IsEndInclusive() && at == end));
}

bool Matches(const CEngraveOrnament& o, const CRuntimeClass* cls) { return !cls || o.GetRuntimeClass() == cls; }

// `to` is exclusive unless includeTo is set, and `from` may touch the end only of an ornament
// whose end is inclusive. For an ornament from 240 to 480, the range 0 to 240 overlaps only with
// includeTo, and the range 480 to 600 only with an inclusive end.
bool Overlaps(const CEngraveOrnament& o, const CLocation& from, const CLocation& to, bool includeTo) {
    const CLocation start = o.GetStartLocation();
    const CLocation end = o.GetEndLocation();
    const bool afterStart = to > start || (includeTo && to == start);
    const bool beforeEnd = from < end || (o.IsEndInclusive() && from == end);
    return afterStart && beforeEnd;
}

// Every ornament of the measures from `first` to `last`, in measure, slice and list order.
std::vector<CEngraveOrnament*> OrnamentsOf(const CTrack& track, int first, int last) {
    std::vector<CEngraveOrnament*> out;
    // Callers pass the measure after their range, which may not exist; a range wholly past the
    // track gives an empty list.
    last = std::min(last, track.GetMeasureCount() - 1);
    // Measures of nothing kept as their state hold no ornaments.
    for (int i = std::max(first, 0); i <= last; ++i) {
        CTrackMeasure* measure = track.GetHeldMeasure(i);
        for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament())
                if (auto* ornament = dynamic_cast<CEngraveOrnament*>(o)) out.push_back(ornament);
    }
    return out;
}

}  // namespace

CEngraveOrnament* FindOrnamentCovering(const CTrackMeasure& measure, const CSlice& at, bool startMustMatch,
                                       const CRuntimeClass* cls) {
    const CLocation here(measure.GetIndex(), at);
    for (CTrackMeasureSlice* s = measure.GetFirstSlice(); s; s = s->GetNext())
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
            auto* ornament = dynamic_cast<CEngraveOrnament*>(o);
            if (!ornament || !Matches(*ornament, cls)) continue;
            if (Covers(*ornament, here) && (!startMustMatch || ornament->GetStartLocation() == here)) return ornament;
        }
    // The call below passes slice zero for the next measure, so this return also keeps the
    // recursion to one measure.
    if (at.IsZero()) return nullptr;
    CTrack* track = measure.GetTrack();
    CTrackMeasure* next = track ? track->GetMeasure(measure.GetIndex() + 1, nullptr, CreateMissing::No) : nullptr;
    if (!next) return nullptr;
    CEngraveOrnament* reaching = FindOrnamentCovering(*next, g_sliceZero, false, cls);
    // The hit covers the next barline, so a start at or before `here` is enough to show that it
    // covers `here` as well.
    return reaching && reaching->GetStartLocation() <= here ? reaching : nullptr;
}

CEngraveOrnament* FindEngraveOrnamentAt(const CTrack& track, const CLocation& at, bool atMainNote,
                                        const CRuntimeClass* cls) {
    CTrack& t = const_cast<CTrack&>(track);
    CTrackMeasure* measure = t.GetMeasure(at.m_measure, nullptr, CreateMissing::No);
    if (!measure) return nullptr;
    CEngraveOrnament* o = FindOrnamentCovering(*measure, at.m_slice, false, cls);
    // The answer here is the covering ornament or the one listed right after it, whichever has its
    // main note exactly at `at`. The neighbouring measures searched further down are not tried in
    // this mode.
    if (atMainNote) {
        CLocation main;
        if (o && o->GetMainNoteLocation(main) && main == at) return o;
        auto* next = o ? dynamic_cast<CEngraveOrnament*>(o->GetNextOrnament()) : nullptr;
        if (next && next->GetMainNoteLocation(main) && main == at) return next;
        return nullptr;
    }
    if (o) return o;
    // An ornament listed in the previous measure may run over the barline. The lookup asks about
    // the end of that measure, which is not the same location as `at`, so Covers tests the hit
    // again.
    if (at.m_slice.IsZero() && at.m_measure > 0) {
        if (CTrackMeasure* prev = t.GetMeasure(at.m_measure - 1, nullptr, CreateMissing::No)) {
            CEngraveOrnament* found = FindOrnamentCovering(*prev, prev->GetLength(), false, cls);
            if (found && Covers(*found, at)) return found;
        }
    }
    // For slice zero, FindOrnamentCovering returned before its own look at the next measure, so
    // that look is made here.
    if (CTrackMeasure* next = t.GetMeasure(at.m_measure + 1, nullptr, CreateMissing::No)) {
        CEngraveOrnament* found = FindOrnamentCovering(*next, g_sliceZero, false, cls);
        if (found && Covers(*found, at)) return found;
    }
    return nullptr;
}

CEngraveOrnament* FindEngraveOrnamentInRange(const CTrack& track, const CLocation& from, const CLocation& to,
                                             bool includeTo, const CRuntimeClass* cls) {
    for (CEngraveOrnament* o : OrnamentsOf(track, from.m_measure, to.m_measure + 1))
        if (Matches(*o, cls) && Overlaps(*o, from, to, includeTo)) return o;
    return nullptr;
}

// With `from` and `to` equal, includeTo is what lets an ornament starting at `at` pass Overlaps,
// since `to > start` fails for it.
CEngraveOrnament* FindEngraveOrnamentStartingAt(const CTrack& track, const CLocation& at, const CRuntimeClass* cls) {
    CEngraveOrnament* o = FindEngraveOrnamentInRange(track, at, at, true, cls);
    return o && o->GetStartLocation() == at ? o : nullptr;
}

CEngraveOrnament* FindEngraveOrnamentEndingAt(const CTrack& track, const CLocation& at, const CRuntimeClass* cls) {
    if (at.m_measure == 0 && !(at.m_slice > g_sliceZero)) return nullptr;
    CConductor* conductor = track.GetConductor();
    if (!conductor) return nullptr;
    // The search begins one tick early because an ornament with an exclusive end at `at` would
    // otherwise fail `from < end`. For an end at tick 480 the range is 479 to 480, and 479 < 480
    // holds.
    const CLocation before = conductor->GetLocationOfTick(conductor->GetTickOfLocation(at) - 1);
    CEngraveOrnament* o = FindEngraveOrnamentInRange(track, before, at, true, cls);
    return o && o->GetEndLocation() == at ? o : nullptr;
}

void RemoveEngraveOrnamentsInRange(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to,
                                   const SRemoveOrnamentsOptions& options) {
    // A removal may take other ornaments with it (its continuation pieces),
    // and without undo they are freed: the list is taken again after each one.
    std::vector<CEngraveOrnament*> kept;
    // Each turn settles one ornament: it is removed, or put in `kept` so that later turns pass
    // over it. The loop ends once the scan finds only kept ones, which relies on a removal taking
    // the ornament out of its slice's list.
    for (;;) {
        CEngraveOrnament* next = nullptr;
        for (CEngraveOrnament* o : OrnamentsOf(track, from.m_measure, to.m_measure + 1))
            if (std::find(kept.begin(), kept.end(), o) == kept.end()) {
                next = o;
                break;
            }
        if (!next) break;
        // Emptiness is tried before the overlap test, so an empty ornament goes from any scanned
        // measure, the one after `to` included.
        if (next->RemoveIfEmpty(undo, options.restore)) continue;
        if (!options.emptyOnly && Overlaps(*next, from, to, false))
            next->Remove(undo, options.restore, true, options.deleteMainNote);
        else
            kept.push_back(next);
    }
    if (options.emptyOnly) return;
    // Grace-note groups are ornaments too; their notes stay as they are.
    std::vector<CEngraveGraceNoteGroup*> groups;
    const int last = std::min(to.m_measure + 1, track.GetMeasureCount() - 1);
    // Groups are collected first and deleted afterwards, so that no deletion changes a list while
    // it is being walked. A group ending exactly at `from` counts; one starting exactly at `to`
    // does not.
    for (int i = std::max(from.m_measure, 0); i <= last; ++i) {
        CTrackMeasure* measure = track.GetHeldMeasure(i);
        for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament())
                if (auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(o);
                    group && to > group->GetStartLocation() && !(from > group->GetEndLocation()))
                    groups.push_back(group);
    }
    for (CEngraveGraceNoteGroup* group : groups) group->Delete(undo, 1);
}

bool GetOrnamentPitchRange(const CTrack& track, const CLocation& from, const CLocation& to, int& lowest, int& highest) {
    // The limits start crossed so that the first counted note sets both: after pitch 62 they are
    // 62 and 62, after a further 67 they are 62 and 67.
    lowest = 127;
    highest = 0;
    bool any = false;
    for (CEngraveOrnament* o : OrnamentsOf(track, from.m_measure, to.m_measure + 1)) {
        if (!Overlaps(*o, from, to, false)) continue;
        // Set by the overlap, not by a note: if no overlapping ornament has a counted note, the
        // result is true with 127 and 0 left in place.
        any = true;
        for (CTrackMeasureSlice* s : o->SlicesOfRange(false))
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                if (n->GetVoice() == kVoiceLower) continue;
                lowest = std::min(lowest, int(n->GetPitch()));
                highest = std::max(highest, int(n->GetPitch()));
            }
    }
    return any;
}

}  // namespace KE
