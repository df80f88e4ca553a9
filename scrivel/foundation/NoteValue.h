#pragma once
// Note-value arithmetic: grids of binary note values, dots and tuplets.
// Lengths in ticks, 1920 to the whole note.
#include "platform/core/Types.h"

namespace KE {

LONG RoundDownToGrid15(LONG n);
LONG RoundToNoteGrid15(LONG n);
LONG RoundToMultipleOf15(LONG n);
// Decomposes a length into (level: quarter 0, eighth 1, half -1 ...), dots and
// tuplet count (0, 3 or 5). True when the length is such a note value.
bool FactorTupletRatio(LONG length, LONG& level, LONG& dots, LONG& tuplet);
LONG DurationFromValue(LONG base, LONG dots, LONG tuplet);
LONG DurationFromLevel(LONG level, LONG dots, LONG tuplet);

}  // namespace KE
