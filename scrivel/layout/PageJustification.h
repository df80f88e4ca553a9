#pragma once
// Vertical justification of a page: the height left below the systems is
// spread over the gaps between systems and between the staves of each system
// by their weights, then every system and staff gets its final y.
#include "platform/core/Types.h"

namespace KE {

class CBlockRegion;
class CLayoutDC;
class CPage;
class CSystem;

struct CPageJustification {
    bool pageView = true;
    // The part's gap between systems.
    LONG systemGap = 96;
    // The score's weights of a gap between systems and between staves.
    LONG systemWeight = 5;
    LONG staffWeight = 3;
    // The part lays systems out at fixed heights.
    bool fixedHeights = false;
    LONG fixedSystemGap = 192;
};

// Places the shown staves of a system below the page skyline (page
// coordinates), spreading a staff-distance override over the gaps and adding
// the extra space per staff gap.
void PlaceStaves(CSystem& system, const CBlockRegion& pageSkyline, LONG extraPerStaffGap, CLayoutDC* dc);

void JustifySystems(CPage& page, CLayoutDC* dc, const CPageJustification& params);

}  // namespace KE
