/*
 * Narrows a COndrelDC to CLayoutDC; null or another kind raises an internal error.
 */
#include "scrivel/layout/LayoutDC.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

CLayoutDC* AsLayoutDC(COndrelDC* dc) {
    auto* layout = dynamic_cast<CLayoutDC*>(dc);
    if (!layout) KE_INTERNAL_ERROR();
    return layout;
}

}  // namespace KE
