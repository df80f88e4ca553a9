/*
 * Walks the clusters in order and lets the first member of each tuplet place the whole zone; later
 * members lie before the zone's end and are skipped.
 */
#include "scrivel/transcribe/TupletZoneCreation.h"

#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/TupletKinds.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void CreateTupletZones(const CNoteClusterArray& clusters, CWrittenTrack& written) {
    SMeasurePos lastEnd(0, 0);
    for (const CNoteCluster& c : clusters.GetClusters()) {
        if (c.tupletKind == 0 || c.location < lastEnd) continue;
        // A triplet member with tupletPosition 240 gives 240 * 2 / 3 = 160 ticks back to the
        // zone's start.
        const std::int32_t back = c.tupletPosition * GetTupletNormalCount(c.tupletKind) / c.tupletKind;
        const SMeasurePos start = written.Offset(c.location, -back);
        CWrittenMeasure* m = written.GetOrCreateMeasure(start.measure);
        m->SetTupletZone(start.tick, start.tick + c.tupletSpan, c.tupletKind);
        lastEnd = written.Offset(start, c.tupletSpan);
    }
}

}  // namespace KE
