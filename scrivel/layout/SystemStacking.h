#pragma once
// Staves in a system: each shown staff goes as close below the one above as
// their outlines allow (or the part's staff-distance override spreads them),
// giving the system its outline above and below its baseline.
#include "platform/core/Types.h"

namespace KE {

class CLayoutDC;
class CSystem;

// The system's skylines must be empty and it must show a staff (internal errors).
void StackStaves(CSystem& system, CLayoutDC* dc, bool pageView);

}  // namespace KE
