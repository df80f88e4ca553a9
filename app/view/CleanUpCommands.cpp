/*
 * Removes short rests, overlaps and inaudible notes from the song, and selects notes that match a
 * criterion. OnCommand maps a menu id to one of three workers, and OnUpdate sets the menu state of
 * the rest items. The two removals settle their range first, then open an edit, change the tracks
 * through the song's active undo manager, close the edit and engrave again; an exception closes
 * the edit with false instead. Selecting notes changes marks on the score and opens no edit. The
 * stored minimum rest ties the parts together: the sized rest commands write it, the removal and
 * the menu read it.
 */
#include "app/view/CleanUpCommands.h"

#include <exception>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/NoteFilter.h"

namespace CX {

namespace {

// Holds the minimum while there is no application or it has no settings object; it lasts as long
// as the process.
int g_minRestWithoutApp = CCleanUpCommands::kDefaultMinRest;

// A region in a state other than kComplete counts as none, so the commands turn to the selected
// notes, the prompt or the dialog.
bool isComplete(CCantrixView& view) { return view.Region().State == KE::CRangeSelectionEngine::kComplete; }

// False for the conductor, for a track without a staff in this part and for both hidden states, so
// a clean-up does not change music the user cannot see.
bool isShownStaffOf(KE::CStaffArrangement* part, KE::CTrack* track) {
    if (!part || !track || track->IsConductor()) return false;
    KE::CStaffDescription* staff = part->FindStaffDescriptionOfTrack(track);
    if (!staff) return false;
    const int state = staff->GetHiddenState();
    return state != KE::kStaffHidden && state != KE::kStaffHiddenForNow;
}

// Ticks at 480 to the quarter, so a 16th is 120 and a half 960. The 0 for other ids doubles as the
// test in OnUpdate for ids that are not sized rest items.
int restTicksOf(int id) {
    switch (id) {
    case CommandId::RegionRemoveRestsSmallerThan16th:
        return 120;
    case CCleanUpCommands::kCmdRemoveRestsSmallerThan8th:
        return 240;
    case CommandId::RegionRemoveRestsSmallerThanQuarter:
        return 480;
    case CommandId::RegionRemoveRestsSmallerThanHalf:
        return 960;
    default:
        return 0;
    }
}

}  // namespace

int CCleanUpCommands::MinRestKept() {
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) return settings->Get(ESetting::MinRestNotRemoved);
    return g_minRestWithoutApp;
}

// Returning from inside the condition keeps the fallback variable untouched when the settings took
// the value.
void CCleanUpCommands::SetMinRestKept(int ticks) {
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) return settings->Set(ESetting::MinRestNotRemoved, ticks);
    g_minRestWithoutApp = ticks;
}

// True means that the id belongs here, even when the command then refused to run or was cancelled.
bool CCleanUpCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case CommandId::RegionRemoveOverlaps:
        RemoveRestsAndOverlaps(view, false, true, QStringLiteral("Remove Overlaps of Notes"));
        return true;
    case CommandId::RegionRemoveRestsAndOverlaps:
        RemoveRestsAndOverlaps(view, true, true, QStringLiteral("Remove Rests and Overlaps of Notes"));
        return true;
    case kCmdRemoveRests:
        RemoveRestsAndOverlaps(view, true, false, QStringLiteral("Remove Rests"));
        return true;
    case CommandId::RegionRemoveRestsSmallerThan16th:
    case kCmdRemoveRestsSmallerThan8th:
    case CommandId::RegionRemoveRestsSmallerThanQuarter:
    case CommandId::RegionRemoveRestsSmallerThanHalf:
        // Checked before the minimum is stored: RemoveRestsAndOverlaps refuses during playback
        // too, but by then the stored value would have changed.
        if (view.IsPlaying()) return true;
        // Stored first because RemoveRestsAndOverlaps reads it back through MinRestKept. It stays
        // in force for later uses of the plain Remove Rests item.
        SetMinRestKept(restTicksOf(id));
        RemoveRestsAndOverlaps(view, true, false, QStringLiteral("Remove Rests"));
        return true;
    case CommandId::RegionRemoveInaudibleNotes:
        RemoveInaudibleNotes(view);
        return true;
    case kCmdSelectByCriteria:
        // Passing false for direct brings up the dialog even over a complete region; the four
        // named selections below skip it there.
        SelectNotesByCriteria(view, KE::CNoteFilter::kAll, false);
        return true;
    case CommandId::RegionSelectTopMelody:
        SelectNotesByCriteria(view, KE::CNoteFilter::kTopMelody, true);
        return true;
    case CommandId::RegionSelectAccompaniment:
        SelectNotesByCriteria(view, KE::CNoteFilter::kAccompaniment, true);
        return true;
    case CommandId::RegionSelectUpperVoice:
        SelectNotesByCriteria(view, KE::CNoteFilter::kUpperVoice, true);
        return true;
    case CommandId::RegionSelectLowerVoice:
        SelectNotesByCriteria(view, KE::CNoteFilter::kLowerVoice, true);
        return true;
    default:
        return false;
    }
}

bool CCleanUpCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text) {
    // The output parameters are left as they were for an id that is not a rest item.
    if (id != kCmdRemoveRests && restTicksOf(id) == 0) return false;
    enabled = !view.IsPlaying();
    const int kept = MinRestKept();
    // With 240 stored, the 8th item is checked and the other three are not; with the default of
    // 7680 none is.
    checked = id != kCmdRemoveRests && restTicksOf(id) == kept;
    if (id == kCmdRemoveRests) {
        const char* name = kept == 120   ? "16th rest"
                           : kept == 240 ? "8th rest"
                           : kept == 480 ? "quarter rest"
                                         : nullptr;
        // Other minimums keep the item's own text.
        if (name) text = QStringLiteral("Remove rests smaller than %1\trr").arg(QLatin1String(name));
    }
    return true;
}

