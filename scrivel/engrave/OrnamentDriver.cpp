/*
 * Hangs ornaments on slices, cutting a range at barlines into one piece per measure, and turns a
 * written note into a performed ornament. The tuplet test comes first, then the pieces are made
 * through the factory for the type, each carrying the whole range but hanging at its own anchor.
 * Pieces made before a failure stay in the song, so a caller that needs all or nothing wraps the
 * call in a transaction, as the conversion does.
 */
#include "scrivel/engrave/OrnamentDriver.h"

#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngraveOrnamentFactory.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

constexpr int kErrOrnamentTuplet = 23194;
constexpr const char* kOrnamentTupletMessage = "Start and end of ornament must be in same tuplet.";
constexpr int kErrOrnamentOverlap = 18888;
constexpr const char* kOrnamentOverlapMessage = "Cannot add new ornament that overlaps an existing ornament.";

// The single- and upper-voice zones at a position of a measure.
void ZonesAt(CTrackMeasure* measure, const CSlice& at, CTrackMeasureZone*& single, CTrackMeasureZone*& upper) {
    single = measure ? measure->FindZoneAt(kVoiceSingle, at) : nullptr;
    upper = measure ? measure->FindZoneAt(kVoiceUpper, at) : nullptr;
    if (single && single->GetVoiceGroup() != kVoiceSingle) single = nullptr;
    if (upper && upper->GetVoiceGroup() != kVoiceUpper) upper = nullptr;
}

bool MakePiece(CUndoManager* undo, CTrack& track, const SOrnamentRecord& r) {
    CTrackMeasureSlice* slice = track.FindOrCreateSliceAt(r.anchor.m_measure, r.anchor.m_slice, undo,
                                                          SliceCreation::MeasureAndSlice);
    const CEngraveOrnamentFactory* factory = GetOrnamentFactoryForType(r.type);
    if (!slice || !factory) return false;
    SOrnamentSettings settings;
    settings.type = r.type;
    settings.trillApply = r.trillApply;
    settings.upper = r.upper;
    settings.lower = r.lower;
    return factory->CreateOrnament(undo, track, slice, r.start, r.end, settings) != nullptr;
}

}  // namespace

CTrackMeasureSlice* FindExistingSlice(CTrack& track, const CLocation& at) {
    CTrackMeasure* measure = track.GetMeasure(at.m_measure, nullptr, CreateMissing::No);
    return measure ? measure->FindOrCreateSlice(at.m_slice, nullptr, CreateMissing::No) : nullptr;
}

// The step is written back only at the end, so a refusal leaves the caller's value alone. A step
// of 240, a plain eighth, over a zone of tuplet kind 3 becomes 160.
bool FitStepToTupletZones(CTrack& track, LONG& step, const CLocation& from, const CLocation& to) {
    LONG level = 0, dots = 0, tuplet = 0;
    if (step <= 0 || !FactorTupletRatio(step, level, dots, tuplet)) return false;
    LONG fitted = 0;
    // The range excludes its end: from within measure 3 to the very start of measure 5, the last
    // measure looked at is 4.
    const int last = to.m_slice.IsZero() && to.m_measure > from.m_measure ? to.m_measure - 1 : to.m_measure;
    for (int i = from.m_measure; i <= last; ++i) {
        CTrackMeasure* measure = track.GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureZone* z = measure->GetFirstZone(); z; z = z->GetNext()) {
            if (z->GetVoiceGroup() != kVoiceSingle && z->GetVoiceGroup() != kVoiceUpper) continue;
            const CLocation zoneStart(i, z->GetStart());
            const CLocation zoneEnd(i, z->GetEndSlice());
            // Zones that merely touch the range, ending at its start or starting at its end, do
            // not overlap it.
            if (!(zoneStart < to) || !(from < zoneEnd)) continue;
            if (z->GetTupletNumber() == tuplet) continue;
            const LONG wanted = DurationFromLevel(level, dots, z->GetTupletNumber());
            if (fitted != 0 && fitted != wanted) return false;
            fitted = wanted;
        }
    }
    if (fitted != 0) step = fitted;
    return true;
}

