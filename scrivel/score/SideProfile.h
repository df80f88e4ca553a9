#pragma once
// CSideProfile: the side profile (block region) that side accumulation fills.
// Layout's block region implements it by merging a one-segment region.
#include "platform/core/Types.h"

namespace KE {

class CSideProfile {
public:
    virtual ~CSideProfile() = default;
    // Merges the segment from..to with the given extent, keeping the larger
    // extent where segments overlap.
    virtual void AddSegment(LONG from, LONG to, LONG extent) = 0;
};

}  // namespace KE
