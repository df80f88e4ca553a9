/*
 * Stores a layout item's part and changes its part and list link under undo.
 */
#include "scrivel/song/LayoutItem.h"

#include "platform/core/Archive.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

IMPLEMENT_SERIAL(CLayoutItem, CObject, VERSIONABLE_SCHEMA | 600)

// The part the item belongs to; the measure's list holds the item inline.
void CLayoutItem::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar.WriteObject(m_pPart);
    else
        m_pPart = ar.ReadObjectAs<CStaffArrangement>();
}

void CLayoutItem::SetPart(CUndoManager* undo, CStaffArrangement* part) {
    // Prepared while the old part is still in place, so that undo can bring it back; SetNext keeps
    // the same order.
    PrepareModify(undo);
    m_pPart = part;
}

void CLayoutItem::SetNext(CUndoManager* undo, CLayoutItem* next) {
    PrepareModify(undo);
    m_pNext = next;
}

CUndoObj* CLayoutItem::Clone() const { return new CLayoutItem(); }

void CLayoutItem::CopyFrom(const CUndoObj* other) {
    if (const auto* o = dynamic_cast<const CLayoutItem*>(other)) CopySnapshotFields(*this, *o);
}

}  // namespace KE
