#pragma once
// An object list whose undoable operations record incremental records. A
// node removed while recording stays allocated, so undo links the very same
// node back and positions held elsewhere keep meaning the same element. The
// list does not own its elements; owners delete them in their own OnDelete.
#include <memory>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"
#include "undo/UndoObj.h"

namespace KE {

// A position in a list (an opaque node pointer; null: none).
struct CListPosition;
using POSITION = CListPosition*;

class CUndoableObListRecord;

class CUndoableObList : public CObject, public CUndoObj {
    DECLARE_SERIAL(CUndoableObList)
public:
    CUndoableObList();  // current manager, node blocks of 10
    explicit CUndoableObList(CUndoManager* manager, int blockSize = 10);
    CUndoableObList(const CUndoableObList&) = delete;
    CUndoableObList& operator=(const CUndoableObList&) = delete;
    ~CUndoableObList() override;

    // Plain list operations (nothing recorded). A position must be one of
    // this list's live positions; the getters on an empty list throw
    // std::out_of_range.
    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    CObject* GetHead() const;
    CObject* GetTail() const;
    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    CObject* GetNext(POSITION& position) const;
    CObject* GetPrev(POSITION& position) const;
    CObject* GetAt(POSITION position) const { return ToNode(position)->data; }
    void SetAt(POSITION position, CObject* element) { ToNode(position)->data = element; }
    POSITION AddHead(CObject* element);
    POSITION AddTail(CObject* element);
    POSITION InsertBefore(POSITION position, CObject* element);
    POSITION InsertAfter(POSITION position, CObject* element);
    void RemoveAt(POSITION position);
    CObject* RemoveHead();
    CObject* RemoveTail();
    void RemoveAll();
    POSITION Find(const CObject* element, POSITION startAfter = nullptr) const;
    POSITION FindIndex(int index) const;

    // Undoable operations; a null or disabled manager makes them the plain
    // ones. The insert operations return the new node's position; a null
    // position inserts at the head (before) or tail (after).
    POSITION AddHeadUndoable(CUndoManager* manager, CObject* element);
    POSITION AddTailUndoable(CUndoManager* manager, CObject* element);
    POSITION InsertBeforeUndoable(CUndoManager* manager, POSITION position, CObject* element);
    POSITION InsertAfterUndoable(CUndoManager* manager, POSITION position, CObject* element);
    void RemoveAtUndoable(CUndoManager* manager, POSITION position);
    void RemoveAllUndoable(CUndoManager* manager);

    // Count, then each element as an object.
    void Serialize(CArchive& ar) override;

    bool IsIncremental() const override { return true; }
    void OnDelete(CUndoManager* manager) override { RemoveAllUndoable(manager); }

protected:
    // The class every element read from an archive must be derived from.
    virtual const CRuntimeClass* GetElementClass() const;

private:
    friend class CUndoableObListRecord;
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
        bool linked;
    };
    static POSITION ToPos(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* ToNode(POSITION position);

    CNode* NewNode(CObject* element);
    void FreeNode(CNode* node);
    void LinkBetween(CNode* node, CNode* prev, CNode* next);
    void UnlinkNode(CNode* node);
    // Whether a removed node may be reused: never while records may name it.
    bool MayReuseNodes(const CUndoManager* manager) const;
    void RecordInsertion(CUndoManager* manager, CNode* node);

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    CNode* m_pFree = nullptr;
    int m_nCount = 0;
    int m_nBlockSize = 10;
    std::vector<std::unique_ptr<CNode[]>> m_blocks;
};

}  // namespace KE
