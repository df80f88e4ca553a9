// The tuplet zone the export tests' triplet needs (its own file: the song's
// zone header and the symbols' voice names cannot meet).
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace musicxmltest {
namespace {
using namespace KE;
}

void AddTripletZone(CTrackMeasure* measure) {
    new CTrackMeasureZone(nullptr, measure, CSlice::FromTicks(0), kVoiceUpper, 3);
    new CTrackMeasureZone(nullptr, measure, CSlice::FromTicks(480), kVoiceUpper, 0);
}

}  // namespace musicxmltest
