/*
 * Works on a score whose pages are already laid out: it throws away pages and staves, marks
 * measures for a new layout and answers questions about what is shown. Every function takes the
 * score and looks up the song, the conductor and the current part again on each call, so nothing
 * is remembered here between calls. The functions that delete pages or staves stop the layout
 * thread before they touch anything. Changes to measures go through the song's active undo
 * manager, which is null when the score has no song of the expected class.
 */
#include "scrivel/layout/ScoreOperations.h"

#include <algorithm>

#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

namespace {

// Null when the score's song is of another class or absent; the callers test for it or pass a null
// undo manager on.
CSong* SongOf(CScore& score) { return dynamic_cast<CSong*>(score.GetSongOfScore()); }

// The tracks of the part's shown staves, the conductor's left out.
std::vector<CTrack*> ShownTracks(CScore& score) {
    // The order is that of the part's staff descriptions. A track described by two shown staves
    // appears twice, since duplicates are not filtered out.
    std::vector<CTrack*> tracks;
    CSong* song = SongOf(score);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return tracks;
    POSITION pos = nullptr;
    for (CStaffDescription* d = part->GetFirstStaffDescription(pos, 1); d; d = part->GetNextStaffDescription(pos, 1))
        if (d->IsShown() && d->GetTrack() && !d->GetTrack()->IsConductor()) tracks.push_back(d->GetTrack());
    return tracks;
}

// Shared by both removal functions; the predicate gets each staff's track, which is null for a
// staff without a description.
template <class Remove>
void RemoveStaves(CScore& score, Remove remove) {
    score.StopLayoutThread();
    for (LONG i = 0; CScorePage* page = score.GetPage(i); ++i) {
        auto* p = dynamic_cast<CPage*>(page);
        if (!p) continue;
        for (COndrel* o : p->GetSystems()) {
            auto* system = dynamic_cast<CSystem*>(o);
            if (!system) KE_INTERNAL_ERROR();
            // Collected first and deleted afterwards: DeleteHierarchy with detach set takes the
            // staff off the system's list, which would upset a loop still running over that list.
            std::vector<CStaff*> doomed;
            for (CStaff* staff : system->GetStaves())
                if (remove(staff->GetTrack())) doomed.push_back(staff);
            for (CStaff* staff : doomed) staff->DeleteHierarchy(true, true, 0, 0);
        }
    }
}

}  // namespace

// The thread is stopped first so that no layout runs on pages about to be deleted. The conductor's
// measures are marked from the given one to the end, a negative number counting as 0, while whole
// pages go: the page holding the measure is deleted too, with any earlier measures on it.
void RepaginateAfterSongChange(CScore& score, LONG measure) {
    score.StopLayoutThread();
    CSong* song = SongOf(score);
    CConductor* conductor = score.GetConductor();
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    if (song) song->SetUndoableLayoutValue(undo, measure);
    if (conductor)
        for (LONG m = std::max<LONG>(0, measure); m < conductor->GetMeasureCount(); ++m)
            if (CConductorMeasure* cm = conductor->GetMeasureAt(m)) cm->MarkLayoutChanged(undo);
    if (CScorePage* page = score.FindPageOfMeasure(measure)) score.DeletePagesFrom(page->GetPageIndex(), true, false);
    if (song) song->MarkAllMeasuresDirty(1);
}

// A measure needs a new layout when its conductor measure or one of the shown tracks' measures
// needs engraving. The inner loop stops at the first such track, and track measures that do not
// exist are not created just to be asked.
LONG MarkChangedMeasuresForLayout(CScore& score, LONG& first) {
    first = -1;
    CSong* song = SongOf(score);
    CConductor* conductor = score.GetConductor();
    if (!conductor) return score.GetFirstShownMeasure() - 1;
    CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    std::vector<CTrack*> tracks = ShownTracks(score);
    LONG last = std::min(score.GetLastMeasureIndex(), conductor->GetMeasureCount() - 1);
    LONG m = score.GetFirstShownMeasure();
    for (; m <= last; ++m) {
        CConductorMeasure* cm = conductor->GetMeasureAt(m);
        // A measure already marked is passed over and does not set `first`, so `first` names the
        // first measure newly marked by this call.
        if (!cm || cm->GetLayoutState() == kLayoutChanged) continue;
        bool needs = cm->NeedsEngraving();
        for (size_t i = 0; !needs && i < tracks.size(); ++i)
            if (CTrackMeasure* tm = tracks[i]->GetMeasure(m, nullptr, CreateMissing::No)) needs = tm->NeedsEngraving();
        if (!needs) continue;
        cm->MarkLayoutChanged(undo);
        if (first < 0) first = m;
    }
    // The loop leaves m one past the last measure looked at. With measures 4 to 9 it ends at 10
    // and gives 9; with nothing to look at it gives the first shown measure less one, as without a
    // conductor.
    return m - 1;
}

