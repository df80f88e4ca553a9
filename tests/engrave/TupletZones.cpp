/*
 * Marks ticks of a measure as a tuplet by placing zones: one carries the number from the start,
 * another with number 0 ends it.
 */
#include "TupletZones.h"

#include "scrivel/foundation/Slice.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE::test {

void MakeTupletZone(CTrackMeasure* measure, LONG start, LONG end, int number) {
    CTrackMeasureZone* first = measure->GetFirstZone();
    if (start == 0) {
        first->SetTupletNumber(nullptr, number);
    } else {
        new CTrackMeasureZone(nullptr, measure, CSlice::FromTicks(start), kVoiceSingle, number);
    }
    // A tuplet reaching the barline needs no closing zone: in 4/4, end 1920 adds none, end 960
    // does.
    if (end < measure->GetMeter().GetMeasureTicks())
        new CTrackMeasureZone(nullptr, measure, CSlice::FromTicks(end), kVoiceSingle, 0);
}

}  // namespace KE::test
