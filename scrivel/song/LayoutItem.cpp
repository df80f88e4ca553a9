#include "scrivel/song/LayoutItem.h"

#include "platform/core/Archive.h"

namespace KE {

IMPLEMENT_SERIAL(CLayoutItem, CObject, VERSIONABLE_SCHEMA | 600)

void CLayoutItem::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void CLayoutItem::SetPart(CUndoManager* undo, CStaffArrangement* part) {
    PrepareModify(undo);
    m_pPart = part;
}

void CLayoutItem::SetNext(CUndoManager* undo, CLayoutItem* next) {
    PrepareModify(undo);
    m_pNext = next;
}

CUndoObj* CLayoutItem::Clone() const { return new CLayoutItem(); }

void CLayoutItem::CopyFrom(const CUndoObj* other) {
    const auto* o = dynamic_cast<const CLayoutItem*>(other);
    if (!o) return;
    m_pPart = o->m_pPart;
    m_pNext = o->m_pNext;
}

}  // namespace KE
