#pragma once
// Staff content stacking: the cells of each kind row of a staff are stacked
// so that no row collides with the rows nearer the staff (kinds 0 to 10 above
// it, 12 to 17 below, 11 the staff row itself), and the staff gets its
// outline above and below its top line, from which the system stacks staves.
#include "platform/core/Types.h"

namespace KE {

class CLayoutDC;
class CLayoutHooks;
class CStaff;
class CSystem;

// What a row above the staff keeps clear of everything nearer the staff:
// half a staff space, so that a tempo mark or a rehearsal mark never sits
// on the clef or the notes below it.
constexpr LONG kRowClearanceAbove = 32;

// First pass, every shown staff: the staff row's cells, beams, ties and tuplets.
void StackStaffContents(CSystem& system, CLayoutDC* dc);
// Second pass, every staff: the other rows, the system's spanning pieces
// (in the rows the hooks name), the row offsets and the outlines. A hidden
// staff gets empty outlines of one full-width segment of extent 0.
void StackStaffContentsFinal(CSystem& system, CLayoutDC* dc, LONG minimumStaffHeight, CLayoutHooks& hooks);

// The staff-row extents of a measure's beams, ties and tuplets.
void AddMeasureAttachments(CStaff& staff, CLayoutDC* dc);

}  // namespace KE
