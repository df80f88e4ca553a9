// The score's measure commands: the conductor's measure edits as undo steps of
// the song, with the pages from the first changed one dropped so that the next
// re-pagination lays them out again; and the current part's page and system
// breaks, which mark their measures for layout themselves.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {

// Runs one measure edit as an undo step of the song: rolled back and raised
// again when the song refuses it.
template <class F>
int runMeasureEdit(CScore& score, const char* name, LONG measure, F&& edit) {
    score.BeginEdit(name, 0, false);
    try {
        edit();
    } catch (const COndrelException&) {
        // The step is closed before the exception leaves, so a caller that handles it does not
        // inherit an open edit.
        score.AbortEdit(measure);
        throw;
    }
    // Most commands hand this result on as their own. They give 0 themselves when they turn a
    // request down before any step is opened.
    return score.EndEdit(measure, true);
}

// Null when the score has no song or when the object is not a CSong, so the commands test the
// result before they open a step.
CSong* songOf(const CScore& score) { return dynamic_cast<CSong*>(score.GetSongOfScore()); }

// Pages from the one holding the measure (or from the last page when no page
// holds it) are dropped, their measures marked for re-engraving.
void dropPagesFrom(CScore& score, LONG measure) {
    CScorePage* page = score.FindPageOfMeasure(measure);
    // Starts at the page count, one past the last index, and is lowered when the page is found by
    // comparing pointers. With four pages and no match, 4 is what goes on to DeletePagesFrom.
    LONG index = score.GetPageCount();
    for (LONG i = 0; i < score.GetPageCount(); ++i)
        if (score.GetPage(i) == page) index = i;
    score.DeletePagesFrom(index, false, true);
}

// Stores the number of the measure before the changed one, by way of the active undo manager. A
// change at measure 12 stores 11; changes at 0 and at 1 both store 0, since the value is not let
// below zero.
void invalidateFrom(CSong* song, LONG measure) {
    song->SetUndoableLayoutValue(song->GetActiveUndoManager(), std::max<LONG>(measure - 1, 0));
}

}  // namespace

// Measures count from 0, so the old measure count is also the index of the first new measure and
// serves as the measure of the undo step.
int CScore::AppendMeasures(LONG count, const CMeterDef* meter, const CMeterDef* grouping, bool moveFinal) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    const LONG first = conductor->GetMeasureCount();
    return runMeasureEdit(*this, "Append Measures", first, [&] {
        const int oldEnd = song->GetViewRangeEnd();
        const int oldLast = conductor->GetMeasureCount() - 1;
        // The view range is set to the index the last new measure will have, worked out before the
        // append changes the count: 10 measures plus 4 give 13.
        song->SetViewRangeEnd(song->GetActiveUndoManager(), conductor->GetMeasureCount() + count - 1);
        conductor->AppendMeasures(count, moveFinal ? FinalBarline::MovesToEnd : FinalBarline::Stays, meter, grouping);
        // When the range ended before the old last measure, old measures come into it along with
        // the new ones. With 10 measures and a range ending at 5, measures 6 to 9 are newly in
        // range, so the whole song is marked and not just the added part.
        if (oldEnd < oldLast) conductor->MarkMeasuresDirty(0, conductor->GetMeasureCount() - 1);
    });
}

int CScore::InsertMeasures(LONG position, LONG count, const CMeterDef& meter, const CMeterDef& grouping) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    // A position equal to the measure count is kept and inserts after the last measure; values
    // further out are pulled to the nearest end.
    position = std::clamp<LONG>(position, 0, conductor->GetMeasureCount());
    return runMeasureEdit(*this, "Insert Measure", position, [&] {
        const LONG viewEnd = song->GetViewRangeEnd();
        // Beyond the view range the page is looked up by the range's end: with a range ending at
        // 20 and an insert at 30, the page holding 20 is used.
        const LONG shown = std::min<LONG>(viewEnd, position);
        CScorePage* page = FindPageOfMeasure(shown);
        // Read now because dropPagesFrom takes the page away below, while its first measure is
        // needed again after the insert.
        const LONG pageFirst = page ? page->GetFirstMeasure() : shown;
        if (page) {
            // The page's range uses the numbering from before the insert, so the tracks are marked
            // while those numbers still fit.
            POSITION pos = nullptr;
            for (CTrack* t = song->GetFirstTrack(pos, 0); t; t = song->GetNextTrack(pos))
                t->MarkMeasuresDirty(page->GetFirstMeasure(), page->GetLastMeasure());
        }
        invalidateFrom(song, position);
        dropPagesFrom(*this, shown);
        conductor->InsertMeasures(song->GetActiveUndoManager(), meter, grouping, position, count, true, true, false,
                                  true, nullptr);
        // Measures inserted past what is shown: every track is engraved again from that page on.
        if (position >= viewEnd) {
            // INT_MAX leaves the range open at its end, so it takes in the inserted measures as
            // well.
            POSITION pos = nullptr;
            for (CTrack* t = song->GetFirstTrack(pos, 0); t; t = song->GetNextTrack(pos))
                t->MarkMeasuresDirty(pageFirst, INT_MAX);
        }
    });
}

