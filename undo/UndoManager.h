#pragma once
// The undo history of one song (or of a private edit): a list of named
// transactions, oldest first, with nested transactions merged into their
// parent as they close.
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CUndoObj;
class CUndoTransaction;

class CUndoManager {
public:
    explicit CUndoManager(BOOL enabled = 1);
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;
    ~CUndoManager();

    // Null when the manager is disabled. Nested when a transaction is open.
    CUndoTransaction* BeginTransaction(const char* name, int commandId = 0);
    CUndoTransaction* BeginTransaction(const std::string& name, int commandId = 0) {
        return BeginTransaction(name.c_str(), commandId);
    }
    // Closes the innermost open transaction. An outermost transaction that
    // recorded nothing is dropped; one that stays discards the redo list
    // (clearRedo). Without force, a transaction that only saved the view
    // object's state is dropped as well.
    // The discarded transactions leave the history at once, but are freed
    // (with the objects whose creation they undid) only by FreeDiscarded or
    // the manager's next operation: a large edit is shown before the
    // history it replaced is taken apart.
    void EndTransaction(BOOL clearRedo = 1, BOOL force = 1);
    // Frees what EndTransaction discarded; nothing while a transaction is
    // open, as freeing objects may touch the song the edit is changing.
    void FreeDiscarded();
    bool HasDiscarded() const { return !m_discarded.empty(); }
    // Undoes and discards the innermost open transaction; 0 when none is open.
    BOOL RollBackTransaction();
    BOOL Undo();  // refused while a transaction is open
    BOOL Redo();  // refused while a transaction is open
    // Lets further changes join the newest completed transaction, until the
    // next EndTransaction; a rollback then takes back only the changes made
    // since the reopening. Refused (0) while a transaction is open, when the
    // history is empty and when the newest transaction is undone. Makes this
    // manager the current one.
    BOOL ReopenLastTransaction();
    // The newest transaction when none is open, else the one before the open
    // one; null when there is none, when it is undone, or when disabled.
    CUndoTransaction* GetLastCompletedTransaction() const;
    // Name of what Undo / Redo would apply next; -1 when there is nothing.
    int GetUndoName(char* buffer, int size) const;
    int GetRedoName(char* buffer, int size) const;

    void ClearAll();
    // Deletes up to n transactions from the oldest end; returns whether any
    // transaction is left.
    BOOL TrimOldest(int n, BOOL discardRedo);

    BOOL IsEnabled() const { return m_bEnabled; }
    int GetCount() const { return m_nCount; }  // outermost transactions
    int GetDepth() const { return m_nDepth; }  // nesting of open transactions
    bool IsTransactionOpen() const { return m_nDepth > 0; }
    CUndoTransaction* GetRedoPosition() const { return m_pRedo; }
    CUndoTransaction* GetNewestTransaction() const { return m_pTail; }
    CUndoTransaction* GetOldestTransaction() const { return m_pHead; }
    CUndoTransaction* GetOpenTransaction() const { return m_pOpen; }

    // The score view's undo object, whose state every outermost transaction
    // saves first. The view unregisters (null) before it goes away.
    void SetViewObject(CUndoObj* view) { m_pViewObject = view; }
    CUndoObj* GetViewObject() const { return m_pViewObject; }

    // The manager that objects constructed without an explicit one record
    // their creation in (one per thread; null on threads that never set it).
    static void SetCurrentUndoManager(CUndoManager* manager);
    static CUndoManager* GetCurrentUndoManager();

private:
    void Append(CUndoTransaction* t);
    void Unlink(CUndoTransaction* t);
    void DeleteTransaction(CUndoTransaction* t);
    bool IsProtected(const CUndoTransaction* t) const;
    void DiscardRedoList();
    void deleteDiscarded();

    BOOL m_bEnabled;
    CUndoTransaction* m_pHead = nullptr;
    CUndoTransaction* m_pTail = nullptr;
    CUndoTransaction* m_pOpen = nullptr;
    int m_nCount = 0;
    CUndoTransaction* m_pRedo = nullptr;
    int m_nDepth = 0;
    CUndoObj* m_pViewObject = nullptr;
    std::vector<CUndoTransaction*> m_discarded;  // to free in this order
};

inline void SetCurrentUndoManager(CUndoManager* manager) { CUndoManager::SetCurrentUndoManager(manager); }
inline CUndoManager* GetCurrentUndoManager() { return CUndoManager::GetCurrentUndoManager(); }

}  // namespace KE
