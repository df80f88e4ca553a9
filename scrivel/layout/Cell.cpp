/*
 * Places a cell through its staff and kind: the staff gives the row's y, and staff and kind
 * together give a band of the spacing profile. GetStackOffset asks how far right a column must
 * start to clear that profile, and AddToStackProfile then records the cell's right edge in it for
 * later columns. A cell without a measure has no staff and falls back to zero offsets.
 */
#include "scrivel/layout/Cell.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalSlice.h"

namespace KE {

IMPLEMENT_DYNAMIC(CCell, CVerticalObject)

CStaff* CCell::GetStaff() const { return m_measure ? m_measure->GetStaff() : nullptr; }

CCell* CCell::GetNextOfKind() const { return m_measure ? m_measure->GetNextInKind(this) : nullptr; }

CTrack* CCell::GetTrack() const {
    CStaff* staff = GetStaff();
    return staff ? staff->GetTrack() : nullptr;
}

void CCell::GetOffset(CPoint& offset) const {
    CStaff* staff = GetStaff();
    offset = staff ? CPoint(0, staff->GetTopLine() + staff->GetRowOffset(GetKind())) : CPoint(0, 0);
}

void CCell::DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) {
    if (detach && m_measure) m_measure->RemoveCell(this);
    // The measure is left before this call, which may end the cell's life. A cell in no slice has
    // no chain to leave, so detach is dropped for the base class.
    CVerticalObject::DeleteHierarchy(detach && GetVerticalSlice(), deleteChildren, a, b);
}

LONG CCell::GetStackOffset(const CBlockRegion& profile, bool, CLayoutDC* dc) {
    CRect r;
    GetBounds(r, dc, 0, false);
    if (r.IsRectEmpty()) return kNoStackConstraint;
    LONG band = GetBandOffset();
    // The column may start where the cell's left edge clears the profile over
    // the cell's height in its own band.
    LONG from = band + r.top, to = band + r.bottom;
    bool any = false;
    // A needed start may be negative, so 0 cannot stand for "nothing found"; the flag tells the
    // two apart.
    LONG best = 0;
    for (const CBlockRegion::Segment& s : profile.Segments()) {
        if (s.to <= from) continue;
        if (s.from >= to) break;
        // With a profile extent of 30 and a left edge at -4, the column must start at 34.
        LONG needed = s.extent - r.left;
        best = any ? std::max(best, needed) : needed;
        any = true;
    }
    return any ? best : kNoStackConstraint;
}

void CCell::AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc) {
    CRect r;
    GetBounds(r, dc, 0, false);
    if (r.IsRectEmpty()) return;
    LONG band = GetBandOffset();
    profile.AddSegment(band + r.top, band + r.bottom, x + r.right);
}

LONG CCell::GetKind() const {
    KE_INTERNAL_ERROR();
    return 0;
}

void CCell::AccumulateRowExtent(CLayoutDC* dc, CStaff& staff) {
    CRect r;
    GetBounds(r, dc, 0, false);
    if (r.IsRectEmpty()) return;
    LONG kind = GetKind();
    LONG x = GetSystemX();
    // Row outlines hold positive distances from the row's line: a top of -12 and a bottom of 5 add
    // 12 above and 5 below.
    if (r.top < 0) staff.GetRowAbove(kind).AddSegment(x + r.left, x + r.right, -r.top);
    if (r.bottom > 0) staff.GetRowBelow(kind).AddSegment(x + r.left, x + r.right, r.bottom);
}

LONG CCell::GetSystemX() const {
    CVerticalSlice* slice = GetVerticalSlice();
    return slice ? slice->GetSystemX() : 0;
}

LONG CCell::GetBandOffset() const {
    CStaff* staff = GetStaff();
    return (staff ? staff->GetBandOffset() : 0) + GetKind() * kKindBand;
}

}  // namespace KE
