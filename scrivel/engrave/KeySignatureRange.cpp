/*
 * Sets one key on each existing measure of a range and marks it for engraving again.
 */
#include "scrivel/engrave/KeySignatureRange.h"

#include <algorithm>

#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

LONG SetKeySignatureOfMeasures(CTrack& track, CUndoManager* undo, LONG first, LONG last, int count, int kind,
                               bool concert, bool naturals) {
    // In a track of ten measures a last of 12 becomes 9, while a first of 10 returns -1.
    last = std::min<LONG>(last, track.GetMeasureCount() - 1);
    if (first < 0 || first > last) return -1;
    for (LONG i = first; i <= last; ++i) {
        // Measures not yet made are skipped, not created, yet the returned last still counts them.
        CTrackMeasure* m = track.GetMeasure(int(i), undo, CreateMissing::No);
        if (!m) continue;
        m->SetKeySignature(undo, count, kind, !concert);
        if (i == first) m->SetKeyChangeFlag(undo, naturals);
        m->MarkDirty();
    }
    if (naturals)
        if (CTrackMeasure* after = track.GetMeasure(int(last + 1), undo, CreateMissing::No)) {
            after->SetKeyChangeFlag(undo, true);
            after->MarkDirty();
        }
    return last;
}

}  // namespace KE
