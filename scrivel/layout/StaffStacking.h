#pragma once
// Staff content stacking (CStaff::StackContents and the system's two passes
// over its staves, in StaffStacking.cpp): the cells of each kind row of a
// staff are stacked so that no row collides with the rows nearer the staff
// (kinds 0 to 10 above it, 12 to 17 below, 11 the staff row itself), and the
// staff gets its outline above and below its top line, from which the system
// stacks staves.
#include "platform/core/Types.h"

namespace KE {

// What a row above the staff keeps clear of everything nearer the staff:
// half a staff space, so that a tempo mark or a rehearsal mark never sits
// on the clef or the notes below it.
constexpr LONG kRowClearanceAbove = 32;

}  // namespace KE
