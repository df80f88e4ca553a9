#pragma once
// A measure's list of per-part layout items, singly linked through the items'
// next links, head only, at most one item per part. Conductor measures hold
// CConductorMeasureLayoutItem objects, track measures CTrackMeasureLayoutItem
// objects. New items go to the head; the list owns its items and deletes them
// through the undo manager.
#include <cstddef>

#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CLayoutItem;
class CStaffArrangement;

class CLayout : public CObject, public CUndoObj {
    DECLARE_SERIAL(CLayout)
public:
    // For dynamic creation and for snapshots: records nothing.
    CLayout() : CUndoObj(nullptr) {}
    explicit CLayout(CUndoManager* undo) : CUndoObj(undo) {}
    // Deletes the items unless the undo library is freeing the list.
    ~CLayout() override;
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    CLayoutItem* GetHead() const { return m_pHead; }
    int GetCount() const;
    // The item of the part, or null.
    CLayoutItem* Find(const CStaffArrangement* part) const;
    // Links the item at the head.
    void AddHead(CUndoManager* undo, CLayoutItem* item);
    // Unlinks the item (recording its predecessor, or the list for the head)
    // and deletes it; 0 when it is not in the list.
    int Remove(CUndoManager* undo, CLayoutItem* item);
    // Deletes every item and empties the list.
    void OnDelete(CUndoManager* undo) override;

    // The list is stored inline by its measure (StoreItems, LoadItems), never
    // as an object of its own; as an object it holds nothing.
    void Serialize(CArchive& ar) override;
    // A 16-bit count, then each item's own fields without a class record.
    void StoreItems(CArchive& ar) const;
    // Items made by `make` (an empty item of the measure's kind), each read
    // and linked behind the previous one; every item takes at least
    // `minItemBytes`. On a failure the items read so far stay in the list.
    void LoadItems(CArchive& ar, CLayoutItem* (*make)(), size_t minItemBytes);

    // Self-snapshot of the head alone; the items are undoable objects of their own.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CLayout& s) {
        visit(m_pHead, s.m_pHead);
    }

private:
    CLayoutItem* m_pHead = nullptr;
};

}  // namespace KE
