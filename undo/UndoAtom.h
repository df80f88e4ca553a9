#pragma once
// The record of one object in one transaction.
#include "undo/UndoData.h"

namespace KE {

class CUndoObj;
class CUndoTransaction;

class CUndoAtom {
public:
    enum State {
        stateNew = 0,
        stateCreated = 1,   // created in this transaction
        stateDeleted = 2,   // deleted in this transaction
        stateModified = 3,  // modified in this transaction
        stateCreationUndone = 4,
        stateDeletionUndone = 5,
        stateDeletedAgain = 6,  // deleted again after its deletion was undone
    };

    CUndoAtom(const CUndoAtom&) = delete;
    CUndoAtom& operator=(const CUndoAtom&) = delete;

    CUndoObj* GetObject() const { return m_pObj; }
    CUndoTransaction* GetTransaction() const { return m_pTxn; }
    int GetState() const { return m_nState; }
    // The saved state: a CUndoSnapshot, or a chain of CUndoIncrementalData.
    CUndoData* GetData() const { return m_pData; }
    // For Swap overrides: stores new saved data in place of the current one
    // (which the caller has taken over).
    void ReplaceData(CUndoData* data) { m_pData = data; }
    // The object's atom in an earlier transaction.
    CUndoAtom* GetPrevAtom() const { return m_pPrevAtom; }
    // Next (older while recording) atom of the same transaction.
    CUndoAtom* GetNext() const { return m_pNext; }

    // Stores saved data (merging incremental records); the state becomes 3.
    void SetSnapshot(CUndoData* data);
    // The object was deleted in this atom's transaction.
    void RecordDeletion();

    // The atom owns its object in these states.
    static bool OwnsObject(int state) {
        return state == stateDeleted || state == stateCreationUndone || state == stateDeletedAgain;
    }

private:
    friend class CUndoObj;
    friend class CUndoTransaction;

    CUndoAtom(CUndoObj* obj, CUndoTransaction* txn, CUndoAtom* prevAtom);
    ~CUndoAtom();

    // Destroys the atom as its transaction leaves the history: the object is
    // re-chained, freed when the atom owns it, and the saved data is freed.
    void Destroy();
    void FreeData();
    void LinkFront(CUndoTransaction* txn);
    void Unlink();

    CUndoObj* m_pObj;
    CUndoTransaction* m_pTxn = nullptr;
    int m_nState = stateNew;
    CUndoAtom* m_pNext = nullptr;
    CUndoAtom* m_pPrev = nullptr;
    CUndoData* m_pData = nullptr;
    CUndoAtom* m_pPrevAtom;
    // All live atoms of the object, in creation order.
    CUndoAtom* m_pOlderOfObj = nullptr;
    CUndoAtom* m_pNewerOfObj = nullptr;
};

}  // namespace KE
