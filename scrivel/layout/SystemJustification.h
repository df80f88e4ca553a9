#pragma once
// Justification of a system: spreads the free width over the time columns of
// its measures by their ideal widths, places the columns and measures, and
// leaves the song's last system ragged when it is much shorter than the line.
#include "platform/core/Types.h"

namespace KE {

class CLayoutDC;
class CSystem;

// `lastSystem`: the system holds the song's last measure to lay out.
void JustifySystem(CSystem& system, CLayoutDC* dc, LONG available, bool lastSystem);

}  // namespace KE
