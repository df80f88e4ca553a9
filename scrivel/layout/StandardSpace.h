#pragma once
// Standard horizontal space of a duration and of the columns before and after
// a measure's notes (clef, key, meter, barlines, space objects), in logical
// units at a horizontal spacing percentage.
#include "platform/core/Types.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

// A lower bound of space per tick (window view): numerator/denominator units
// per tick; a numerator of 0 sets no bound.
struct CMinimumSpace {
    LONG numerator = 0;
    LONG denominator = 0;
};

// The first row whose duration reaches `ticks`, scaled by the percentage, and
// at least the minimum space of that many ticks.
LONG StandardSpaceForDuration(LONG ticks, LONG percent, const CMinimumSpace& minimum = {});

// The space of a before-start or after-end column; a position outside the
// table is an internal error.
LONG StandardSpaceForSentinel(const CSlice& position, LONG percent);

// Whether the table knows the position.
bool IsSpacedSentinel(const CSlice& position);

}  // namespace KE