// The index must name an existing measure, or nothing happens. The count goes to the conductor as
// given, and the pages are dropped first, while the index still names the measure they were laid
// out with.
int CScore::DeleteMeasures(LONG index, LONG count) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    if (index < 0 || index >= conductor->GetMeasureCount()) return 0;
    return runMeasureEdit(*this, "Delete Measures", index, [&] {
        invalidateFrom(song, index);
        dropPagesFrom(*this, index);
        conductor->DeleteMeasures(song->GetActiveUndoManager(), index, count, true, false, true);
        // The view range end is read after the deletion, so the test uses its present value. A
        // deletion at or past that end marks the remaining measures from 0 on.
        if (index >= song->GetViewRangeEnd()) conductor->MarkMeasuresDirty(0, conductor->GetMeasureCount() - 1);
    });
}

int CScore::SetMeterOfMeasures(LONG first, LONG count, const CMeterDef& meter, const CMeterDef& grouping,
                               bool moveFinal) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    // Inclusive, and cut to the song: first 8 and count 5 in a song of 10 measures give 9 instead
    // of 12.
    const LONG last = std::min<LONG>(first + count - 1, conductor->GetMeasureCount() - 1);
    bool same = true;
    // Stops at the first measure whose meter or beat grouping differs. An empty range leaves same
    // true, so a first beyond the end of the song counts as no change and makes no undo step.
    for (LONG i = std::max<LONG>(first, 0); i <= last && same; ++i) {
        CConductorMeasure* m = conductor->GetMeasureAt(i);
        same = m->GetMeter() == meter && m->GetBeatGrouping() == grouping;
    }
    if (same) return 0;
    runMeasureEdit(*this, "Set Time Signature", first, [&] {
        invalidateFrom(song, first);
        dropPagesFrom(*this, first);
        conductor->SetMeterOfMeasures(first, last, meter, grouping, moveFinal);
        song->MarkAllMeasuresDirty(1);
    });
    // The result of EndEdit is not passed on here: 1 means the edit was run, 0 that there was
    // nothing to change.
    return 1;
}

int CScore::SplitMeasure(LONG measure, const CSlice& slice, int barlineStyle) {
    CSong* song = songOf(*this);
    if (!song) return 0;
    CConductor* conductor = song->GetConductor();
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    if (!cm) return 0;
    return runMeasureEdit(*this, "Split Measure", measure, [&] {
        dropPagesFrom(*this, measure);
        // A copy made before the split, because the meter the whole measure had is needed again
        // afterwards.
        const CMeterDef old = cm->GetMeter();
        CUndoManager* undo = song->GetActiveUndoManager();
        conductor->SplitMeasure(undo, measure, slice, barlineStyle, true);
        invalidateFrom(song, measure);
        // With a dotted or dashed barline, the measure at the old index goes on showing the meter
        // from before the split. It is fetched again by index instead of through cm, which was
        // looked up before the split.
        if (barlineStyle == kBarlineDotted || barlineStyle == kBarlineDashed)
            conductor->GetMeasureAt(measure)->SetDisplayedMeter(undo, old);
    });
}

int CScore::SplitMeasureKeepMeter(LONG measure, const CSlice& slice, LONG count) {
    CSong* song = songOf(*this);
    if (!song) return 0;
    CConductor* conductor = song->GetConductor();
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    if (!cm) return 0;
    // Meter and grouping are copied before the split, so that the measures after it can be given
    // what the undivided measure had.
    const CMeterDef meter = cm->GetMeter();
    const CMeterDef grouping = cm->GetBeatGrouping();
    return runMeasureEdit(*this, "Split Measure", measure, [&] {
        dropPagesFrom(*this, measure);
        conductor->SplitMeasure(song->GetActiveUndoManager(), measure, slice, kBarlineSingle, true);
        invalidateFrom(song, measure);
        // The range begins after the split measure: measure 4 with count 2 sets 5 and 6. With a
        // count of 0 or less the meters stay as the split left them.
        if (count > 0) conductor->SetMeterOfMeasures(measure + 1, measure + count, meter, grouping, false);
    });
}