void AdjustHorizontalSpace(CScore& score, LONG amount, LONG measure, const CSlice& from, const CSlice& to) {
    CConductor* conductor = score.GetConductor();
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(measure) : nullptr;
    if (!cm) KE_INTERNAL_ERROR();
    CSong* song = SongOf(score);
    cm->AddHorzSpace(song ? song->GetActiveUndoManager() : nullptr, amount, from, to);
}

// Goes measure by measure and asks the system for the measure's column; a measure that is not laid
// out adds nothing. The range is tested per slice, so the first and last measures may count in
// part.
LONG CountSlicesInRange(CScore& score, const CLocation& from, const CLocation& to) {
    LONG count = 0;
    for (LONG m = std::max<LONG>(0, from.m_measure); m <= to.m_measure; ++m) {
        auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(m));
        CVerticalMeasure* vm = system ? system->GetVerticalMeasure(m) : nullptr;
        if (!vm) continue;
        for (CVerticalSlice* s : vm->GetSlices()) {
            if (!s->IsRealPosition()) continue;
            CLocation at(m, s->GetPosition());
            if (at >= from && at < to) ++count;
        }
    }
    return count;
}

LONG GetTransposedDisplayOffset(CScore& score) {
    CSong* song = SongOf(score);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part || !part->GetShowTransposedPitches()) return 0;
    std::vector<CTrack*> tracks = ShownTracks(score);
    if (tracks.empty()) return 0;
    // The first track sets the value to compare with, and a single track that differs makes the
    // result 0.
    LONG t = tracks.front()->GetTransposition();
    for (CTrack* track : tracks)
        if (track->GetTransposition() != t) return 0;
    return t;
}

void ApplyToVisibleTracksAt(CScore& score, const CLocation& location, const CRuntimeClass* eventClass, LONG number) {
    CConductor* conductor = score.GetConductor();
    if (eventClass == RUNTIME_CLASS(CEventTempo)) {
        if (conductor) conductor->FindControllerValueAt(location, eventClass, number);
        return;
    }
    auto* page = dynamic_cast<CPage*>(score.FindPageOfMeasure(location.m_measure));
    for (CTrack* track : ShownTracks(score)) {
        // Copied afresh for each track, because the next lines may move it to the start of that
        // track's first staff measure on the page; the next track must begin from the given
        // location again.
        CLocation at = location;
        if (CStaff* staff = page ? page->FindFirstStaffOfTrack(track) : nullptr)
            at.InitAtMeasureStart(staff->GetFirstMeasureNumber(false));
        track->FindControllerValueAt(at, eventClass, number);
    }
}

void RemoveTrackStaves(CScore& score, const CTrack* track) {
    RemoveStaves(score, [track](const CTrack* t) { return t == track; });
}

void RemoveStavesNotInList(CScore& score, const std::vector<const CTrack*>& keep) {
    // With an empty list every staff goes. The list is captured by reference, which holds because
    // the predicate is used only during this call.
    RemoveStaves(score, [&keep](const CTrack* t) { return std::find(keep.begin(), keep.end(), t) == keep.end(); });
}

void RebuildAllPageTexts(CScore& score, CLayoutDC* dc, bool pageView, CLayoutHooks* hooks) {
    CLayoutHooks& h = hooks ? *hooks : DefaultLayoutHooks();
    score.ClearSelection(false);
    for (LONG i = 0; i < score.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CPage*>(score.GetPage(i))) h.RebuildPageTexts(*page, pageView, dc);
    if (auto* song = dynamic_cast<CSong*>(score.GetSongOfScore())) song->SetPageTextsChanged(0);
}

}  // namespace KE
