#pragma once
// Horizontal spacing of one vertical measure: how wide each time column is,
// from the standard space of the durations between columns and from the
// shapes of the objects that stand in them (no object may overlap the next
// column's), and so how wide the measure is.
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/layout/StandardSpace.h"

namespace KE {

class CConductorMeasure;
class CLayoutDC;
class CVerticalMeasure;
class CVerticalSlice;

struct CMeasureSpacing {
    CLayoutDC* dc = nullptr;
    // The part's horizontal spacing percentage (the measure's own is applied on top).
    LONG percent = 100;
    // The measure's own percentage from the part's layout item (100 without one).
    LONG measurePercent = 100;
    CMinimumSpace minimum;
    // Extra space records of the measure; may be null.
    const CConductorMeasure* conductorMeasure = nullptr;
};

// A note or rest that starts at one column and lasts to a later position,
// with the space it needs in total.
struct CPendingSpan {
    CSlice start;
    CSlice end;
    LONG space = 0;
};

// The ideal width of a column from the durations that start or continue at it.
LONG SliceIdealWidth(CVerticalSlice& slice, std::vector<CPendingSpan>& spans, LONG percent,
                     const CMinimumSpace& minimum, const CSlice& measureEnd);

// Sets each column's x, ideal width and width, and the measure's width and
// total ideal width; returns the width.
LONG ComputeMeasureWidth(CVerticalMeasure& measure, const CMeasureSpacing& spacing);

}  // namespace KE
