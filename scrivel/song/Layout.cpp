/*
 * Keeps a measure's layout items in a singly linked list, with edits prepared for undo, and moves
 * them to and from an archive. Whichever object holds the changing link is prepared before the
 * change: the list for its head, the preceding item otherwise.
 */
#include "scrivel/song/Layout.h"

#include <string>

#include "platform/core/Archive.h"
#include "scrivel/song/LayoutItem.h"
#include "scrivel/song/MeasureStorage.h"

namespace KE {

IMPLEMENT_SERIAL(CLayout, CObject, VERSIONABLE_SCHEMA | 600)

CLayout::~CLayout() {
    if (!IsReleased()) OnDelete(nullptr);
}

int CLayout::GetCount() const {
    int n = 0;
    for (CLayoutItem* p = m_pHead; p; p = p->GetNext()) ++n;
    return n;
}

CLayoutItem* CLayout::Find(const CStaffArrangement* part) const {
    for (CLayoutItem* p = m_pHead; p; p = p->GetNext())
        if (p->GetPart() == part) return p;
    return nullptr;
}

void CLayout::AddHead(CUndoManager* undo, CLayoutItem* item) {
    PrepareModify(undo);
    item->SetNext(undo, m_pHead);
    m_pHead = item;
}

int CLayout::Remove(CUndoManager* undo, CLayoutItem* item) {
    if (!item) return 0;
    if (m_pHead == item) {
        PrepareModify(undo);
        m_pHead = item->GetNext();
    } else {
        CLayoutItem* p = m_pHead;
        while (p && p->GetNext() != item) p = p->GetNext();
        if (!p) return 0;
        p->SetNext(undo, item->GetNext());
    }
    item->DeleteUndoable(undo);
    return 1;
}

void CLayout::OnDelete(CUndoManager* undo) {
    CLayoutItem* p = m_pHead;
    if (!p) return;
    PrepareModify(undo);
    // The list is emptied before its items are deleted, so it does not point at deleted items
    // meanwhile.
    m_pHead = nullptr;
    while (p) {
        CLayoutItem* next = p->GetNext();
        p->DeleteUndoable(undo);
        p = next;
    }
}

void CLayout::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void CLayout::StoreItems(CArchive& ar) const {
    const int n = GetCount();
    // The count is stored in 16 bits; 65536 items would be written as 0.
    if (n > 0xFFFF) ar.Fail(CArchiveException::badFormat, "too many layout items to store");
    ar << WORD(n);
    for (CLayoutItem* p = m_pHead; p; p = p->GetNext()) p->Serialize(ar);
}

void CLayout::LoadItems(CArchive& ar, CLayoutItem* (*make)(), size_t minItemBytes) {
    const size_t n = ar.ReadWord();
    // Dividing avoids an overflowing product: with 100 bytes left and 8 per item, 12 items pass
    // and 13 fail. A minimum of 0 skips the check.
    if (minItemBytes && n > ar.BytesLeft() / minItemBytes)
        RaiseDamagedSongData(&ar, "a count of " + std::to_string(n) + " layout items exceeds the data left");
    CLayoutItem* last = m_pHead;
    while (last && last->GetNext()) last = last->GetNext();
    for (size_t i = 0; i < n; ++i) {
        CLayoutItem* item = make();
        try {
            item->Serialize(ar);
        } catch (...) {
            // The failed item is not linked yet, so the list would not delete it.
            item->DeleteUndoable(nullptr);
            throw;
        }
        if (last)
            last->SetNext(nullptr, item);
        else
            m_pHead = item;
        last = item;
    }
}

CUndoObj* CLayout::Clone() const { return new CLayout(); }

void CLayout::CopyFrom(const CUndoObj* other) {
    if (const auto* o = dynamic_cast<const CLayout*>(other)) CopySnapshotFields(*this, *o);
}

}  // namespace KE
