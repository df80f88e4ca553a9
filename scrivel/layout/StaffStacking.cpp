#include "scrivel/layout/StaffStacking.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

namespace {

void AddObjectExtent(const COndrel* object, LONG measureX, CLayoutDC* dc, CBlockRegion& above, CBlockRegion& below) {
    CRect r;
    object->GetBounds(r, dc, 0, false);
    if (r.IsRectEmpty()) return;
    CPoint offset;
    object->GetOffset(offset);
    r.OffsetRect(offset.x + measureX, offset.y);
    if (r.top < 0) above.AddSegment(r.left, r.right, -r.top);
    if (r.bottom > 0) below.AddSegment(r.left, r.right, r.bottom);
}

void GetPartSpaces(const CStaffArrangement* part, LONG& above, LONG& below) {
    int staffGap = 64, systemGap = 96;
    if (part) part->GetVerticalSpacing(&staffGap, &systemGap);
    above = staffGap;
    below = systemGap;
}

// Rows stacked outwards from the staff row: each row's line is placed so
// that what the row holds on its inner side clears everything stacked
// nearer the staff, and what it holds on its outer side extends the profile.
void StackRows(CStaff& staff) {
    // Above the staff: the profile measures how far up from the top line things reach.
    CBlockRegion top;
    top.Assign(staff.GetRowAbove(kStaffRowKind));
    LONG previous = 0;
    for (LONG kind = kStaffRowKind - 1; kind >= 0; --kind) {
        const CBlockRegion& above = staff.GetRowAbove(kind);
        const CBlockRegion& below = staff.GetRowBelow(kind);
        if (above.IsEmpty() && below.IsEmpty()) {
            staff.SetRowOffset(kind, previous);
            continue;
        }
        LONG distance = CBlockRegion::PlaceBelow(&top, &below);
        staff.SetRowOffset(kind, -distance);
        top.MergeWithOffset(above, distance);
        previous = -distance;
    }
    staff.SetRowOffset(kStaffRowKind, 0);

    // Below the staff: how far down from the top line things reach.
    CBlockRegion bottom;
    bottom.Assign(staff.GetRowBelow(kStaffRowKind));
    previous = 0;
    for (LONG kind = kStaffRowKind + 1; kind < kCellKindCount; ++kind) {
        const CBlockRegion& above = staff.GetRowAbove(kind);
        const CBlockRegion& below = staff.GetRowBelow(kind);
        if (above.IsEmpty() && below.IsEmpty()) {
            staff.SetRowOffset(kind, previous);
            continue;
        }
        LONG distance = CBlockRegion::PlaceBelow(&bottom, &above);
        staff.SetRowOffset(kind, distance);
        bottom.MergeWithOffset(below, distance);
        previous = distance;
    }
    staff.GetTopOutline().Assign(top);
    staff.GetBottomOutline().Assign(bottom);
}

}  // namespace

void AddMeasureAttachments(CStaff& staff, CLayoutDC* dc) {
    CBlockRegion& above = staff.GetRowAbove(kStaffRowKind);
    CBlockRegion& below = staff.GetRowBelow(kStaffRowKind);
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        CMeasure* m = staff.GetMeasureAtSlot(slot);
        if (!m) continue;
        LONG x = m->GetLeftX();
        for (const auto* list : {&m->GetBeams(), &m->GetTies(), &m->GetTuplets()})
            for (COndrel* o : *list) AddObjectExtent(o, x, dc, above, below);
    }
}

void StackStaffContents(CSystem& system, CLayoutDC* dc) {
    for (CStaff* staff : system.GetStaves()) {
        if (staff->IsHiddenInSystem()) continue;
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot)
            if (CMeasure* m = staff->GetMeasureAtSlot(slot))
                for (CCell* cell : m->GetCellsOfKind(kStaffRowKind)) cell->AccumulateRowExtent(dc, *staff);
        AddMeasureAttachments(*staff, dc);
    }
}

void StackStaffContentsFinal(CSystem& system, CLayoutDC* dc, LONG minimumStaffHeight) {
    LONG width = std::max<LONG>(1, system.GetRightEnd());
    LONG spaceAbove = 0, spaceBelow = 0;
    GetPartSpaces(system.GetPart(), spaceAbove, spaceBelow);
    for (CStaff* staff : system.GetStaves()) {
        if (!staff->GetTopOutline().IsEmpty() || !staff->GetBottomOutline().IsEmpty()) KE_INTERNAL_ERROR();
        if (staff->IsHiddenInSystem()) {
            staff->GetTopOutline().SetSingleSegment(0, width, 0);
            staff->GetBottomOutline().SetSingleSegment(0, width, 0);
            staff->SetExtents(0, 0);
            continue;
        }
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot)
            if (CMeasure* m = staff->GetMeasureAtSlot(slot))
                for (LONG kind = 0; kind < kCellKindCount; ++kind) {
                    if (kind == kStaffRowKind) continue;
                    for (CCell* cell : m->GetCellsOfKind(kind)) cell->AccumulateRowExtent(dc, *staff);
                }
        LONG lineSpan = dc->GetLineSpan(staff->GetLineCount(-1));
        staff->GetRowBelow(kStaffRowKind).Merge(CBlockRegion(0, width, lineSpan));
        StackRows(*staff);
        if (LONG correction = staff->GetBottomCorrection())
            for (LONG kind = 0; kind < kCellKindCount; ++kind)
                staff->SetRowOffset(kind, staff->GetRowOffset(kind) - correction);

        CBlockRegion& top = staff->GetTopOutline();
        CBlockRegion& bottom = staff->GetBottomOutline();
        if (staff->IsConductorStaff()) {
            bottom.SetSingleSegment(0, width, 1);
            staff->GetTopOutlineCopy().Assign(top);
            staff->SetExtents(top.GetMaxExtent(), 1);
            continue;
        }
        staff->GetTopOutlineCopy().Assign(top);
        top.Merge(CBlockRegion(0, width, std::max(spaceAbove, minimumStaffHeight / 2)));
        bottom.Merge(CBlockRegion(0, width, lineSpan + std::max(spaceBelow, minimumStaffHeight / 2)));
        bottom.Merge(CBlockRegion(0, width, lineSpan));
        // Free texts reach beyond the rows.
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot)
            if (CMeasure* m = staff->GetMeasureAtSlot(slot))
                for (COndrel* text : m->GetFreeTexts()) AddObjectExtent(text, m->GetLeftX(), dc, top, bottom);
        staff->SetExtents(top.GetMaxExtent(), bottom.GetMaxExtent());
    }
}

}  // namespace KE
