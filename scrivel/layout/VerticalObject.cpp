/*
 * Supplies the base behaviour of objects that hang on a slice. Parent, time position and location
 * are all asked of the slice, so an unchained object answers with null, an empty CSlice or false.
 * The stacking pair works on horizontal extents: GetStackOffset finds where the origin may go, and
 * AddToStackProfile blocks the space up to the right edge.
 */
#include "scrivel/layout/VerticalObject.h"

#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"

namespace KE {

IMPLEMENT_DYNAMIC(CVerticalObject, COndrelLinkedToEngrave)

CVerticalObject::~CVerticalObject() { UnlinkEngrave(false); }

CVerticalMeasure* CVerticalObject::GetOwnerObject() const { return m_slice ? m_slice->GetVerticalMeasure() : nullptr; }

CSlice CVerticalObject::GetSlice() const { return m_slice ? m_slice->GetPosition() : CSlice(); }

COndrel* CVerticalObject::GetParent() const { return m_slice; }

void CVerticalObject::GetOffset(CPoint& offset) const { offset = CPoint(0, 0); }

void CVerticalObject::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    const_cast<CVerticalObject*>(this)->GetExtentRect(bounds, dc, false, 15);
}

bool CVerticalObject::GetLocation(CLocation& location) const {
    if (!m_slice) return false;
    return m_slice->GetLocation(location);
}

bool CVerticalObject::ForEachChild(CListDescendentInfo& walk) { return true; }

// With detach false the chain is left alone, so the object must already be out of it, or its
// neighbours keep a dangling pointer.
void CVerticalObject::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach) {
        if (!m_slice) KE_INTERNAL_ERROR();
        m_slice->UnchainVerticalObject(this);
    }
    delete this;
}

bool CVerticalObject::WantsMusicXmlPass(LONG) const { return false; }

bool CVerticalObject::HoldsNotes() const { return false; }

bool CVerticalObject::HoldsNoteHeads() const { return false; }

LONG CVerticalObject::GetStackOffset(const CBlockRegion& profile, bool, CLayoutDC* dc) {
    // A plain vertical object spans every staff: it clears everything before it.
    CRect r;
    GetBounds(r, dc, 0, false);
    LONG offset = profile.GetMaxExtent();
    // Only extent left of the origin adds to the distance: a profile reaching 100 and r.left of
    // -20 put the origin at 120.
    if (r.left < 0) offset -= r.left;
    return offset;
}

void CVerticalObject::AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc) {
    CRect r;
    GetBounds(r, dc, 0, false);
    profile.Merge(CBlockRegion(kAxisLeast, kAxisGreatest, x + r.right));
}

bool CVerticalObject::StaysOutOfRowSpacing() const { return false; }

}  // namespace KE
