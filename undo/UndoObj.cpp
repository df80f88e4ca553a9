/*
 * Links an undoable object to its atoms, which transactions use to remember what happened to it,
 * and turns creations, changes and deletions into atom states. A setter reaches prepareModify,
 * which saves the object into its atom of the newest transaction before the first change. Swap
 * later exchanges the saved state with the live one, so one atom serves both undo and redo.
 * Incremental classes store chains of change records instead. The released flag, kept in the
 * lowest bit of the history address, stops further recording while the object is being freed.
 */
#include "undo/UndoObj.h"

#include "undo/UndoAssert.h"
#include "undo/UndoAtom.h"
#include "undo/UndoIncrementalData.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace KE {

namespace {

bool IsRecording(const CUndoManager* manager) {
    return manager && manager->IsEnabled() && manager->IsTransactionOpen();
}

// Snapshots made by the library must not be recorded as objects created in
// the open transaction.
class CNoCurrentManager {
public:
    CNoCurrentManager() : m_saved(CUndoManager::GetCurrentUndoManager()) {
        CUndoManager::SetCurrentUndoManager(nullptr);
    }
    ~CNoCurrentManager() { CUndoManager::SetCurrentUndoManager(m_saved); }
    CNoCurrentManager(const CNoCurrentManager&) = delete;
    CNoCurrentManager& operator=(const CNoCurrentManager&) = delete;

private:
    CUndoManager* m_saved;
};

}  // namespace

CUndoObj::CUndoObj() { RecordCreation(CUndoManager::GetCurrentUndoManager()); }

CUndoObj::CUndoObj(CUndoManager* manager) {
    // Files are read without a manager: millions of objects, nothing to record.
    if (manager) RecordCreation(manager);
}

CUndoObj::CUndoObj(const CUndoObj&) : CUndoSnapshot() { RecordCreation(CUndoManager::GetCurrentUndoManager()); }

// A new object has no atom yet, so GetAtom makes one in the newest transaction. With no
// transaction open it returns null and the object starts without history.
void CUndoObj::RecordCreation(CUndoManager* manager) {
    if (CUndoAtom* a = GetAtom(manager)) a->m_nState = CUndoAtom::stateCreated;
}

CUndoObj::~CUndoObj() {
    // An object deleted directly, without Release, also takes its newest atom along. Detaching
    // comes first, so the atom no longer refers to this object when Destroy runs.
    if (!IsReleased() && newestAtom()) {
        CUndoAtom* a = newestAtom();
        DetachAtom(a);
        a->Destroy();
    }
    // Atoms left in older transactions must not reach a freed object.
    if (SHistory* h = history()) {
        for (CUndoAtom* a = h->first; a;) {
            CUndoAtom* next = a->m_pNewerOfObj;
            a->m_pObj = nullptr;
            a->m_pOlderOfObj = a->m_pNewerOfObj = nullptr;
            a = next;
        }
        delete h;
    }
    // Only the flag is kept, so a later history() call gives null and not the freed record.
    m_history &= kReleasedBit;
}

CUndoObj::SHistory& CUndoObj::ensureHistory() {
    if (SHistory* h = history()) return *h;
    auto* h = new SHistory;
    // The record holds pointers, so its address is even and the lowest bit is free for the flag:
    // 0x1000 with the flag set is stored as 0x1001, and history() masks it back to 0x1000.
    m_history = reinterpret_cast<std::uintptr_t>(h) | (m_history & kReleasedBit);
    return *h;
}

void CUndoObj::dropHistoryIfEmpty() {
    SHistory* h = history();
    // The newest atom can be null while the list is not empty: after all its transactions are
    // undone, the object's atoms still wait there for redo.
    if (!h || h->atom || h->first || h->last) return;
    delete h;
    m_history &= kReleasedBit;
}

void CUndoObj::setNewestAtom(CUndoAtom* atom) {
    if (atom)
        ensureHistory().atom = atom;
    else if (SHistory* h = history())
        h->atom = nullptr;
}

