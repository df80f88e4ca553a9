/*
 * Answers the score's questions about pages, systems, time columns and tuplet zones by casting the
 * generic objects it is handed to the layout's or the song's own types and passing the question
 * on. A null object, or one of another type, gives an empty answer such as null, 0, false or a
 * default slice instead of an error. Searches for columns go from a vertical measure to its
 * neighbours through the score, so they can cross systems and pages. Nothing is remembered between
 * calls.
 */
#include "scrivel/layout/LayoutScoreServices.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// A null result of the search stays null through the cast, so it ends in null here just as a null
// score does.
CVerticalMeasure* VerticalMeasureOf(CScore* score, LONG measure) {
    auto* system = score ? dynamic_cast<CSystem*>(score->FindSystemOfMeasure(measure)) : nullptr;
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

// The vertical measure after (or before) one in the score, across systems and pages.
CVerticalMeasure* Neighbour(CVerticalMeasure* vm, int step) {
    // The walks in FindSliceAfter and FindSliceBefore end when this gives null, so the search by
    // index has to fail past both ends of the score: from measure 0 a step of -1 asks for measure
    // -1.
    CScore* score = vm->FindScore();
    return score ? VerticalMeasureOf(score, vm->GetMeasureIndex() + step) : nullptr;
}

CTrackMeasureZone* AsZone(CObject* zone) { return dynamic_cast<CTrackMeasureZone*>(zone); }

}  // namespace

const CRuntimeClass* CLayoutScoreServices::MeasureClass() const { return RUNTIME_CLASS(CMeasure); }

const CRuntimeClass* CLayoutScoreServices::StaffClass() const { return RUNTIME_CLASS(CStaff); }

// Clears the caller's list rather than leaving it alone, so entries from an earlier call do not
// survive.
void CLayoutScoreServices::GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const { classes.clear(); }

// The new page is handed out as a bare pointer and nothing here keeps it, so the caller has to
// take it over.
CScorePage* CLayoutScoreServices::CreatePage(CScore* score, LONG pageIndex, LONG firstMeasure) {
    return new CPage(score, pageIndex, firstMeasure);
}

void CLayoutScoreServices::GetSystemMeasures(COndrel* system, LONG& first, LONG& count) {
    auto* s = dynamic_cast<CSystem*>(system);
    // Both results are set for a foreign object too: a count of 0 makes a loop over the measures
    // do nothing.
    first = s ? s->GetFirstMeasure() : 0;
    count = s ? s->GetMeasureCount() : 0;
}

COndrel* CLayoutScoreServices::FindStaffOfTrack(COndrel* system, CTrack* track) {
    auto* s = dynamic_cast<CSystem*>(system);
    return s ? s->FindStaffOfTrack(track) : nullptr;
}

// The unnamed last argument is not needed, since the staff finds the measure by its index in the
// song.
COndrel* CLayoutScoreServices::GetStaffMeasure(COndrel* staff, LONG measure, LONG) {
    auto* s = dynamic_cast<CStaff*>(staff);
    return s ? s->GetMeasure(measure) : nullptr;
}

COndrel* CLayoutScoreServices::GetMeasureOfCell(const COndrel* cell) {
    auto* c = dynamic_cast<const CCell*>(cell);
    return c ? c->GetMeasure() : nullptr;
}

COndrel* CLayoutScoreServices::GetVerticalMeasure(CScore* score, LONG measure) {
    return VerticalMeasureOf(score, measure);
}

COndrel* CLayoutScoreServices::GetVerticalSlice(COndrel* verticalMeasure, const CSlice& slice, bool create) {
    auto* vm = dynamic_cast<CVerticalMeasure*>(verticalMeasure);
    return vm ? vm->GetVerticalSlice(slice, create) : nullptr;
}

COndrel* CLayoutScoreServices::FindSliceAfter(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) {
    auto* vm = dynamic_cast<CVerticalMeasure*>(verticalMeasure);
    if (!vm) return nullptr;
    // The given measure is searched first; the later ones are asked for their first real column,
    // and a measure without one is passed over.
    if (CVerticalSlice* s = vm->FindSliceAfter(slice, true)) return s;
    if (!continueOn) return nullptr;
    for (CVerticalMeasure* next = Neighbour(vm, 1); next; next = Neighbour(next, 1))
        if (CVerticalSlice* s = next->GetFirstRealSlice()) return s;
    return nullptr;
}

