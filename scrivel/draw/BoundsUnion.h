#pragma once
// The union of two glyph bounds where a null rectangle means "nothing drawn".
// Unlike CRect's union, a drawn but empty rectangle (a line, a point) still
// counts.
#include <algorithm>

#include "platform/core/Rect.h"

namespace KE {

inline CRect UnionBounds(const CRect& a, const CRect& b) {
    if (a.IsRectNull()) return b;
    if (b.IsRectNull()) return a;
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

}  // namespace KE
