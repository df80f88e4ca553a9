/*
 * Ties each atom into two lists, the atoms of its transaction and the history of its object, and
 * tracks what happened to the object there. SetSnapshot and RecordDeletion move the state on as
 * changes come in. The state in turn decides whether Destroy frees the object along with the atom.
 */
#include "undo/UndoAtom.h"

#include "undo/UndoIncrementalData.h"
#include "undo/UndoObj.h"
#include "undo/UndoTransaction.h"

namespace KE {

CUndoAtom::CUndoAtom(CUndoObj* obj, CUndoTransaction* txn, CUndoAtom* prevAtom) : m_pObj(obj), m_pPrevAtom(prevAtom) {
    LinkFront(txn);
    if (obj) {
        CUndoObj::SHistory& h = obj->ensureHistory();
        // Appends the atom at the newest end of the object's history and makes it the current one.
        m_pOlderOfObj = h.last;
        if (h.last)
            h.last->m_pNewerOfObj = this;
        else
            h.first = this;
        h.last = this;
        h.atom = this;
    }
}

CUndoAtom::~CUndoAtom() = default;

void CUndoAtom::LinkFront(CUndoTransaction* txn) {
    m_pTxn = txn;
    m_pPrev = nullptr;
    m_pNext = txn->m_pAtoms;
    if (m_pNext) m_pNext->m_pPrev = this;
    txn->m_pAtoms = this;
}

void CUndoAtom::Unlink() {
    // An atom already taken out has no transaction, so a second call does nothing.
    if (!m_pTxn) return;
    // Moves the transaction's cursor on, or it would point at an atom that may be deleted next.
    if (m_pTxn->m_pCursor == this) m_pTxn->m_pCursor = m_pNext;
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else
        m_pTxn->m_pAtoms = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pNext = m_pPrev = nullptr;
    m_pTxn = nullptr;
}

void CUndoAtom::FreeData() {
    if (CUndoData* d = m_pData) {
        // Cleared first, so that code run by Release does not find data about to be deleted.
        m_pData = nullptr;
        d->Release();
        delete d;
    }
}

void CUndoAtom::SetSnapshot(CUndoData* data) {
    // Only a second incremental record in an already modified atom is merged; in other cases the
    // new data replaces the old.
    if (m_nState == stateModified && m_pObj && m_pObj->IsIncremental() && m_pData) {
        auto* oldChain = dynamic_cast<CUndoIncrementalData*>(m_pData);
        auto* newChain = dynamic_cast<CUndoIncrementalData*>(data);
        if (oldChain && newChain) {
            m_pData = m_pObj->MergeIncremental(oldChain, newChain);
            return;
        }
    }
    // Passing the data already held must not free it.
    if (m_pData != data) FreeData();
    m_nState = stateModified;
    m_pData = data;
}

void CUndoAtom::RecordDeletion() {
    switch (m_nState) {
    case stateCreated: {
        // Created and deleted in the same transaction: nothing to keep.
        FreeData();
        CUndoObj* obj = m_pObj;
        if (obj) {
            // The object leaves its history before it is deleted. The atom then deletes itself
            // too, so callers must not use it after RecordDeletion.
            obj->DetachAtom(this);
            obj->Release();
            delete obj;
        }
        Unlink();
        delete this;
        return;
    }
    case stateModified:
        // Undoing the deletion must bring back the object as it was before
        // the transaction, not as it was when deleted.
        if (m_pObj) m_pObj->Swap(this);
        // Whatever data is left after the swap goes, since the atom now owns the object itself.
        FreeData();
        m_nState = stateDeleted;
        return;
    case stateDeletionUndone:
        m_nState = stateDeletedAgain;
        return;
    case stateDeletedAgain:
        return;
    default:
        m_nState = stateDeleted;
        return;
    }
}

void CUndoAtom::Destroy() {
    CUndoObj* obj = m_pObj;
    // Read now, because the state is gone after delete this.
    const bool owns = OwnsObject(m_nState);
    if (obj) obj->DetachAtom(this);
    FreeData();
    Unlink();
    delete this;
    // The object goes last, once the atom is out of both lists.
    if (obj && owns) {
        obj->Release();
        try {
            obj->FreeDeleted();
        } catch (...) {
            // History is being discarded; a failure to free one object must
            // not stop the rest.
        }
    }
}

}  // namespace KE
