#pragma once
// CCell: a vertical object that also belongs to one staff measure and one kind
// row of it: clefs, key signatures, meters and chord cells on the staff row
// (kind 11), texts, lyrics, dynamics and the other rows stacked above and
// below the staff. The kind chooses the row it is drawn in and the band it is
// spaced in horizontally.
#include "scrivel/layout/VerticalObject.h"

namespace KE {

class CMeasure;
class CStaff;

// The kind rows of a staff measure.
constexpr LONG kCellKindCount = 18;
constexpr LONG kStaffRowKind = 11;

class CCell : public CVerticalObject {
    DECLARE_DYNAMIC(CCell)

public:
    CCell() = default;

    CMeasure* GetMeasure() const { return m_measure; }
    // Only the measure's kind lists set it.
    void SetMeasure(CMeasure* measure) { m_measure = measure; }
    CStaff* GetStaff() const;
    // The next cell of the same kind in the measure, or null.
    CCell* GetNextOfKind() const;

    CTrack* GetTrack() const override;
    // (0, the staff's y plus its row offset for the kind).
    void GetOffset(CPoint& offset) const override;
    bool IsCell() const override { return true; }
    // With detach the cell leaves its measure's kind list and its slice's chain.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    // Cells collide horizontally only with cells of their staff and kind.
    LONG GetStackOffset(const CBlockRegion& profile, bool real, CLayoutDC* dc) override;
    void AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc) override;

    // ---- the cell's own operations ----
    // The kind row 0..17; the bare cell has none (an internal error).
    virtual LONG GetKind() const;
    // Adds the cell's vertical extent at its x to the outline of its row
    // (above the row's line for what reaches up, below for what reaches down).
    virtual void AccumulateRowExtent(CLayoutDC* dc, CStaff& staff);
    bool GetCellLocation(CLocation& location) const { return GetLocation(location); }

    // The cell's x in system coordinates.
    LONG GetSystemX() const;
    // The horizontal band of the cell's staff and kind.
    LONG GetBandOffset() const;

private:
    CMeasure* m_measure = nullptr;
};

}  // namespace KE
