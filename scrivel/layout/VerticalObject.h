#pragma once
// CVerticalObject: a drawn object that stands at one time position of a
// vertical measure: it hangs on a vertical slice (its parent) and takes its x
// from it. Cells, barlines and space objects derive from it; the concrete
// symbol classes live with the symbols and fill in the drawing.
#include "scrivel/foundation/Slice.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"

namespace KE {

class CBlockRegion;
class CLayoutDC;
class CVerticalMeasure;
class CVerticalSlice;

// GetStackOffset's answer when nothing in the profile constrains the object.
constexpr LONG kNoStackConstraint = -2147483647 - 1;

class CVerticalObject : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CVerticalObject)

public:
    CVerticalObject() = default;
    ~CVerticalObject() override;

    CVerticalSlice* GetVerticalSlice() const { return m_slice; }
    // Only the slice's chain sets these.
    void SetVerticalSlice(CVerticalSlice* slice) { m_slice = slice; }
    CVerticalObject* GetNextInSlice() const { return m_nextInSlice; }
    void SetNextInSlice(CVerticalObject* next) { m_nextInSlice = next; }
    // Linked both ways: a column of a thousand staves lets go of its objects one by one.
    CVerticalObject* GetPreviousInSlice() const { return m_previousInSlice; }
    void SetPreviousInSlice(CVerticalObject* previous) { m_previousInSlice = previous; }
    // The slice's vertical measure.
    CVerticalMeasure* GetOwnerObject() const;
    CSlice GetSlice() const;

    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool GetLocation(CLocation& location) const override;
    bool ForEachChild(CListDescendentInfo& walk) override;
    // With detach the object first leaves its slice's chain.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void SetEngrave(CEngraveLink* engrave) override { m_engrave = engrave; }
    CEngraveLink* GetEngrave() const override { return m_engrave; }

    // ---- the object's own operations ----
    virtual bool WantsMusicXmlPass(LONG pass) const;
    // True for chord cells.
    virtual bool HoldsNotes() const;
    // True for a chord cell with a note head (not one of rests only).
    virtual bool HoldsNoteHeads() const;
    // The smallest x of the object's origin at which its drawn extent clears
    // the horizontal stacking profile; kNoStackConstraint when nothing does.
    virtual LONG GetStackOffset(const CBlockRegion& profile, bool real, CLayoutDC* dc);
    // Adds the object's extent, its origin at x, to the stacking profile.
    virtual void AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc);
    // A dynamic mark placed at a note: it does not push the next cell of its row.
    virtual bool StaysOutOfRowSpacing() const;

private:
    CVerticalSlice* m_slice = nullptr;
    CVerticalObject* m_nextInSlice = nullptr;
    CVerticalObject* m_previousInSlice = nullptr;
    CEngraveLink* m_engrave = nullptr;
};

}  // namespace KE