void CCleanUpCommands::RemoveRestsAndOverlaps(CCantrixView& view, bool rests, bool overlaps, const QString& name) {
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    if (view.IsPlaying() || !song || !score) return;
    KE::CSelectionRegionList regions;
    // A complete region wins over selected notes; the selection is used when there is no such
    // region.
    if (isComplete(view))
        view.Region().CollectSelectedStaves(regions);
    else if (score->GetSelection())
        regions.BuildFromSelection(*score->GetSelection(), true, false, false, false);
    if (regions.IsEmpty()) {
        CPromptService::Current().Ask(
            QStringLiteral("Select a region, or select notes and rests, before using this command."));
        return;
    }
    // Opened after the range is known, so the prompt above leaves no edit behind. When the edit is
    // refused nothing has changed yet.
    if (!view.BeginEdit(name)) return;
    const int kept = MinRestKept();
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    try {
        for (const KE::CSelectionRegion* region : regions)
            if (isShownStaffOf(part, region->m_track))
                region->m_track->CleanUpDurationsInRange(song->GetActiveUndoManager(), region->m_start, region->m_end,
                                                         rests, overlaps, 3, kept);
    } catch (const std::exception&) {
        // Drops what earlier regions had already changed, so the command works on all of them or
        // on none.
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    view.EngraveAndLayout(regions.GetHead()->m_start.m_measure, true);
}

void CCleanUpCommands::RemoveInaudibleNotes(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (view.IsPlaying() || !song) return;
    KE::CTrack *first = nullptr, *last = nullptr;
    KE::CLocation from, to;
    // GetRange is asked when the region is complete, and fills both end tracks and both locations
    // used below.
    if (!isComplete(view) || !view.Region().GetRange(first, last, from, to)) {
        CPromptService::Current().Ask(
            QStringLiteral("Use the Select Region command in the Region menu, or use mouse "
                           "Ctrl+drag, before using this command."));
        return;
    }
    CViewDialogs::SInaudibleChoice choice;
    CViewDialogs& dialogs = CViewDialogs::Current();
    // An unset dialog hook counts as cancelled.
    if (!dialogs.removeInaudibleNotes || !dialogs.removeInaudibleNotes(choice)) return;
    if (!view.BeginEdit(QStringLiteral("Remove Inaudible Notes"))) return;
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    try {
        // Staves are taken in the part's order from first to last. The flag goes up before the
        // removal and the loop ends after it, so both end staves are included and a one-staff
        // region works. Hidden staves between them are passed over.
        bool inside = false;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = staff->GetTrack();
            if (track == first) inside = true;
            if (inside && isShownStaffOf(part, track))
                track->RemoveInaudibleNotes(song->GetActiveUndoManager(), from, to, choice.byDuration, choice.ticks,
                                            choice.byVelocity, choice.velocity);
            if (track == last) break;
        }
    } catch (const std::exception&) {
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    view.EngraveAndLayout(from.m_measure, true);
}

// With direct and a complete region the criterion is applied at once. Otherwise the dialog opens,
// filled with the region's tracks and range or, without a region, with the shown staves.
void CCleanUpCommands::SelectNotesByCriteria(CCantrixView& view, int criterion, bool direct) {
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    if (!song || !score) return;
    std::vector<KE::CTrack*> tracks;
    KE::CLocation from, to;
    KE::CNoteFilter filter;
    if (isComplete(view)) {
        view.Region().GetLocationRange(from, to);
        view.Region().CollectTracks(tracks);
        if (direct) {
            filter.Init(tracks, *song);
            filter.SetRange(from, to);
            filter.SetCriterion(criterion, KE::CNoteFilter::kNone);
            filter.SelectMatchingNotes(*score);
            view.InvalidateScore();
            return;
        }
    } else {
        tracks.clear();
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr; staff;
             staff = part->GetNextStaffDescription(pos, false))
            if (isShownStaffOf(part, staff->GetTrack())) tracks.push_back(staff->GetTrack());
        // Without a region the proposed range runs from the first measure on display to the
        // score's current location.
        from = KE::CLocation(int(score->GetFirstShownMeasure()), KE::g_sliceZero);
        to = score->GetCurrentLocation();
    }
    KE::CConductor* conductor = song->GetConductor();
    CViewDialogs::SNoteFilterChoice choice;
    choice.part = song->GetCurrentStaffArrangement();
    choice.tracks = tracks;
    choice.criterion = criterion;
    // The dialog works in measures and beats. The ticks found here are dropped and 0 goes back in
    // below, so a bound inside a beat returns on a beat.
    int tick = 0;
    conductor->LocationToMeasureBeatTick(from, choice.fromMeasure, choice.fromBeat, tick, false);
    conductor->LocationToMeasureBeatTick(to, choice.toMeasure, choice.toBeat, tick, true);
    CViewDialogs& dialogs = CViewDialogs::Current();
    if (!dialogs.noteFilter || !dialogs.noteFilter(choice)) return;
    // A non-empty text means the choice is not usable; the current selection then stays.
    if (!CViewDialogs::CheckNoteFilter(choice).isEmpty()) return;
    // Uses the tracks from the choice, not the local list, as the dialog may have changed them.
    filter.Init(choice.tracks, *song);
    filter.SetRange(conductor->MeasureBeatTickToLocation(choice.fromMeasure, choice.fromBeat, 0),
                    conductor->MeasureBeatTickToLocation(choice.toMeasure, choice.toBeat, 0));
    filter.SetCriterion(choice.criterion, CViewDialogs::ArticulationCode(choice.articulationIndex));
    filter.SelectMatchingNotes(*score);
    view.InvalidateScore();
}

}  // namespace CX
