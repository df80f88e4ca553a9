/*
 * Holds a selected range, made of a first and last track and a start and end location, and
 * translates it into tracks, regions or ticks. The range is set from a pair of tracks, a region
 * list or an object selection, and State becomes kComplete once it is whole. Which tracks lie
 * between the two ends is not stored: it is found by walking the staff arrangement, so the answer
 * follows the current staff order and hidden states.
 */
#include "scrivel/score/RangeSelectionEngine.h"

#include <algorithm>

#include "scrivel/score/Score.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

bool isShown(const CStaffDescription* staff) { return staff->GetHiddenState() == 0; }

// Every staff of the part in order, hidden ones included; the walk stops when the visit answers false.
template <class F>
void forStaves(const CStaffArrangement* part, F visit) {
    if (!part) return;
    POSITION pos = nullptr;
    for (CStaffDescription* s = part->GetFirstStaffDescription(pos, 0); s; s = part->GetNextStaffDescription(pos, 0))
        if (!visit(s)) return;
}

}  // namespace

// The locations keep their old values, but GetLocationRange and GetTickRange refuse to answer
// until the range is complete again.
void CRangeSelectionEngine::Clear() {
    State = kNoRange;
    FromTrack = ToTrack = nullptr;
}

// The range runs from the start of the first shown measure to the current location, which is read
// only after the layout has finished.
void CRangeSelectionEngine::SetTrackRange(CTrack* from, CTrack* to) {
    FromTrack = from;
    ToTrack = to;
    CScore* score = GetScore();
    StartLocation = CLocation(score->GetFirstShownMeasure(), CSlice(0, kSliceDenominator));
    score->WaitForLayout();
    if (CConductor* conductor = score->GetConductor())
        conductor->NormalizeLocation(EndLocation, score->GetCurrentLocation(), 0);
    else
        EndLocation = score->GetCurrentLocation();
    State = kComplete;
}

// Without a staff arrangement the present range is left as it is.
void CRangeSelectionEngine::SelectAllStaves() {
    CStaffArrangement* part = GetStaffArrangement();
    if (!part) return;
    CStaffDescription* first = part->GetFirstVisibleStaffDescription(0);
    CStaffDescription* last = part->GetLastVisibleStaffDescription();
    SetTrackRange(first ? first->GetTrack() : nullptr, last ? last->GetTrack() : nullptr);
}

void CRangeSelectionEngine::SelectObjectsInRange(CSelectedOndrelList& selection, const CRuntimeClass* cls) {
    GetScore()->WaitForLayout();
    CSelectionRegionList regions;
    CollectSelectedStaves(regions);
    regions.SelectObjectsOfClassInRegions(selection, cls);
}

// The outputs are filled even when the answer is false, unlike GetLocationRange, which then leaves
// them alone.
bool CRangeSelectionEngine::GetRange(CTrack*& from, CTrack*& to, CLocation& start, CLocation& end) const {
    from = FromTrack;
    to = ToTrack;
    start = StartLocation;
    end = EndLocation;
    return State == kComplete;
}

bool CRangeSelectionEngine::GetLocationRange(CLocation& start, CLocation& end) const {
    if (State != kComplete) return false;
    start = StartLocation;
    end = EndLocation;
    return true;
}

bool CRangeSelectionEngine::IsTrackInRange(const CTrack* track) {
    // The end tracks count even when their staves are hidden; tracks between them need a shown
    // staff.
    if (track == FromTrack || track == ToTrack) return true;
    bool inside = false;
    bool answer = false;
    forStaves(GetStaffArrangement(), [&](CStaffDescription* s) {
        // Nothing after ToTrack can be inside: with staves A, B, C, D and a range from A to C, B
        // is found and D is not.
        if (s->GetTrack() == ToTrack) return false;
        if (s->GetTrack() == FromTrack) {
            inside = true;
            return true;
        }
        if (inside && s->GetTrack() == track && isShown(s)) {
            answer = true;
            return false;
        }
        return true;
    });
    return answer;
}

