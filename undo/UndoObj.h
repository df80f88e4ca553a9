#pragma once
// The mix-in that makes an object undoable. An engine class derives from
// CObject (or its own base) first and CUndoObj second, and picks one style:
//
//  - snapshot class: override CreateSnapshot() to return a new object of its
//    own CUndoSnapshot subclass, and SaveOrRestoreSnapshot() to copy its
//    undoable fields into it (save) or back from it (restore);
//  - self-snapshot class: override Clone() (a new empty object of the class,
//    constructed with a null manager) and CopyFrom();
//  - incremental class: IsIncremental() returns true; changes are recorded
//    with RecordIncremental() and applied by Swap() (the undoable containers).
//
// Every setter calls PrepareModify(manager) before the first change; objects
// that may have history are deleted with DeleteUndoable(manager), never with
// delete. Owners override OnDelete() to delete their children through
// DeleteUndoable with the same manager; classes that must react when undo or
// redo takes them out of or puts them back into the song override
// OnUndoStateChanged(). A null manager changes without recording.
#include <cstdint>

#include "undo/UndoSnapshot.h"

namespace KE {

class CUndoAtom;
class CUndoManager;
class CUndoIncrementalData;

class CUndoObj : public CUndoSnapshot {
public:
    // Records the creation in the current undo manager (GetCurrentUndoManager).
    CUndoObj();
    // Records the creation in the given manager when it has a transaction
    // open; null for objects that are never recorded as created.
    explicit CUndoObj(CUndoManager* manager);
    // A copy is a new object with no history of its own.
    CUndoObj(const CUndoObj&);
    CUndoObj& operator=(const CUndoObj&) { return *this; }
    ~CUndoObj() override;

    // The only way to delete an object that may have history. With an enabled
    // manager and a transaction open the object leaves the song but stays
    // alive until the transaction leaves the history (an object created in the
    // same transaction is freed at once). With a null or disabled manager it
    // is deleted at once. With an enabled manager and no transaction open the
    // request is a programming error: it is reported and ignored.
    void DeleteUndoable(CUndoManager* manager);

    // The object's atom in the manager's newest transaction, created when
    // needed; null when the manager is null, disabled or has none open.
    CUndoAtom* GetAtom(CUndoManager* manager);
    // Whether the newest transaction already holds the object's state from
    // before the transaction (created in it, or modified with saved data).
    bool IsRecordedIn(CUndoManager* manager) const;
    // Stores a record of an incremental change (takes ownership).
    void RecordIncremental(CUndoManager* manager, CUndoIncrementalData* record);

    CUndoAtom* GetNewestAtom() const { return IsReleased() ? nullptr : newestAtom(); }
    bool IsReleased() const { return (m_history & kReleasedBit) != 0; }
    // Whether any transaction still holds an atom of the object.
    bool HasHistory() const { return history() && history()->first; }

    // Virtual operations.
    void Release() override;
    virtual void OnDelete(CUndoManager* manager);
    // Not virtual, and without a manager done inline: every setter and every
    // link of an event calls it, millions of times while a file is read.
    void PrepareModify(CUndoManager* manager) {
        if (manager) prepareModify(manager);
    }
    virtual CUndoObj* Clone() const;
    virtual void CopyFrom(const CUndoObj* other);
    virtual CUndoSnapshot* CreateSnapshot();
    virtual void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot);
    virtual void Swap(CUndoAtom* atom);
    virtual bool IsIncremental() const;
    virtual void OnUndoStateChanged(int state);
    virtual void FreeDeleted();
    virtual CUndoIncrementalData* MergeIncremental(CUndoIncrementalData* oldData, CUndoIncrementalData* newData);

private:
    friend class CUndoAtom;
    friend class CUndoTransaction;

    void prepareModify(CUndoManager* manager);
    void RecordCreation(CUndoManager* manager);
    // Takes an atom out of this object's history (the atoms after it are
    // re-chained to the one before it) and clears the atom's object.
    void DetachAtom(CUndoAtom* atom);

    // An object's atoms, kept apart: songs hold millions of objects (events
    // above all) and only the few that were edited under undo have any.
    struct SHistory {
        CUndoAtom* atom = nullptr;   // newest atom (null: none)
        CUndoAtom* first = nullptr;  // every live atom of the object, oldest first
        CUndoAtom* last = nullptr;
    };
    static constexpr std::uintptr_t kReleasedBit = 1;  // the library is freeing the object

    SHistory* history() const { return reinterpret_cast<SHistory*>(m_history & ~kReleasedBit); }
    SHistory& ensureHistory();
    // Frees the record once no atom refers to the object.
    void dropHistoryIfEmpty();
    CUndoAtom* newestAtom() const { return history() ? history()->atom : nullptr; }
    void setNewestAtom(CUndoAtom* atom);

    // The history record's address with the released flag in its lowest bit.
    std::uintptr_t m_history = 0;
};

}  // namespace KE
