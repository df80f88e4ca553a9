#pragma once
// The meter of a performance from the tick times and pulse qualities of its
// clusters: the phase of the strongest clusters, then how many eighths make
// a beat, how many beats a group and how many groups a measure, each chosen
// by how strongly accented clusters fall on consecutive points of the grid.
#include <cstdint>
#include <vector>

#include "scrivel/foundation/MeterDef.h"

namespace KE {

struct SInferredMeter {
    CMeterDef meter;
    // Where the strongest grid falls (ticks); a barline goes there.
    std::int32_t phase = 0;
};

// times and qualities: one entry per cluster, in time order.
SInferredMeter ChooseMeterFromPulses(const std::vector<std::int32_t>& times,
                                     const std::vector<std::int32_t>& qualities);

}  // namespace KE
