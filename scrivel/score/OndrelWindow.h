#pragma once
// COndrelWindow: the window a highlight change invalidates (the score view).
#include "scrivel/foundation/OndrelGeometry.h"

namespace KE {

class COndrelWindow {
public:
    virtual ~COndrelWindow() = default;
    // A device rectangle to be redrawn, with its background erased when asked.
    virtual void InvalidateRect(const CRect& device, bool erase) = 0;
};

}  // namespace KE
