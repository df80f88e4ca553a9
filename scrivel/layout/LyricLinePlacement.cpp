#include "scrivel/layout/LyricLinePlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"

namespace KE {

namespace {

constexpr LONG kBetweenRow = kCellKindCount - 1;

// How far below its top line the staff's own rows reach: the deepest of the
// rows from the one above the between row up to the staff row, at least the
// staff's lines.
LONG DepthOfRows(const CStaff& staff, CLayoutDC* dc) {
    LONG depth = dc->GetLineSpan(staff.GetLineCount(-1));
    for (LONG kind = kBetweenRow - 1; kind >= kStaffRowKind; --kind) {
        const CBlockRegion& below = staff.GetRowBelow(kind);
        if (below.IsEmpty()) continue;
        depth = std::max(depth, staff.GetRowOffset(kind) + below.GetMaxExtent());
    }
    return depth;
}

// The shift that centres the between row of `upper` in the room left between
// its rows and `lower`'s content, never bringing an object nearer than the
// clearance to that content.
LONG BetweenStavesOffset(CStaff& upper, const CStaff& lower, CLayoutDC* dc) {
    const LONG depth = DepthOfRows(upper, dc);
    const LONG distance = lower.GetTopLine() - upper.GetTopLine();
    const CBlockRegion& lowerTop = lower.GetTopOutlineCopy();
    std::int64_t sum = 0;
    LONG count = 0;
    LONG tightest = std::numeric_limits<LONG>::max();
    for (LONG slot = 0; slot < upper.GetMeasureSlotCount(); ++slot) {
        CMeasure* measure = upper.GetMadeMeasureAtSlot(slot);
        if (!measure) continue;
        for (CCell* cell : measure->GetCellsOfKind(kBetweenRow)) {
            CRect r;
            cell->GetBounds(r, dc, 0, false);
            if (r.IsRectEmpty()) continue;
            const LONG x = cell->GetSystemX();
            const LONG top = upper.GetRowOffset(kBetweenRow) + r.top;
            const LONG reach = lowerTop.GetMaxExtentIn(x + r.left, x + r.right);
            // Room above the object less room below it, both to the content.
            const LONG above = top - depth;
            const LONG below = distance - reach - (top + r.Height());
            const LONG twice = below - above;
            sum += twice / 2;
            tightest = std::min(tightest, twice);
            ++count;
        }
    }
    if (count == 0) return 0;
    const LONG average = static_cast<LONG>(sum / count);
    return std::min(average, std::max<LONG>(0, tightest - kBetweenStavesClearance));
}

}  // namespace

void PlaceLyricLines(CSystem& system, CLayoutDC* dc) {
    // Objects are measured where stacking put them.
    for (CStaff* staff : system.GetStaves()) staff->SetBetweenStavesOffset(0);
    for (CStaff* staff : system.GetStaves()) {
        if (staff->IsHiddenInSystem()) continue;
        if (CStaff* lower = system.GetVisibleStaffAfter(staff))
            staff->SetBetweenStavesOffset(BetweenStavesOffset(*staff, *lower, dc));
    }
}

void PlaceLyricLines(CPage& page, CLayoutDC* dc) {
    for (CSystem* system : page.GetSystems()) PlaceLyricLines(*system, dc);
}

}  // namespace KE
