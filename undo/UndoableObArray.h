#pragma once
// An object array whose undoable operations record incremental records, so
// that undo puts back the very same elements. The array does not own its
// elements; owners delete them in their own OnDelete.
#include "platform/core/Archive.h"
#include "platform/core/Object.h"
#include "undo/ElementBlocks.h"
#include "undo/UndoObj.h"

namespace KE {

class CUndoableObArrayRecord;

class CUndoableObArray : public CObject, public CUndoObj {
    DECLARE_SERIAL(CUndoableObArray)
public:
    CUndoableObArray();
    explicit CUndoableObArray(CUndoManager* manager);
    CUndoableObArray(const CUndoableObArray&) = delete;
    CUndoableObArray& operator=(const CUndoableObArray&) = delete;
    ~CUndoableObArray() override;

    // Plain array operations (nothing recorded). Indices out of range throw
    // std::out_of_range.
    int GetSize() const { return m_items.Size(); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.Size() == 0; }
    int GetUpperBound() const { return GetSize() - 1; }
    CObject* GetAt(int index) const;
    CObject* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, CObject* element);
    int Add(CObject* element);
    // An index past the end grows the array with null elements first.
    void InsertAt(int index, CObject* element, int count = 1);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.Clear(); }
    void SetSize(int size);

    // Undoable operations; a null or disabled manager makes them the plain ones.
    void SetAtUndoable(CUndoManager* manager, int index, CObject* element);
    int AddUndoable(CUndoManager* manager, CObject* element);
    void InsertAtUndoable(CUndoManager* manager, int index, CObject* element, int count = 1);
    void RemoveAtUndoable(CUndoManager* manager, int index, int count = 1);
    void RemoveAllUndoable(CUndoManager* manager);

    // Count, then each element as an object.
    void Serialize(CArchive& ar) override;

    bool IsIncremental() const override { return true; }
    void OnDelete(CUndoManager* manager) override { RemoveAllUndoable(manager); }

protected:
    // For arrays that keep values of their own in place of some elements
    // (see CTrackMeasureArray): an element as it is stored, read atomically,
    // and its storage to replace it in (atomically where others may read).
    CObject* ElementValue(int index) const { return m_items.Get(index); }
    CObject*& ElementStorage(int index) const { return m_items.Slot(index); }
    // Keeps runs of one value in [first, last] in a word per block (see
    // CElementBlocks); nothing else may use the array meanwhile.
    void ShareEqualElements(int first, int last) { m_items.Share(first, last); }
    // The class every element read from an archive must be derived from.
    virtual const CRuntimeClass* GetElementClass() const;

private:
    friend class CUndoableObArrayRecord;
    void CheckRange(int index, int count) const;

    CElementBlocks m_items;
};

}  // namespace KE