void CRangeSelectionEngine::CollectTracks(std::vector<CTrack*>& list) {
    list.clear();
    bool inside = false;
    forStaves(GetStaffArrangement(), [&](CStaffDescription* s) {
        CTrack* t = s->GetTrack();
        if (t == FromTrack) inside = true;
        // A track with several staves is listed once, and the conductor and hidden staves are left
        // out.
        if (inside && isShown(s) && t && !t->IsConductor() && std::find(list.begin(), list.end(), t) == list.end())
            list.push_back(t);
        // The end is tested after adding, so ToTrack itself is included.
        return !(inside && t == ToTrack);
    });
}

void CRangeSelectionEngine::CollectSelectedStaves(CSelectionRegionList& regions) {
    GetScore()->WaitForLayout();
    bool inside = false;
    forStaves(GetStaffArrangement(), [&](CStaffDescription* s) {
        CTrack* t = s->GetTrack();
        // Meeting ToTrack first means the ends are in reverse order, and no region is collected.
        if (!inside && t == ToTrack && t != FromTrack) return false;
        if (t == FromTrack) inside = true;
        if (inside && isShown(s) && t && !t->IsConductor()) regions.AddRegion(t, StartLocation, EndLocation);
        return !(inside && t == ToTrack);
    });
}

// Builds the smallest range that covers all the regions: measures 3 to 5 on one track and 2 to 4
// on another give 2 to 5 over both tracks and those between. An empty list leaves the range
// cleared.
void CRangeSelectionEngine::SetFromRegionList(const CSelectionRegionList& regions) {
    Clear();
    AllStaves = 0;
    CStaffArrangement* part = GetStaffArrangement();
    bool first = true;
    for (const CSelectionRegion* r : regions) {
        if (first) {
            FromTrack = ToTrack = r->m_track;
            StartLocation = r->m_start;
            EndLocation = r->m_end;
            first = false;
            continue;
        }
        // Track order comes from the staff arrangement; without one the first region's track stays
        // at both ends while the locations still widen.
        if (part && part->IsTrackBefore(r->m_track, FromTrack)) FromTrack = r->m_track;
        if (part && part->IsTrackBefore(ToTrack, r->m_track)) ToTrack = r->m_track;
        if (r->m_start < StartLocation) StartLocation = r->m_start;
        if (r->m_end > EndLocation) EndLocation = r->m_end;
    }
    if (!first) MarkComplete();
}

void CRangeSelectionEngine::SetFromSelection(const CSelectedOndrelList& selection) {
    CSelectionRegionList regions;
    regions.BuildFromSelection(selection, true, false, false, false);
    CSelectionRegionList tracks;
    // Conductor regions and those without a track are dropped first, as they could otherwise
    // become an end of the range.
    for (const CSelectionRegion* r : regions)
        if (r->m_track && !r->m_track->IsConductor()) tracks.AddRegion(r->m_track, r->m_start, r->m_end);
    SetFromRegionList(tracks);
}

// A location becomes a tick only through the conductor, so without one the answer is false and the
// outputs stay unset.
bool CRangeSelectionEngine::GetTickRange(LONG& start, LONG& end) {
    if (State != kComplete) return false;
    CConductor* conductor = GetScore()->GetConductor();
    if (!conductor) return false;
    start = conductor->GetTickOfLocation(StartLocation);
    end = conductor->GetTickOfLocation(EndLocation);
    return true;
}

void CRangeSelectionEngine::ShiftForInsertedMeasures(int index, int count) {
    if (State != kComplete) return;
    // For a range over measures 4 to 8 and 2 new measures, index 2 moves it to 6 to 10, index 5
    // stretches it to 4 to 10, and index 8 or later changes nothing.
    if (index >= StartLocation.m_measure) {
        if (index < EndLocation.m_measure) EndLocation.m_measure += count;
        return;
    }
    StartLocation.m_measure += count;
    EndLocation.m_measure += count;
}

bool CRangeSelectionEngine::IsRangeAtEndOfSong() {
    if (State != kComplete) return false;
    CConductor* conductor = GetScore()->GetConductor();
    // An end beyond the song's last location counts as well, and the start plays no part.
    return conductor && EndLocation >= conductor->GetEndLocation();
}

}  // namespace KE
