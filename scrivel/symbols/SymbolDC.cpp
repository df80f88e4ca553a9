/*
 * Gets from a page tree context to the glyph context behind it, and turns collected extents into
 * bounds.
 */
#include "scrivel/symbols/SymbolDC.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/ScrivelLayoutDC.h"
#include "scrivel/score/Ondrel.h"

namespace KE {

CScrivelDC* FindScrivelDC(COndrelDC* dc) {
    // Layout's adapter gives up its inner context; a null dc fails both casts and yields null.
    if (auto* layout = dynamic_cast<CScrivelLayoutDC*>(dc)) return &layout->GetScrivelDC();
    return dynamic_cast<CScrivelDC*>(dc);
}

CScrivelDC& GetScrivelDC(COndrelDC* dc) {
    CScrivelDC* scrivel = FindScrivelDC(dc);
    if (!scrivel) KE_INTERNAL_ERROR();
    return *scrivel;
}

CRect CollectedExtent(COndrel* object, COndrelDC* dc, LONG side) {
    CRect r;
    object->GetExtentRect(r, dc, false, side);
    if (r.left > r.right || r.top > r.bottom) return CRect();
    return r;
}

}  // namespace KE
