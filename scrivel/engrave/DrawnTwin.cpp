/*
 * Checks that a drawn object has the class its engraved object expects, and starts the unlinking
 * of twins from the first one.
 */
#include "scrivel/engrave/DrawnTwin.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"

namespace KE {

void CheckDrawnTwinClass(const COndrel* drawn, const char* className) {
    if (!drawn) return;
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    if (!cls || !drawn->IsKindOf(cls)) KE_INTERNAL_ERROR();
}

void ReleaseDrawnTwins(COndrel* first) {
    if (first && first->GetEngrave()) first->UnlinkEngrave(true);
}

}  // namespace KE
