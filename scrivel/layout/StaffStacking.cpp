// Staff content stacking (CStaff::StackContents and the system's two passes
// over its staves): the cells of each kind row of a staff are stacked so that
// no row collides with the rows placed before it (kinds 0 to 10 above the
// staff, 11 the staff row itself, 12 to 17 below it), and the staff gets its
// outline above and below its top line, from which the system stacks staves.
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <utility>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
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

// Where a spanning piece reaches, in system coordinates; false when nowhere.
bool GetPieceRect(const COndrel* piece, CLayoutDC* dc, CRect& r) {
    piece->GetBounds(r, dc, 0, false);
    if (r.right <= r.left) return false;
    CPoint offset;
    piece->GetOffset(offset);
    r.OffsetRect(offset);
    return true;
}

// Adds the rect's reach above and below a line at y.
void AddReach(const CRect& r, LONG y, CBlockRegion& above, CBlockRegion& below) {
    if (r.top < y) above.AddSegment(r.left, r.right, y - r.top);
    if (r.bottom > y) below.AddSegment(r.left, r.right, r.bottom - y);
}

struct CStaffPieces {
    std::vector<std::pair<COndrel*, LONG>> rowed;  // with their rows
    std::vector<COndrel*> unrowed;
};

CStaffPieces GetStaffPieces(const CSystem& system, const CStaff& staff, CLayoutHooks& hooks) {
    CStaffPieces pieces;
    for (COndrel* piece : system.GetSpanningObjects()) {
        if (system.FindStaffOfTrack(piece->GetTrack()) != &staff) continue;
        LONG row = hooks.GetSpanningRow(*piece);
        if (row > 0 && row < kCellKindCount)
            pieces.rowed.emplace_back(piece, row);
        else
            pieces.unrowed.push_back(piece);
    }
    return pieces;
}

// A rowed piece stands on its row's line wherever the row is: it adds its
// reach from that line to the row's outlines, before the rows are stacked.
void AddSpanningRows(CStaff& staff, const CStaffPieces& pieces, CLayoutDC* dc) {
    if (pieces.rowed.empty()) return;
    // Every row gets a line of its own off the top line while the pieces are
    // measured, so that none takes its row for one without a place.
    for (LONG kind = 0; kind < kCellKindCount; ++kind)
        if (kind != kStaffRowKind) staff.SetRowOffset(kind, kind < kStaffRowKind ? -1 : 1);
    for (const auto& [piece, row] : pieces.rowed) {
        CRect r;
        if (!GetPieceRect(piece, dc, r)) continue;
        AddReach(r, staff.GetTopLine() + staff.GetRowOffset(row), staff.GetRowAbove(row), staff.GetRowBelow(row));
    }
}

// A piece in no row stands where it was placed: once the rows are stacked
// it widens the staff's outlines by its reach from the top line.
void AddUnrowedSpanning(CStaff& staff, const CStaffPieces& pieces, CLayoutDC* dc) {
    for (COndrel* piece : pieces.unrowed) {
        CRect r;
        if (GetPieceRect(piece, dc, r))
            AddReach(r, staff.GetTopLine(), staff.GetTopOutline(), staff.GetBottomOutline());
    }
}

void GetPartSpaces(const CStaffArrangement* part, LONG& above, LONG& below) {
    int staffGap = 64, systemGap = 96;
    if (part) part->GetVerticalSpacing(&staffGap, &systemGap);
    above = staffGap;
    below = systemGap;
}

// What one side of a row covers, at one height wherever it has anything.
// Seen from the far side of its row, an object reaches all the way to the
// row's line, however little it reaches beyond it.
CBlockRegion Footprint(const CBlockRegion& side, LONG extent) {
    CBlockRegion footprint;
    for (const CBlockRegion::Segment& s : side.Segments()) footprint.AddSegment(s.from, s.to, extent);
    return footprint;
}

// One pass over the rows from the top (row 0) to the bottom (row 17). The
// running outline holds how far the rows placed so far reach down from the
// highest point of the last one; each row goes as high as it can below it.
// Offsets are found from the top of the stack and moved at the end so that
// the staff row stands at 0.
void StackRows(CStaff& staff) {
    CBlockRegion running;
    LONG runningTop = 0;                        // y the running outline is measured from
    CBlockRegion& top = staff.GetTopOutline();  // how far up from the current row's line
    LONG previous = 0;
    for (LONG kind = 0; kind < kCellKindCount; ++kind) {
        // Read only: a row no cell uses is not made.
        const CBlockRegion& above = std::as_const(staff).GetRowAbove(kind);
        const CBlockRegion& below = std::as_const(staff).GetRowBelow(kind);
        if (above.IsEmpty() && below.IsEmpty()) {
            staff.SetRowOffset(kind, previous);
            continue;
        }
        const LONG aboveMax = above.GetMaxExtent(), belowMax = below.GetMaxExtent();
        // The row seen from its lowest point: how far up it reaches.
        CBlockRegion placing = Footprint(below, belowMax);
        placing.MergeWithOffset(above, belowMax);
        const LONG offset = CBlockRegion::PlaceBelow(&running, &placing) + runningTop - belowMax;
        const LONG change = offset - previous;
        if (kind <= kStaffRowKind) {
            top.AddToExtents(change);
            top.Merge(above);
            top.Merge(Footprint(below, 0));  // what hangs from the line starts at it
        }
        // The row seen from its highest point: how far down it reaches.
        const LONG rowTop = offset - aboveMax;
        running.AddToExtents(runningTop - rowTop);
        CBlockRegion reach = Footprint(above, aboveMax);
        reach.MergeWithOffset(below, aboveMax);
        running.Merge(reach);
        runningTop = rowTop;
        staff.SetRowOffset(kind, offset);
        previous = offset;
    }
    const LONG staffRow = staff.GetRowOffset(kStaffRowKind);
    staff.SetBottomCorrection(staffRow);
    running.CopyWithOffset(&staff.GetBottomOutline(), runningTop - staffRow);
}

