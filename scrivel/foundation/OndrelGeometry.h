#pragma once
// Points, sizes and rectangles of the drawn tree, in logical page units (or
// device units where a function says so), and the origin sentinel.
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/Size.h"
#include "platform/core/Types.h"

namespace KE {

using ::CPoint;
using ::CRect;
using ::CSize;

// The origin that an operation taking a parent origin computes itself.
constexpr LONG kOriginUnknown = -32767;
constexpr CPoint kOriginSentinel{kOriginUnknown, kOriginUnknown};
inline bool IsOriginSentinel(const CPoint& p) { return p.x == kOriginUnknown && p.y == kOriginUnknown; }

// True when the two overlap with a non-empty intersection.
inline bool RectsIntersect(const CRect& a, const CRect& b) {
    CRect r;
    return r.IntersectRect(a, b);
}
// `inner` lies inside `outer` (edges may touch).
inline bool RectInside(const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace KE
