#pragma once
// What the ornament tests read of drawn note heads, apart from the engraved
// ornament headers (their accidental names clash with the heads').
#include <cstddef>
#include <vector>

#include "platform/core/Rect.h"
#include "platform/core/Types.h"

namespace KE {
class CChord;
class COndrel;
class COndrelDC;
}  // namespace KE

namespace KE::test {

std::vector<COndrel*> HeadsOf(const CChord& chord);
int HeadPitch(const CChord& chord, size_t index);
CRect HeadBounds(const CChord& chord, size_t index, COndrelDC* dc);
LONG HeadAccidental(const CChord& chord, size_t index);
// Relative to the chord, like the signs' geometry.
LONG HeadAccidentalX(const CChord& chord, size_t index);
// The hit rectangle of the arc of the tie leaving the top head (empty without one).
CRect TopHeadTieArc(const CChord& chord, COndrelDC* dc);

}  // namespace KE::test