bool AddEngraveOrnament(CUndoManager* undo, CTrack& track, const SOrnamentRecord& record) {
    // Places on the 15-tick grid skip the tuplet test. Otherwise both must lie in one measure,
    // since the zones compared below belong to a single measure.
    if (!record.anchor.m_slice.IsOnGridOf15() || !record.end.m_slice.IsOnGridOf15()) {
        bool refuse = record.anchor.m_measure != record.end.m_measure;
        if (!refuse) {
            CTrackMeasure* measure = track.GetMeasure(record.anchor.m_measure, nullptr, CreateMissing::No);
            CTrackMeasureZone *singleA = nullptr, *upperA = nullptr, *singleB = nullptr, *upperB = nullptr;
            ZonesAt(measure, record.anchor.m_slice, singleA, upperA);
            CLocation beforeEnd = record.end;
            // The end is exclusive, so its zone is sought one tick earlier; an ornament ending
            // exactly where its tuplet ends would otherwise be matched against whatever follows.
            if (CConductor* conductor = track.GetConductor()) conductor->OffsetLocation(beforeEnd, -1);
            ZonesAt(measure, beforeEnd.m_slice, singleB, upperB);
            // Zones are compared by identity, so two neighbouring triplets count as different
            // tuplets. The single and upper voices are judged separately.
            refuse = (singleA && singleB && singleA != singleB) || (upperA && upperB && upperA != upperB);
        }
        if (refuse) {
            SetLastEngineError(kErrOrnamentTuplet, kOrnamentTupletMessage, nullptr);
            return false;
        }
    }
    if (record.direct) {
        // A piece of the loop below shares its range with its siblings; only
        // a direct call from outside must keep clear of other ornaments.
        if (FindEngraveOrnamentInRange(track, record.start, record.end, false, nullptr)) {
            SetLastEngineError(kErrOrnamentOverlap, kOrnamentOverlapMessage, nullptr);
            return false;
        }
        return MakePiece(undo, track, record);
    }

    SOrnamentRecord piece = record;
    piece.direct = true;
    // From the middle of measure 4 to the middle of measure 6 this makes three pieces: at the
    // anchor and at the starts of 5 and 6. While x is before the end each split lies after it, so
    // the loop finishes.
    for (CLocation x = record.anchor;;) {
        const CLocation split = FindFirstSplitPoint(track, x, record.end);
        piece.anchor = x;
        if (!MakePiece(undo, track, piece)) return false;
        x = split;
        if (!(x < record.end)) return true;
    }
}

bool MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(CUndoManager& undo, CTrack& track, const CLocation& at,
                                                            int type, int upper, int lower, LONG resolution) {
    undo.BeginTransaction("MaybeConvertNoteOrChordAtLocationToOrnamentPerformance", 0);
    bool done = false;
    try {
        const CEngraveOrnamentFactory* factory = GetOrnamentFactoryForType(type);
        CLocation end;
        // PerformNote has to come first, because it supplies the end that closes the ornament's
        // range.
        if (factory && factory->PerformNote(&undo, track, at, resolution, end, type)) {
            SOrnamentRecord r;
            r.start = r.anchor = at;
            r.end = end;
            r.type = type;
            r.upper = upper;
            r.lower = lower;
            done = AddEngraveOrnament(&undo, track, r);
        }
    } catch (const COndrelException& e) {
        // The error stays recorded; the whole step goes back.
        SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
        done = false;
    }
    // A refusal and a caught exception both arrive here with done false, so the performed notes
    // are rolled back together with any pieces already laid.
    if (done) {
        undo.EndTransaction(1, 1);
        return true;
    }
    undo.RollBackTransaction();
    return false;
}

}  // namespace KE