// The staff-row extents of a measure's beams, ties and tuplets.
void AddMeasureAttachments(CStaff& staff, CLayoutDC* dc) {
    CBlockRegion& above = staff.GetRowAbove(kStaffRowKind);
    CBlockRegion& below = staff.GetRowBelow(kStaffRowKind);
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        if (CMeasure* m = staff.GetMadeMeasureAtSlot(slot)) m->AddBeamsAndTuplets(dc, above, below);
    }
}

}  // namespace

// ---- a staff's own stacking ----

void CStaff::StackContents(CLayoutDC* dc, LONG rightEnd, LONG lineSpan, LONG minimumStaffHeight, bool firstPass,
                           CLayoutHooks* hooks) {
    if (firstPass) {
        for (CMeasure* m : m_measures)
            if (m)
                for (CCell* cell : m->GetCellsOfKind(kStaffRowKind)) cell->AccumulateRowExtent(dc, *this);
        AddMeasureAttachments(*this, dc);
        return;
    }
    if (!m_top.IsEmpty() || !m_bottom.IsEmpty()) KE_INTERNAL_ERROR();
    for (CMeasure* m : m_measures)
        if (m)
            for (LONG kind = 0; kind < kCellKindCount; ++kind) {
                if (kind == kStaffRowKind) continue;
                for (CCell* cell : m->GetCellsOfKind(kind)) cell->AccumulateRowExtent(dc, *this);
            }
    GetRowBelow(kStaffRowKind).Merge(CBlockRegion(0, rightEnd, lineSpan));
    CStaffPieces pieces;
    if (m_system) pieces = GetStaffPieces(*m_system, *this, hooks ? *hooks : DefaultLayoutHooks());
    AddSpanningRows(*this, pieces, dc);
    StackRows(*this);
    if (m_bottomCorrection)
        for (LONG& offset : stacked().rowOffsets) offset -= m_bottomCorrection;
    AddUnrowedSpanning(*this, pieces, dc);

    if (IsConductorStaff()) {
        m_bottom.SetSingleSegment(0, rightEnd, 1);
        stacked().topCopy.Assign(m_top);
        SetExtents(m_top.GetMaxExtent(), 1);
        return;
    }
    LONG spaceAbove = 0, spaceBelow = 0;
    GetPartSpaces(m_system ? m_system->GetPart() : nullptr, spaceAbove, spaceBelow);
    stacked().topCopy.Assign(m_top);
    m_top.Merge(CBlockRegion(0, rightEnd, std::max(spaceAbove, minimumStaffHeight / 2)));
    m_bottom.Merge(CBlockRegion(0, rightEnd, lineSpan + std::max(spaceBelow, minimumStaffHeight / 2)));
    m_bottom.Merge(CBlockRegion(0, rightEnd, lineSpan));
    if (hooks) hooks->SpaceFreeTexts(*this, dc);
    AddFreeTexts(dc);
    SetExtents(m_top.GetMaxExtent(), m_bottom.GetMaxExtent());
}

void CStaff::AddFreeTexts(CLayoutDC* dc) {
    for (CMeasure* m : m_measures)
        if (m)
            for (COndrel* text : m->GetFreeTexts()) AddObjectExtent(text, m->GetLeftX(), dc, m_top, m_bottom);
}

// ---- the staves of a system ----

namespace {

LONG StackingWidth(const CSystem& system) { return std::max<LONG>(1, system.GetRightEnd()); }

}  // namespace

void CSystem::StackStaffContents(CLayoutDC* dc) {
    const LONG width = StackingWidth(*this);
    for (CStaff* staff : m_staves)
        if (!staff->IsHiddenInSystem())
            staff->StackContents(dc, width, dc->GetLineSpan(staff->GetLineCount(-1)), 0, true, nullptr);
}

void CSystem::StackStaffContentsFinal(CLayoutDC* dc, LONG minimumStaffHeight, CLayoutHooks& hooks) {
    const LONG width = StackingWidth(*this);
    for (CStaff* staff : m_staves) {
        if (!staff->GetTopOutline().IsEmpty() || !staff->GetBottomOutline().IsEmpty()) KE_INTERNAL_ERROR();
        if (staff->IsHiddenInSystem()) {
            staff->GetTopOutline().SetSingleSegment(0, width, 0);
            staff->GetBottomOutline().SetSingleSegment(0, width, 0);
            staff->SetExtents(0, 0);
            continue;
        }
        staff->StackContents(dc, width, dc->GetLineSpan(staff->GetLineCount(-1)), minimumStaffHeight, false, &hooks);
    }
}

}  // namespace KE