// Removes one atom and closes the gap in both chains. With atoms A, B, C, each pointing back at
// the one before, detaching B makes C point back at A; detaching C instead makes B the newest
// atom.
void CUndoObj::DetachAtom(CUndoAtom* atom) {
    if (atom->m_pObj != this) return;
    SHistory& h = ensureHistory();
    // The atoms recorded while this one was the newest point back at it.
    // Once such an atom belongs to a transaction that is not undone, no later
    // atom can (an undone branch is discarded before another one completes).
    for (CUndoAtom* x = atom->m_pNewerOfObj; x; x = x->m_pNewerOfObj) {
        if (x->m_pPrevAtom == atom) {
            x->m_pPrevAtom = atom->m_pPrevAtom;
            if (x->m_pTxn && !x->m_pTxn->IsUndone()) break;
        }
    }
    if (h.atom == atom) h.atom = atom->m_pPrevAtom;
    if (atom->m_pOlderOfObj)
        atom->m_pOlderOfObj->m_pNewerOfObj = atom->m_pNewerOfObj;
    else
        h.first = atom->m_pNewerOfObj;
    if (atom->m_pNewerOfObj)
        atom->m_pNewerOfObj->m_pOlderOfObj = atom->m_pOlderOfObj;
    else
        h.last = atom->m_pOlderOfObj;
    atom->m_pOlderOfObj = atom->m_pNewerOfObj = nullptr;
    atom->m_pPrevAtom = nullptr;
    atom->m_pObj = nullptr;
    // This may free the record that h refers to, so it has to come last.
    dropHistoryIfEmpty();
}

CUndoAtom* CUndoObj::GetAtom(CUndoManager* manager) {
    if (!IsRecording(manager) || IsReleased()) return nullptr;
    CUndoTransaction* newest = manager->GetNewestTransaction();
    CUndoAtom* atom = newestAtom();
    // While a nested transaction is open it is the newest one, so an object already recorded in
    // the parent gets a second atom here. MergeInto combines the two when the nested transaction
    // closes.
    if (atom && atom->m_pTxn == newest) return atom;
    return new CUndoAtom(this, newest, atom);
}

bool CUndoObj::IsRecordedIn(CUndoManager* manager) const {
    CUndoAtom* atom = newestAtom();
    if (!manager || IsReleased() || !atom) return false;
    if (atom->m_pTxn != manager->GetNewestTransaction()) return false;
    // A modified atom without data does not count as recorded. A class whose CreateSnapshot
    // returns null therefore passes through prepareModify again at each change.
    return atom->m_nState == CUndoAtom::stateCreated || (atom->m_nState == CUndoAtom::stateModified && atom->m_pData);
}

void CUndoObj::RecordIncremental(CUndoManager* manager, CUndoIncrementalData* record) {
    if (!record) return;
    CUndoAtom* a = GetAtom(manager);
    if (!a || a->m_nState == CUndoAtom::stateCreated || CUndoAtom::OwnsObject(a->m_nState)) {
        // Nothing to record, or the creation already covers the change, or
        // the transaction deleted the object: recording would take the
        // object back from the deletion and it would never be freed.
        record->Release();
        delete record;
        return;
    }
    a->SetSnapshot(record);
}

void CUndoObj::DeleteUndoable(CUndoManager* manager) {
    if (manager && manager->IsEnabled()) {
        if (!manager->IsTransactionOpen()) {
            KE_UNDO_ASSERT(!"undoable object deleted with no transaction open");
            return;
        }
        // OnDelete has to run before the deletion is recorded: afterwards the atom owns the
        // object, and prepareModify and RecordIncremental ignore changes an owner still makes to
        // itself.
        OnDelete(manager);
        if (CUndoAtom* a = GetAtom(manager)) a->RecordDeletion();
        return;
    }
    OnDelete(nullptr);
    // Sets the flag that destructors test, so that CUndoableObArray, for one, does not run
    // OnDelete a second time.
    Release();
    delete this;
}

