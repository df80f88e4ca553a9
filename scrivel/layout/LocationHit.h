#pragma once
// CLocationHit: one candidate position of the location finder: its ticks from
// the measure start and the tuplet zone that covers it (group, start and end
// in ticks; group 0 and the measure's length without a zone).
#include "platform/core/Types.h"

namespace KE {

struct CLocationHit {
    LONG position = 0;
    LONG group = 0;
    LONG start = 0;
    LONG end = 0;
    // Every hit holds 0 in both.
    LONG reserved1 = 0;
    LONG reserved2 = 0;
};

}  // namespace KE
