// Staves in a system: each shown staff goes as close below the one above as
// their outlines allow (or the part's staff-distance override spreads them),
// giving the system its outline above and below its baseline.
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"

namespace KE {

void CSystem::StackStaves(CLayoutDC* dc, bool pageView) {
    CSystem& system = *this;
    if (!system.GetTopSkyline().IsEmpty() || !system.GetBottomSkyline().IsEmpty()) KE_INTERNAL_ERROR();
    CStaff* previous = nullptr;
    LONG total = 0;
    LONG automatic = dc->GetStaffHeight();
    for (CStaff* staff : system.GetStaves()) {
        if (staff->IsHiddenInSystem()) continue;
        if (!previous) {
            system.GetTopSkyline().Assign(staff->GetTopOutline());
            staff->SetTopLine(0);
            previous = staff;
            continue;
        }
        LONG distance = CBlockRegion::PlaceBelow(&previous->GetBottomOutline(), &staff->GetTopOutline());
        if (!previous->IsConductorStaff()) automatic += distance;
        total += distance;
        staff->SetTopLine(total);
        previous = staff;
    }
    if (!previous) KE_INTERNAL_ERROR();
    system.SetAutoStackHeight(automatic);
    // The override is the stack's height; its difference from the automatic
    // height is spread over the gaps as the staves are placed.
    if (LONG override = system.GetStaffDistanceOverride(pageView)) total += override - automatic;
    system.GetBottomSkyline().Assign(previous->GetBottomOutline());
    system.GetBottomSkyline().AddToExtents(total);
    system.SetTopExtent(system.GetTopSkyline().GetMaxExtent());

    // The skylines meet the page's, whose x starts at the content's left edge.
    if (LONG indent = system.GetStaffLeft()) {
        system.GetTopSkyline().ShiftAxis(indent);
        system.GetBottomSkyline().ShiftAxis(indent);
        for (CStaff* staff : system.GetStaves()) {
            staff->GetTopOutline().ShiftAxis(indent);
            staff->GetBottomOutline().ShiftAxis(indent);
        }
    }
}

}  // namespace KE
