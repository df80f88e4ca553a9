#pragma once
// The metrically strongest position after one offset and not after another in
// a measure: where a written note best ends inside a window.
#include <cstdint>

namespace KE {

class CMeterDef;

// Offsets in ticks from the measure start; b is kept below the measure's
// length. When a >= b the answer is a; when both fall in one step of the
// 15-tick grid (dotted-quarter grid in eighth-note meters) the answer is the
// start of the next step, which may lie up to one step beyond b.
std::int32_t GetStrongestPositionBetween(const CMeterDef& meter, std::int32_t measureLength, std::int32_t a,
                                         std::int32_t b);

}  // namespace KE
