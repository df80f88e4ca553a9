#pragma once
// Justification of a system: spreads the free width over the time columns of
// its measures by their ideal widths, places the columns and measures, and
// leaves the song's last system ragged when it is much shorter than the line.
#include "platform/core/Types.h"

namespace KE {

// CSystem::Justify is defined with its helpers in SystemJustification.cpp.

}  // namespace KE
