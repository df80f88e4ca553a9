// The score's measure commands: the conductor's measure edits as undo steps of
// the song, with the pages from the first changed one dropped so that the next
// re-pagination lays them out again.
#include <algorithm>
#include <climits>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Song.h"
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
        score.AbortEdit(measure);
        throw;
    }
    return score.EndEdit(measure, true);
}

CSong* songOf(const CScore& score) { return dynamic_cast<CSong*>(score.GetSongOfScore()); }

// Pages from the one holding the measure (or from the last page when no page
// holds it) are dropped, their measures marked for re-engraving.
void dropPagesFrom(CScore& score, LONG measure) {
    CScorePage* page = score.FindPageOfMeasure(measure);
    LONG index = score.GetPageCount();
    for (LONG i = 0; i < score.GetPageCount(); ++i)
        if (score.GetPage(i) == page) index = i;
    score.DeletePagesFrom(index, false, true);
}

void invalidateFrom(CSong* song, LONG measure) {
    song->SetUndoableLayoutValue(song->GetActiveUndoManager(), std::max<LONG>(measure - 1, 0));
}

}  // namespace

int CScore::AppendMeasures(LONG count, const CMeterDef* meter, const CMeterDef* grouping, bool moveFinal) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    const LONG first = conductor->GetMeasureCount();
    return runMeasureEdit(*this, "Append Measures", first, [&] {
        const int oldEnd = song->GetViewRangeEnd();
        const int oldLast = conductor->GetMeasureCount() - 1;
        song->SetViewRangeEnd(song->GetActiveUndoManager(), conductor->GetMeasureCount() + count - 1);
        conductor->AppendMeasures(count, moveFinal ? FinalBarline::MovesToEnd : FinalBarline::Stays, meter, grouping);
        if (oldEnd < oldLast) conductor->MarkMeasuresDirty(0, conductor->GetMeasureCount() - 1);
    });
}

int CScore::InsertMeasures(LONG position, LONG count, const CMeterDef& meter, const CMeterDef& grouping) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    position = std::clamp<LONG>(position, 0, conductor->GetMeasureCount());
    return runMeasureEdit(*this, "Insert Measure", position, [&] {
        const LONG viewEnd = song->GetViewRangeEnd();
        const LONG shown = std::min<LONG>(viewEnd, position);
        CScorePage* page = FindPageOfMeasure(shown);
        const LONG pageFirst = page ? page->GetFirstMeasure() : shown;
        if (page) {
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
            POSITION pos = nullptr;
            for (CTrack* t = song->GetFirstTrack(pos, 0); t; t = song->GetNextTrack(pos))
                t->MarkMeasuresDirty(pageFirst, INT_MAX);
        }
    });
}

int CScore::DeleteMeasures(LONG index, LONG count) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    if (index < 0 || index >= conductor->GetMeasureCount()) return 0;
    return runMeasureEdit(*this, "Delete Measures", index, [&] {
        invalidateFrom(song, index);
        dropPagesFrom(*this, index);
        conductor->DeleteMeasures(song->GetActiveUndoManager(), index, count, true, false, true);
        if (index >= song->GetViewRangeEnd()) conductor->MarkMeasuresDirty(0, conductor->GetMeasureCount() - 1);
    });
}

int CScore::SetMeterOfMeasures(LONG first, LONG count, const CMeterDef& meter, const CMeterDef& grouping,
                               bool moveFinal) {
    CSong* song = songOf(*this);
    if (!song || count <= 0) return 0;
    CConductor* conductor = song->GetConductor();
    const LONG last = std::min<LONG>(first + count - 1, conductor->GetMeasureCount() - 1);
    bool same = true;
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
        const CMeterDef old = cm->GetMeter();
        CUndoManager* undo = song->GetActiveUndoManager();
        conductor->SplitMeasure(undo, measure, slice, barlineStyle, true);
        invalidateFrom(song, measure);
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
    const CMeterDef meter = cm->GetMeter();
    const CMeterDef grouping = cm->GetBeatGrouping();
    return runMeasureEdit(*this, "Split Measure", measure, [&] {
        dropPagesFrom(*this, measure);
        conductor->SplitMeasure(song->GetActiveUndoManager(), measure, slice, kBarlineSingle, true);
        invalidateFrom(song, measure);
        if (count > 0) conductor->SetMeterOfMeasures(measure + 1, measure + count, meter, grouping, false);
    });
}

int CScore::JoinMeasureWithNext(LONG measure) {
    CSong* song = songOf(*this);
    if (!song) return 0;
    CConductor* conductor = song->GetConductor();
    CConductorMeasure* cm = conductor->GetMeasureAt(measure);
    CConductorMeasure* next = conductor->GetMeasureAt(measure + 1);
    if (!cm || !next) return 0;
    return runMeasureEdit(*this, "Join Measure With Next", measure, [&] {
        dropPagesFrom(*this, measure);
        const CMeterDef joined = CMeterDef::Combine(cm->GetMeter(), next->GetMeter(), cm->GetMeter().m_den);
        conductor->JoinMeasures(song->GetActiveUndoManager(), measure, joined, true, nullptr);
        invalidateFrom(song, measure);
    });
}

void CScore::Rebarline(CTrackTranscriber& transcriber, bool tappedOnly) {
    CSong* song = songOf(*this);
    if (!song) return;
    StopLayoutThread();
    CUndoManager* undo = song->GetActiveUndoManager();
    CConductor* conductor = song->GetConductor();
    conductor->Rebarline(undo, transcriber, tappedOnly);
    song->SetViewRangeEnd(undo, conductor->GetMeasureCount() - 1);
    dropPagesFrom(*this, 0);
}

void CScore::RepaginateAfterSongChange(LONG measure) {
    CSong* song = songOf(*this);
    if (!song) return;
    invalidateFrom(song, measure);
    dropPagesFrom(*this, measure);
    song->MarkAllMeasuresDirty(1);
}

}  // namespace KE
