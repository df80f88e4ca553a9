#include "scrivel/symbols/SymbolDC.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/ScrivelLayoutDC.h"

namespace KE {

CScrivelDC* FindScrivelDC(COndrelDC* dc) {
    if (auto* layout = dynamic_cast<CScrivelLayoutDC*>(dc)) return &layout->GetScrivelDC();
    return dynamic_cast<CScrivelDC*>(dc);
}

CScrivelDC& GetScrivelDC(COndrelDC* dc) {
    CScrivelDC* scrivel = FindScrivelDC(dc);
    if (!scrivel) KE_INTERNAL_ERROR();
    return *scrivel;
}

}  // namespace KE
