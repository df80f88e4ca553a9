/*
 * Readies a range of measures for engraving in two stages: dirty marks first spread in the song's
 * tracks, then the staff measures drawn from them are swapped out in the score. The marks on the
 * track measures are the state both stages share, so all tracks are widened before the first staff
 * measure is replaced. The spreading looks at what stands at the very start of a measure, where a
 * tie or an ornament from the measure before shows itself.
 */
#include "scrivel/layout/DirtyMeasures.h"

#include <algorithm>
#include <vector>

#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// A measure the track does not hold counts as clean, and asking does not create it.
bool IsDirty(CTrack& track, LONG measure) {
    CTrackMeasure* m = track.GetMeasure(measure, nullptr, CreateMissing::No);
    return m && m->IsDirty();
}

// The slice at the very start of a measure, not created.
CTrackMeasureSlice* StartSlice(CTrack& track, LONG measure) {
    CTrackMeasure* m = track.GetMeasure(measure, nullptr, CreateMissing::No);
    CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr;
    return s && s->GetValue().IsZero() ? s : nullptr;
}

// Looks backward from first, then forward from last, each time only if that end is itself dirty
// and has a neighbour in the track.
void ExtendOnce(CTrack& track, LONG first, LONG last) {
    if (first > 0 && IsDirty(track, first))
        if (CTrackMeasureSlice* slice = StartSlice(track, first)) {
            LONG earliest = first;
            for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice()) {
                if (!n->IsTieContinuation()) continue;
                // A tie can run through several measures, so its first piece sets the bound: with
                // first = 5 and a head in measure 3, measures 3 and 4 are marked.
                CTrackMeasureNote* head = n->GetFirstPieceOfEvent();
                if (head->GetSlice()) earliest = std::min(earliest, head->GetSlice()->GetLocation().m_measure);
            }
            for (CTrackMeasureOrnament* o = slice->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                CLocation start, end;
                int included = 0;
                o->GetSpan(start, end, included);
                earliest = std::min(earliest, start.m_measure);
            }
            if (earliest < first) track.MarkMeasuresDirty(std::max<LONG>(0, earliest), first - 1);
        }
    if (last < track.GetMeasureCount() - 1 && IsDirty(track, last))
        if (CTrackMeasureSlice* slice = StartSlice(track, last + 1)) {
            LONG latest = last;
            for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
                if (n->IsTieContinuation()) latest = std::max(latest, n->GetEndLocation().m_measure);
            for (CTrackMeasureOrnament* o = slice->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                CLocation start, end;
                int included = 0;
                o->GetSpan(start, end, included);
                latest = std::max(latest, end.m_measure);
            }
            // An end past the track's last measure is cut back to it before marking.
            latest = std::min<LONG>(latest, track.GetMeasureCount() - 1);
            if (latest > last) track.MarkMeasuresDirty(last + 1, latest);
        }
}

}  // namespace

void ExtendDirtyRange(CTrack& track, LONG first, LONG last, bool singleStep) {
    ExtendOnce(track, first, last);
    if (singleStep) return;
    for (LONG m = first; m < last;) {
        if (!IsDirty(track, m)) {
            ++m;
            continue;
        }
        LONG runEnd = m;
        while (runEnd + 1 <= last && IsDirty(track, runEnd + 1)) ++runEnd;
        if (runEnd < last) ExtendOnce(track, m, runEnd);
        // The measures just marked after the run are met next as a run of their own: if 2 to 3
        // reaches into 5, the next run starts at 4.
        m = runEnd + 1;
    }
}

void PrepareDirtyMeasures(CSong& song, CScore& score, LONG first, LONG last) {
    POSITION pos = nullptr;
    for (CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos))
        ExtendDirtyRange(*track, first, last, false);
    for (LONG a = first; a <= last; ++a) {
        auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(a));
        if (!system) continue;
        bool replaced = false;
        for (CStaff* staff : system->GetStaves()) {
            CMeasure* measure = staff->GetMeasure(a);
            CTrackMeasure* tm = measure ? measure->GetTrackMeasureCached() : nullptr;
            if (!tm || !tm->NeedsEngraving()) continue;
            staff->ReplaceMeasure(measure);
            replaced = true;
        }
        // The time columns belong to the whole system, so they are cleared once, after all its
        // staves have dropped their old content.
        if (replaced)
            if (CVerticalMeasure* vm = system->GetVerticalMeasure(a)) vm->DeleteEmptySlices();
    }
}

}  // namespace KE
