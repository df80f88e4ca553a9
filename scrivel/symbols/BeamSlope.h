#pragma once
// The slope a beam may take between its outer stems, as a fraction rise/run:
// steep beams are held to 15 %, near-flat ones laid flat. Engraving and
// layout-time fitting must agree on it, or a beam jumps when it is re-laid.
#include <cstdlib>

namespace KE {

struct SBeamSlope {
    long rise = 0;
    long run = 1;
};

inline SBeamSlope ClampBeamSlope(long dy, long dx) {
    constexpr long kMaxSlope = 15;  // hundredths
    constexpr long kFlatBelow = 6;  // hundredths
    if (dx * kMaxSlope < std::labs(dy) * 100) return {dy > 0 ? kMaxSlope : -kMaxSlope, 100};
    if (std::labs(dy) * 100 < dx * kFlatBelow) return {0, 1};
    return {dy, dx};
}

}  // namespace KE