COndrel* CLayoutScoreServices::FindSliceBefore(COndrel* verticalMeasure, const CSlice& slice, bool continueOn) {
    auto* vm = dynamic_cast<CVerticalMeasure*>(verticalMeasure);
    if (!vm) return nullptr;
    if (CVerticalSlice* s = vm->FindSliceBefore(slice, true)) return s;
    if (!continueOn) return nullptr;
    // Starting from a position after the end lets the same backward search run over the whole of
    // the earlier measure.
    for (CVerticalMeasure* previous = Neighbour(vm, -1); previous; previous = Neighbour(previous, -1))
        if (CVerticalSlice* s = previous->FindSliceBefore(CSlice(kSliceAfterEnd, 1000), true)) return s;
    return nullptr;
}

COndrel* CLayoutScoreServices::GetNextVerticalSlice(COndrel* column, bool continueOn) {
    auto* slice = dynamic_cast<CVerticalSlice*>(column);
    // The search starts from the column's measure, so a column that belongs to none has no
    // neighbours.
    if (!slice || !slice->GetVerticalMeasure()) return nullptr;
    return FindSliceAfter(slice->GetVerticalMeasure(), slice->GetPosition(), continueOn);
}

COndrel* CLayoutScoreServices::GetPreviousVerticalSlice(COndrel* column, bool continueOn) {
    auto* slice = dynamic_cast<CVerticalSlice*>(column);
    if (!slice || !slice->GetVerticalMeasure()) return nullptr;
    return FindSliceBefore(slice->GetVerticalMeasure(), slice->GetPosition(), continueOn);
}

COndrel* CLayoutScoreServices::FindChordCell(COndrel* column, CTrack* track) {
    auto* slice = dynamic_cast<CVerticalSlice*>(column);
    return slice ? slice->FindChordCell(track) : nullptr;
}

CSlice CLayoutScoreServices::GetColumnSlice(COndrel* column) {
    auto* slice = dynamic_cast<CVerticalSlice*>(column);
    return slice ? slice->GetPosition() : CSlice();
}

void CLayoutScoreServices::GetVoiceChords(COndrel*, COndrel*& single, COndrel*& upper, COndrel*& lower, bool) {
    // All three are set, so a caller may test them without having initialised them.
    single = upper = lower = nullptr;
}

CLocation CLayoutScoreServices::OffsetLocation(CScore* score, const CLocation& location, LONG ticks) {
    // The shift works on a copy; without a score or a conductor the location comes back unmoved.
    CLocation out = location;
    if (CConductor* conductor = score ? score->GetConductor() : nullptr) conductor->OffsetLocation(out, ticks);
    return out;
}

CLocation CLayoutScoreServices::NormaliseLocation(CScore* score, const CLocation& location) {
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    // The conductor's measure does the normalising, so the result does not depend on a track;
    // without that measure the location comes back as given.
    CTrackMeasure* m = conductor ? conductor->GetMeasureAt(location.m_measure) : nullptr;
    return m ? m->NormaliseLocation(location) : location;
}

bool CLayoutScoreServices::GetTrackMeasureMeter(CTrack* track, LONG measure, CMeterDef& meter) {
    // Asking must not add a measure to the track, hence CreateMissing::No. When there is none,
    // `meter` keeps the caller's value.
    CTrackMeasure* m = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    if (!m) return false;
    meter = m->GetMeter();
    return true;
}

CObject* CLayoutScoreServices::FindZoneAt(CTrack* track, LONG measure, LONG voice, const CSlice& slice) {
    CTrackMeasure* m = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    return m ? m->FindZoneAt(voice, slice) : nullptr;
}

LONG CLayoutScoreServices::GetZoneTupletNumber(CObject* zone) {
    CTrackMeasureZone* z = AsZone(zone);
    return z ? z->GetTupletNumber() : 0;
}

CSlice CLayoutScoreServices::GetZoneStart(CObject* zone) {
    CTrackMeasureZone* z = AsZone(zone);
    return z ? z->GetStart() : CSlice();
}

CSlice CLayoutScoreServices::GetZoneEnd(CObject* zone) {
    CTrackMeasureZone* z = AsZone(zone);
    return z ? z->GetEndSlice() : CSlice();
}

void CLayoutScoreServices::ConvertZoneToNonTuplet(CObject* zone, CUndoManager* manager, bool played) {
    if (CTrackMeasureZone* z = AsZone(zone)) z->ConvertToNonTuplet(manager, played ? 1 : 0);
}

void CLayoutScoreServices::ExtendZoneNotesToPlayedEnds(CObject*, CUndoManager*, LONG) {
    // The engraved notes' played ends are the engraving's; nothing to extend without it.
}

void CLayoutScoreServices::ConvertNotesToTuplet(CTrack*, CUndoManager*, const CLocation&, const CLocation&, LONG, LONG,
                                                bool, bool) {
    // Converting notes needs the engraved layer.
    KE_INTERNAL_ERROR();
}

}  // namespace KE