int CScore::JoinMeasureWithNext(LONG measure) {
    CSong* song = songOf(*this);
    if (!song) return 0;
    CConductor* conductor = song->GetConductor();
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    CConductorMeasure* next = conductor->GetMeasureAt(measure + 1);
    // Both measures must be there, so the last measure of the song cannot be joined.
    if (!cm || !next) return 0;
    return runMeasureEdit(*this, "Join Measure With Next", measure, [&] {
        dropPagesFrom(*this, measure);
        // Combined while both measures still stand apart, since the join is handed the finished
        // meter. The first measure's own m_den goes along as the third argument.
        const CMeterDef joined = CMeterDef::Combine(cm->GetMeter(), next->GetMeter(), cm->GetMeter().m_den);
        conductor->JoinMeasures(song->GetActiveUndoManager(), measure, joined, true, nullptr);
        invalidateFrom(song, measure);
    });
}

// ---- page and system breaks ----

namespace {

// One layout setting of the current part at an existing conductor measure.
template <class F>
int runBreakEdit(CScore& score, const char* name, LONG measure, F&& set) {
    // Each lookup depends on the one before, so the single test of cm covers a missing song, part
    // or measure. The set function can therefore use its measure and part without testing them.
    CSong* song = songOf(score);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    CConductorMeasure* cm = part ? song->GetConductor()->GetMeasureAt(measure) : nullptr;
    if (!cm) return 0;
    return runMeasureEdit(score, name, measure, [&] { set(*cm, song->GetActiveUndoManager(), part); });
}

// The first and last measure of every system of a page, in order.
std::vector<std::pair<LONG, LONG>> systemsOf(const CScorePage& page) {
    std::vector<std::pair<LONG, LONG>> systems;
    CScoreServices* services = CScoreServices::Get();
    if (!services) return systems;
    LONG position = 0;
    for (COndrel* system = page.GetFirstSystem(position); system; system = page.GetNextSystem(position)) {
        LONG first = 0, count = 0;
        services->GetSystemMeasures(system, first, count);
        // The count becomes an inclusive end: first 8 and count 4 give 8 to 11. Systems without
        // measures are left out, so the first pair is the first system that holds any, which
        // FreezeBreaks relies on.
        if (count > 0) systems.emplace_back(first, first + count - 1);
    }
    return systems;
}

}  // namespace

int CScore::AddPageBreak(LONG measure) {
    return runBreakEdit(*this, "Add Page Break", measure,
                        [](CConductorMeasure& cm, CUndoManager* undo, CStaffArrangement* part) {
                            // The last argument is the frozen flag. False sets the break as a
                            // setting of its own, while FreezeBreaks passes true for the ones that
                            // UnfreezeBreaks takes back.
                            cm.SetPageBreak(undo, part, true, false);
                        });
}

int CScore::AddSystemBreak(LONG measure) {
    return runBreakEdit(*this, "Add System Break", measure,
                        [](CConductorMeasure& cm, CUndoManager* undo, CStaffArrangement* part) {
                            cm.SetSystemBreak(undo, part, true, false);
                        });
}

int CScore::KeepMeasureWithPrevious(LONG measure) {
    return runBreakEdit(*this, "Keep Measure With Previous", measure,
                        [](CConductorMeasure& cm, CUndoManager* undo, CStaffArrangement* part) {
                            cm.SetKeepMeasureWithPrevious(undo, part, true, false);
                        });
}

int CScore::KeepSystemWithPrevious(LONG measure) {
    return runBreakEdit(*this, "Keep System With Previous", measure,
                        [&](CConductorMeasure& cm, CUndoManager* undo, CStaffArrangement* part) {
                            cm.SetKeepSystemWithPrevious(undo, part, true, false);
                            // The system may now move to the previous page as a whole.
                            LONG first = measure, last = measure;
                            // Without services or a system for the measure, the range stays at the
                            // measure itself.
                            if (CScoreServices* services = CScoreServices::Get())
                                if (COndrel* system = FindSystemOfMeasure(measure)) {
                                    LONG count = 0;
                                    services->GetSystemMeasures(system, first, count);
                                    // The maximum keeps the measure inside the range even when the
                                    // system reports a count of 0.
                                    last = std::max(measure, first + count - 1);
                                }
                            // Begins one measure early to take in the end of the system before: a
                            // system of 8 to 11 marks 7 to 11, and one that starts at 0 marks from
                            // 0.
                            GetConductor()->MarkTracksDirty(std::max<LONG>(first - 1, 0), last);
                        });
}

