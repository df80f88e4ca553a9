/*
 * Holds the atoms recorded during one undo step and replays them in either direction. Apply flips
 * each atom's state, lets modified objects swap their data and then reverses the list for the next
 * run. MergeInto moves the atoms of a closed nested transaction into its parent, combining two
 * atoms of one object where both recorded it. Walks during which atoms may disappear keep their
 * place in m_pCursor.
 */
#include "undo/UndoTransaction.h"

#include <cstring>

#include "undo/UndoAtom.h"
#include "undo/UndoIncrementalData.h"
#include "undo/UndoObj.h"

namespace KE {

CUndoTransaction::CUndoTransaction(CUndoManager* manager, const char* name, int commandId)
    : m_pManager(manager), m_nCommandId(commandId) {
    SetName(name);
}

CUndoTransaction::~CUndoTransaction() {
    // An atom's destruction may free objects whose own destruction removes
    // further atoms of this transaction, so always take the current head.
    while (m_pAtoms) m_pAtoms->Destroy();
}

void CUndoTransaction::SetName(const char* text) {
    m_bHasName = text != nullptr;
    m_name = text ? text : "";
}

int CUndoTransaction::GetName(char* buffer, int size) const {
    if (!m_bHasName) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    const int len = static_cast<int>(m_name.size());
    if (!buffer) return len;
    if (len < size) {
        std::memcpy(buffer, m_name.data(), static_cast<size_t>(len));
        buffer[len] = '\0';
        return len;
    }
    if (size <= 0) return 0;
    // Here n is the first byte left out. For "ab" followed by the bytes C3 A9 and a size of 4, n
    // starts at 3, on a continuation byte, and steps back to 2, so only "ab" is stored.
    int n = size - 1;
    // Do not cut a UTF-8 character in two.
    while (n > 0 && (static_cast<unsigned char>(m_name[static_cast<size_t>(n)]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, m_name.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    // Returned even when fewer bytes were stored, so a result equal to size tells the caller that
    // the name was cut.
    return size;
}

void CUndoTransaction::Apply(bool undo) {
    m_pCursor = m_pAtoms;
    while (CUndoAtom* a = m_pCursor) {
        // Advanced before the atom is handled, because the calls into the object below may remove
        // atoms.
        m_pCursor = a->m_pNext;
        switch (a->m_nState) {
        case CUndoAtom::stateCreated:
            a->m_nState = CUndoAtom::stateCreationUndone;
            break;
        case CUndoAtom::stateCreationUndone:
            a->m_nState = CUndoAtom::stateCreated;
            break;
        case CUndoAtom::stateDeleted:
            a->m_nState = CUndoAtom::stateDeletionUndone;
            break;
        case CUndoAtom::stateDeletionUndone:
            a->m_nState = CUndoAtom::stateDeleted;
            break;
        case CUndoAtom::stateDeletedAgain:
            a->m_nState = CUndoAtom::stateDeletionUndone;
            break;
        case CUndoAtom::stateModified:
            if (a->m_pObj) a->m_pObj->Swap(a);
            break;
        default:
            break;
        }
        if (CUndoObj* obj = a->m_pObj) {
            // Undo makes the atom before this one the object's newest; redo makes this one the
            // newest again.
            if (!obj->IsReleased()) obj->setNewestAtom(undo ? a->m_pPrevAtom : a);
            obj->OnUndoStateChanged(a->m_nState);
        }
    }
    m_pCursor = nullptr;
    // Reverse, so that the next application runs in the opposite order.
    CUndoAtom* reversed = nullptr;
    CUndoAtom* a = m_pAtoms;
    while (a) {
        CUndoAtom* next = a->m_pNext;
        a->m_pNext = reversed;
        // The old follower becomes the predecessor: atoms undone as 3, 2, 1 are left as 1, 2, 3.
        a->m_pPrev = next;
        reversed = a;
        a = next;
    }
    m_pAtoms = reversed;
    m_bUndone = !m_bUndone;
}

void CUndoTransaction::MergeInto(CUndoTransaction* parent) {
    parent->m_pCursor = parent->m_pAtoms;
    while (CUndoAtom* pa = parent->m_pCursor) {
        parent->m_pCursor = pa->m_pNext;
        CUndoObj* obj = pa->m_pObj;
        if (!obj || obj->IsReleased()) continue;
        CUndoAtom* ca = obj->newestAtom();
        // Only objects recorded in both transactions need combining; the others move over below.
        if (!ca || ca->m_pTxn != this) continue;
        // If the parent changed a value from 1 to 2 and the child from 2 to 3, their snapshots
        // hold 1 and 2. Undoing the merged step must give 1, so the child's snapshot is dropped,
        // while incremental records are all needed and are passed on.
        switch (ca->m_nState) {
        case CUndoAtom::stateModified:
            if (pa->m_nState == CUndoAtom::stateModified && obj->IsIncremental() && ca->m_pData) {
                CUndoData* records = ca->m_pData;
                ca->m_pData = nullptr;
                pa->SetSnapshot(records);
            }
            // The parent keeps the older state; the child's goes.
            obj->DetachAtom(ca);
            ca->Destroy();
            break;
        case CUndoAtom::stateDeleted:
        case CUndoAtom::stateCreationUndone:
        case CUndoAtom::stateDeletedAgain:
            obj->DetachAtom(ca);  // the child atom no longer owns the object
            ca->Destroy();
            // An object created in the parent is freed by this, so neither obj nor pa may be used
            // afterwards.
            pa->RecordDeletion();
            break;
        default:
            break;
        }
    }
    parent->m_pCursor = nullptr;

    // The child's remaining atoms go in front, keeping newest first.
    if (m_pAtoms) {
        CUndoAtom* last = m_pAtoms;
        for (CUndoAtom* a = m_pAtoms; a; a = a->m_pNext) {
            // GetAtom compares this pointer, so later changes in the parent reuse the atom.
            a->m_pTxn = parent;
            last = a;
        }
        last->m_pNext = parent->m_pAtoms;
        if (parent->m_pAtoms) parent->m_pAtoms->m_pPrev = last;
        parent->m_pAtoms = m_pAtoms;
        // Keeps the child's destructor from destroying atoms that the parent now holds.
        m_pAtoms = nullptr;
    }

    // An unnamed parent takes the name of the first named child to close, and later children do
    // not replace it.
    if (!parent->m_bHasName && m_bHasName) parent->SetName(m_name.c_str());
}

}  // namespace KE