void CUndoObj::Release() { m_history |= kReleasedBit; }

void CUndoObj::OnDelete(CUndoManager*) {}

void CUndoObj::prepareModify(CUndoManager* manager) {
    // Only the first change in a transaction needs saving: when a value goes from 1 to 2 to 3, the
    // snapshot holds 1 and undo returns straight to it. An object created in the transaction stops
    // here too, as undo takes it out whole.
    if (!IsRecording(manager) || IsRecordedIn(manager)) return;
    CUndoAtom* a = GetAtom(manager);
    if (!a) return;
    if (a->m_nState == CUndoAtom::stateNew) a->m_nState = CUndoAtom::stateModified;
    if (a->m_nState == CUndoAtom::stateCreated || a->m_nState == CUndoAtom::stateDeletionUndone) return;
    // Owners touch a child they have already deleted while they take
    // themselves apart; the deletion keeps the object as it was.
    if (CUndoAtom::OwnsObject(a->m_nState)) return;
    CUndoSnapshot* snapshot;
    {
        CNoCurrentManager guard;
        snapshot = CreateSnapshot();
    }
    if (snapshot) {
        SaveOrRestoreSnapshot(true, snapshot);
        a->SetSnapshot(snapshot);
    } else {
        a->m_nState = CUndoAtom::stateModified;
    }
}

CUndoObj* CUndoObj::Clone() const { return nullptr; }

void CUndoObj::CopyFrom(const CUndoObj*) {}

CUndoSnapshot* CUndoObj::CreateSnapshot() { return Clone(); }

void CUndoObj::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    auto* other = dynamic_cast<CUndoObj*>(snapshot);
    // A snapshot that is not itself a CUndoObj is ignored, so a class with its own snapshot type
    // must override this method.
    if (!other) return;
    if (save)
        other->CopyFrom(this);
    else
        CopyFrom(other);
}

void CUndoObj::Swap(CUndoAtom* atom) {
    if (IsIncremental()) {
        auto* chain = dynamic_cast<CUndoIncrementalData*>(atom->GetData());
        if (!chain) return;
        CUndoIncrementalData* reversed = nullptr;
        while (chain) {
            CUndoIncrementalData* next = chain->m_pNext;
            chain->Apply(this);
            // Each applied record goes to the front of the new chain. Records 3, 2, 1 are taken
            // back in that order and end up as 1, 2, 3, the order in which redo must apply them.
            chain->m_pNext = reversed;
            reversed = chain;
            chain = next;
        }
        atom->ReplaceData(reversed);
        return;
    }
    auto* saved = dynamic_cast<CUndoSnapshot*>(atom->GetData());
    if (!saved) return;
    CUndoSnapshot* current;
    {
        CNoCurrentManager guard;
        current = CreateSnapshot();
    }
    // The live state must be captured before the restore overwrites it, since it is what the
    // opposite direction will need.
    if (current) SaveOrRestoreSnapshot(true, current);
    SaveOrRestoreSnapshot(false, saved);
    saved->Release();
    delete saved;
    atom->ReplaceData(current);
}

bool CUndoObj::IsIncremental() const { return false; }

void CUndoObj::OnUndoStateChanged(int) {}

void CUndoObj::FreeDeleted() { delete this; }

CUndoIncrementalData* CUndoObj::MergeIncremental(CUndoIncrementalData* oldData, CUndoIncrementalData* newData) {
    if (!newData) return oldData;
    CUndoIncrementalData* last = newData;
    while (last->m_pNext) last = last->m_pNext;
    // Chains run newest first, because undo must take back the last change first: new records 3, 2
    // joined to old record 1 give 3, 2, 1.
    last->m_pNext = oldData;
    return newData;
}

}  // namespace KE
