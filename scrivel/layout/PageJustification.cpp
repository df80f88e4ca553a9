/*
 * Turns the height a page has left into final baselines, rectangles and staff positions.
 * JustifySystems either hands over to fixed stacking or works out two extras, one per staff gap
 * and one per system gap, and then walks the systems in order. The page skyline carries the lower
 * edge of one system to the next, and PlaceStaves does the same between the staves of a system. A
 * system's baseline must be set before PlaceStaves runs, which subtracts it from page positions.
 */
#include "scrivel/layout/PageJustification.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/StaffDescription.h"

namespace KE {

namespace {

// The most a gap between staves and a gap between systems grows.
constexpr LONG kMaxExtraStaffGap = 480;
constexpr LONG kMaxExtraSystemGap = 960;

LONG ShownTrackStaves(const CSystem& system) { return system.CountShownStaves(false, false); }

// Stacks staves by nominal height without comparing their outlines. Staff tops are relative to the
// system: two shown staves of height 400 get 0 and 400.
void PlaceSystemsFixed(CPage& page, CLayoutDC* dc, const CPageJustification& params) {
    LONG y = page.GetReservedTop();
    for (CSystem* system : page.GetSystems()) {
        LONG staffY = 0;
        for (CStaff* staff : system->GetStaves()) {
            if (staff->IsHiddenInSystem()) continue;
            staff->SetTopLine(staffY);
            CStaffDescription* d = staff->GetStaffDescription();
            staffY += d ? d->GetFixedStaffHeight() : dc->GetStaffHeight();
        }
        LONG top = system->GetTopSkyline().GetMaxExtent();
        system->SetBaseline(y + top);
        system->SetRect(system->GetStaffLeft(), y, page.GetContentWidth(), y + top + staffY);
        system->SetMeasureLayoutsDone();
        y += top + staffY + params.fixedSystemGap;
    }
    page.SetUsedHeight(y);
}

}  // namespace

void PlaceStaves(CSystem& system, const CBlockRegion& pageSkyline, LONG extraPerStaffGap, CLayoutDC* dc) {
    LONG shown = ShownTrackStaves(system);
    LONG override = system.GetStaffDistanceOverride(system.IsPageView());
    LONG spread = override ? override - system.GetAutoStackHeight() : 0;
    CBlockRegion running;
    running.Assign(pageSkyline);
    LONG k = 0;
    for (CStaff* staff : system.GetStaves()) {
        if (staff->IsHiddenInSystem()) continue;
        LONG placement = CBlockRegion::PlaceBelow(&running, &staff->GetTopOutline());
        // The running skyline leaves the share out, so each share counts from the first track
        // staff: a spread of 90 over four staves gives 0, 30, 60 and 90.
        LONG share = 0;
        bool conductor = staff->IsConductorStaff();
        // The override's difference is spread evenly over the gaps between the track staves.
        if (!conductor && shown >= 2) share = static_cast<LONG>(std::int64_t(k) * spread / (shown - 1));
        LONG base = staff->GetStaffSpacingItem().value_or(0);
        staff->SetTopLine(placement + base - system.GetBaseline() + share);
        running.RemoveAll();
        staff->GetBottomOutline().CopyWithOffset(&running, placement);
        if (!conductor) {
            // The extra goes into the skyline and so carries on to all staves below, unlike the
            // share above.
            running.AddToExtents(extraPerStaffGap);
            ++k;
        }
    }
}

void JustifySystems(CPage& page, CLayoutDC* dc, const CPageJustification& params) {
    if (params.fixedHeights) {
        PlaceSystemsFixed(page, dc, params);
        return;
    }
    LONG free = page.GetSystemsHeight() - page.GetUsedHeight();
    page.SetOverhang(0);
    // Outside page view nothing is stretched: 1200 used of 1000 gives an overhang of 200, and
    // spare height stays unused.
    if (!params.pageView && free < 0) {
        page.SetOverhang(-free);
        free = 0;
    }
    if (!params.pageView) free = 0;
    const auto& systems = page.GetSystems();
    LONG systemGaps = std::max<LONG>(0, static_cast<LONG>(systems.size()) - 1);
    LONG staffGaps = 0;
    for (CSystem* s : systems)
        if (!s->GetStaffDistanceOverride(params.pageView)) staffGaps += std::max<LONG>(0, ShownTrackStaves(*s) - 1);
    // With weights 5 and 3, two system gaps and nine staff gaps weigh 37; 3700 free then gives 500
    // per system gap and 300 per staff gap.
    LONG weighted = params.systemWeight * systemGaps + params.staffWeight * staffGaps;
    LONG extraStaff = 0, extraSystem = 0;
    if (weighted > 0 && free > 0) {
        extraStaff = static_cast<LONG>(std::int64_t(free) * params.staffWeight / weighted);
        extraSystem = static_cast<LONG>(std::int64_t(free) * params.systemWeight / weighted);
        if (extraStaff > kMaxExtraStaffGap) {
            // Capping the staff gap scales the system gap by the same ratio: 600 and 1000 become
            // 480 and 800.
            extraSystem = static_cast<LONG>(std::int64_t(extraSystem) * kMaxExtraStaffGap / extraStaff);
            extraStaff = kMaxExtraStaffGap;
        }
        extraSystem = std::min(extraSystem, kMaxExtraSystemGap);
    }

    CBlockRegion skyline(0, std::max<LONG>(1, page.GetContentWidth()), std::max<LONG>(1, page.GetReservedTop()));
    for (CSystem* s : systems) {
        LONG extra = s->GetStaffDistanceOverride(params.pageView)
                         ? 0
                         : std::max<LONG>(0, ShownTrackStaves(*s) - 1) * extraStaff;
        s->SetExtraStaffSpacing(extra);
        LONG baseline = CBlockRegion::PlaceBelow(&skyline, &s->GetTopSkyline());
        s->SetBaseline(baseline);
        s->SetRect(s->GetStaffLeft(), baseline - s->GetTopExtent(), page.GetContentWidth(),
                   baseline + s->GetBottomSkyline().GetMaxExtent() + extra);
        PlaceStaves(*s, skyline, s->GetStaffDistanceOverride(params.pageView) ? 0 : extraStaff, dc);
        s->SetMeasureLayoutsDone();
        skyline.RemoveAll();
        // The bottom skyline does not contain the stretch between the staves, so it is added here;
        // otherwise the next system would move up into this one.
        s->GetBottomSkyline().CopyWithOffset(&skyline, baseline + params.systemGap + extra + extraSystem);
    }
}

}  // namespace KE
