#pragma once
// One cluster of a track's played notes: notes struck together (arpeggios and
// rolled chords included) that are written at one position.
#include <cstdint>

#include "scrivel/transcribe/MeasurePos.h"

namespace KE {

struct CNoteCluster {
    int index = 0;
    // Time in ticks (after ComputeTimes), onset in work time, and the work
    // time to the next cluster's onset (at most 30000).
    std::int32_t time = 0;
    std::int32_t onset = 0;
    std::int32_t span = 0;
    // Its notes: firstNote .. firstNote + noteCount - 1 of the gathered array.
    int firstNote = 0;
    int noteCount = 1;
    // Where the quantiser wrote it; undefined until then.
    SMeasurePos location;
    // Tuplet membership: kind 0, 3 or 5; offset from the tuplet's start in
    // written ticks (nominal offset × kind / normal count); the nominal
    // length of the interval the tuplet fills.
    int tupletKind = 0;
    std::int32_t tupletPosition = 0;
    std::int32_t tupletSpan = 0;
    // How accented the cluster is; only the meter inference sets it, and the
    // quantiser's nearest-cluster search prefers higher values.
    std::int32_t pulseQuality = 0;
};

}  // namespace KE