// Writes the layout as it stands into the part as frozen settings, so it depends on the pages
// present now. If page 1 has systems 8 to 11 and 12 to 15, measure 8 gets a page break, 12 a
// system break, and 9 to 11 and 13 to 15 are kept with their previous measure.
int CScore::FreezeBreaks() {
    CSong* song = songOf(*this);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return 0;
    return runMeasureEdit(*this, "Freeze Page and System Breaks", 0, [&] {
        CUndoManager* undo = song->GetActiveUndoManager();
        CConductor* conductor = song->GetConductor();
        part->SetBreaksFrozen(undo, true);
        for (LONG p = 0; p < GetPageCount(); ++p) {
            const std::vector<std::pair<LONG, LONG>> systems = systemsOf(*GetPage(p));
            for (size_t s = 0; s < systems.size(); ++s) {
                const auto [first, last] = systems[s];
                CConductorMeasure* start = conductor->GetMeasureAt(first);
                if (!start) continue;
                // The first page is left out, as no page comes before it to break from.
                if (s == 0 && p > 0) start->SetPageBreak(undo, part, true, /*frozen=*/true);
                if (s > 0) {
                    // The two settings work as a pair: one holds the system on the page of the
                    // system before it, the other makes it start a new line.
                    start->SetKeepSystemWithPrevious(undo, part, true, /*frozen=*/true);
                    start->SetSystemBreak(undo, part, true, /*frozen=*/true);
                }
                for (LONG m = first + 1; m <= last; ++m)
                    if (CConductorMeasure* cm = conductor->GetMeasureAt(m))
                        cm->SetKeepMeasureWithPrevious(undo, part, true, /*frozen=*/true);
            }
        }
    });
}

int CScore::UnfreezeBreaks() {
    CSong* song = songOf(*this);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part || !part->GetBreaksFrozen()) return 0;
    return runMeasureEdit(*this, "UnFreeze Page and System Breaks", 0, [&] {
        CUndoManager* undo = song->GetActiveUndoManager();
        CConductor* conductor = song->GetConductor();
        part->SetBreaksFrozen(undo, false);
        for (int m = 0; m < conductor->GetMeasureCount(); ++m) {
            CConductorMeasure* cm = conductor->GetMeasureAt(m);
            // Looks without creating, so measures that have no settings for this part gain none
            // from the walk.
            CConductorMeasureLayoutItem* item = cm ? cm->FindLayoutItem(part, CreateMissing::No, undo) : nullptr;
            if (!item) continue;
            // An item that holds nothing besides frozen breaks is removed whole. One with other
            // settings stays and loses just its frozen part.
            if (!item->HasLayoutSettings(/*ignoreFrozen=*/true))
                cm->RemoveLayoutItem(undo, item);
            else if (item->GetFrozenBreaks() != 0)
                item->ClearFrozen(undo);
        }
        InvalidateSongLayout();
    });
}

int CScore::SetBarsPerLine(LONG count, LONG first, LONG last) {
    CSong* song = songOf(*this);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return 0;
    return runMeasureEdit(*this, "Number of Bars Per Line", first,
                          [&] { part->SetBarsPerLine(int(count), int(first), int(last)); });
}

int CScore::ResetLayoutToCurrentMeasure() {
    CSong* song = songOf(*this);
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return 0;
    // The reset runs from measure 0 through the measure of the current location, both given to the
    // part.
    return runMeasureEdit(*this, "Set Layout Default", 0, [&] {
        part->ResetLayout(0, m_currentLocation.m_measure, CStaffArrangement::kResetAllLayout);
    });
}

// Opens no undo step of its own, unlike the commands above; the changes go to whichever undo
// manager is active. The layout thread is stopped first, before the measures change.
void CScore::Rebarline(CTrackTranscriber& transcriber, bool tappedOnly) {
    CSong* song = songOf(*this);
    if (!song) return;
    StopLayoutThread();
    CUndoManager* undo = song->GetActiveUndoManager();
    CConductor* conductor = song->GetConductor();
    conductor->Rebarline(undo, transcriber, tappedOnly);
    // The measure count may differ after rebarring, so the range is set anew to the last index,
    // and the pages go from measure 0 on.
    song->SetViewRangeEnd(undo, conductor->GetMeasureCount() - 1);
    dropPagesFrom(*this, 0);
}

// Does the layout side of a change already made to the song: the layout value, the pages and the
// dirty marks. It opens no undo step either.
void CScore::RepaginateAfterSongChange(LONG measure) {
    CSong* song = songOf(*this);
    if (!song) return;
    invalidateFrom(song, measure);
    dropPagesFrom(*this, measure);
    song->MarkAllMeasuresDirty(1);
}

}  // namespace KE
