/*
 * Rebuilds a measure's list of clef changes from the track measure, then gives its chords their
 * clefs from that list, so the rebuild has to run before the assignment.
 */
#include "scrivel/engrave/MidMeasureClefs.h"

#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE {

void RebuildMidMeasureClefs(const CTrackMeasure& measure, SEngravedMeasure& out) {
    out.clefChanges.clear();
    for (const CTrackMidMeasureClef* c = measure.GetFirstMidMeasureClef(); c; c = c->GetNext()) {
        if (!c->GetPosition().IsNormal()) continue;
        const LONG position = c->GetPosition().ToTicks();
        // The written length must already be set: with a length of 480, a clef at 479 stays and
        // one at 480 goes.
        if (position <= 0 || position >= out.written.length) continue;
        out.clefChanges.push_back({position, c->GetClef()});
    }
}

void AssignClefsToChords(SEngravedMeasure& measure) {
    for (SWrittenChord& chord : measure.written.chords) {
        chord.clef = measure.clef;
        // The list is in order of position.
        for (const SClefChange& change : measure.clefChanges) {
            if (change.position > chord.position) break;
            chord.clef = change.clef;
        }
    }
}

}  // namespace KE
