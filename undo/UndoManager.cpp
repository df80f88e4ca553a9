#include "undo/UndoManager.h"

#include <climits>

#include "undo/UndoAtom.h"
#include "undo/UndoObj.h"
#include "undo/UndoTransaction.h"

namespace KE {

namespace {
// Per thread: a song loader or layout worker must never record into the
// user interface thread's edit.
thread_local CUndoManager* t_currentManager = nullptr;
}  // namespace

void CUndoManager::SetCurrentUndoManager(CUndoManager* manager) { t_currentManager = manager; }

CUndoManager* CUndoManager::GetCurrentUndoManager() { return t_currentManager; }

CUndoManager::CUndoManager(BOOL enabled) : m_bEnabled(enabled) {}

CUndoManager::~CUndoManager() {
    ClearAll();
    if (t_currentManager == this) t_currentManager = nullptr;
}

void CUndoManager::Append(CUndoTransaction* t) {
    t->m_pPrev = m_pTail;
    t->m_pNextTxn = nullptr;
    if (m_pTail)
        m_pTail->m_pNextTxn = t;
    else
        m_pHead = t;
    m_pTail = t;
}

void CUndoManager::Unlink(CUndoTransaction* t) {
    if (t->m_pPrev)
        t->m_pPrev->m_pNextTxn = t->m_pNextTxn;
    else
        m_pHead = t->m_pNextTxn;
    if (t->m_pNextTxn)
        t->m_pNextTxn->m_pPrev = t->m_pPrev;
    else
        m_pTail = t->m_pPrev;
    t->m_pPrev = t->m_pNextTxn = nullptr;
}

void CUndoManager::DeleteTransaction(CUndoTransaction* t) {
    if (m_pRedo == t) m_pRedo = t->m_pNextTxn;
    Unlink(t);
    delete t;
}

bool CUndoManager::IsProtected(const CUndoTransaction* t) const {
    if (!m_pOpen) return false;
    if (t == m_pOpen) return true;
    // The transaction an open continuation will merge into.
    return m_pOpen->m_bContinuation && t->m_pNextTxn == m_pOpen;
}

void CUndoManager::FreeDiscarded() {
    if (m_nDepth > 0) return;
    deleteDiscarded();
}

void CUndoManager::deleteDiscarded() {
    // Taken out first: freeing may call back into the manager.
    std::vector<CUndoTransaction*> discarded;
    discarded.swap(m_discarded);
    for (CUndoTransaction* t : discarded) delete t;
}

CUndoTransaction* CUndoManager::BeginTransaction(const char* name, int commandId) {
    if (!m_bEnabled) return nullptr;
    FreeDiscarded();
    auto* t = new CUndoTransaction(this, name, commandId);
    Append(t);
    if (++m_nDepth == 1) {
        m_pOpen = t;
        ++m_nCount;
        if (m_pViewObject) m_pViewObject->PrepareModify(this);
    }
    return t;
}

void CUndoManager::EndTransaction(BOOL clearRedo, BOOL force) {
    if (!m_bEnabled || m_nDepth == 0) return;
    CUndoTransaction* t = m_pTail;
    if (m_nDepth > 1 || t->m_bContinuation) {
        Unlink(t);
        if (--m_nDepth == 0) m_pOpen = nullptr;
        t->MergeInto(m_pTail);
        delete t;
        return;
    }
    bool drop = !t->HasAtoms();
    if (!drop && !force) {
        CUndoAtom* only = t->GetFirstAtom();
        drop = only->GetNext() == nullptr && m_pViewObject && only->GetObject() == m_pViewObject;
    }
    m_pOpen = nullptr;
    m_nDepth = 0;
    if (drop) {
        DeleteTransaction(t);
        --m_nCount;
        return;
    }
    if (m_pRedo && m_pRedo != t && clearRedo) {
        // A new change discards everything that could have been redone,
        // newest first, which is also the order they are freed in. Earlier
        // discards still waiting go after them: they are older.
        std::vector<CUndoTransaction*> discarded;
        CUndoTransaction* x = t->m_pPrev;
        while (x) {
            CUndoTransaction* prev = x->m_pPrev;
            const bool last = x == m_pRedo;
            Unlink(x);
            discarded.push_back(x);
            --m_nCount;
            if (last) break;
            x = prev;
        }
        m_pRedo = nullptr;
        discarded.insert(discarded.end(), m_discarded.begin(), m_discarded.end());
        m_discarded.swap(discarded);
    }
}

BOOL CUndoManager::RollBackTransaction() {
    if (!m_bEnabled || m_nDepth == 0 || !m_pTail) return 0;
    CUndoTransaction* t = m_pTail;
    t->Apply(true);
    Unlink(t);
    if (--m_nDepth == 0) {
        m_pOpen = nullptr;
        if (!t->m_bContinuation) --m_nCount;
    }
    delete t;
    return 1;
}

BOOL CUndoManager::Undo() {
    if (!m_bEnabled || m_nDepth > 0) return 0;
    FreeDiscarded();
    CUndoTransaction* t = m_pRedo ? m_pRedo->m_pPrev : m_pTail;
    if (!t) return 0;
    m_pRedo = t;
    t->Apply(true);
    return 1;
}

BOOL CUndoManager::Redo() {
    if (!m_bEnabled || m_nDepth > 0) return 0;
    FreeDiscarded();
    if (!m_pRedo) return 0;
    CUndoTransaction* t = m_pRedo;
    t->Apply(false);
    m_pRedo = t->m_pNextTxn;
    return 1;
}

BOOL CUndoManager::ReopenLastTransaction() {
    if (!m_bEnabled || m_nDepth > 0) return 0;
    FreeDiscarded();
    CUndoTransaction* last = m_pTail;
    if (!last || last->m_bUndone) return 0;
    // The continuation is a transaction of its own until it ends, so that a
    // failure takes back only what it added.
    auto* t = new CUndoTransaction(this, last->m_bHasName ? last->m_name.c_str() : nullptr, last->m_nCommandId);
    t->m_bContinuation = true;
    Append(t);
    m_pOpen = t;
    m_nDepth = 1;
    SetCurrentUndoManager(this);
    return 1;
}

CUndoTransaction* CUndoManager::GetLastCompletedTransaction() const {
    if (!m_bEnabled) return nullptr;
    CUndoTransaction* t = m_pOpen ? m_pOpen->m_pPrev : m_pTail;
    if (t && t->m_bUndone) return nullptr;
    return t;
}

int CUndoManager::GetUndoName(char* buffer, int size) const {
    const CUndoTransaction* t = m_pRedo ? m_pRedo->m_pPrev : m_pTail;
    if (!t) return -1;
    return t->GetName(buffer, size);
}

int CUndoManager::GetRedoName(char* buffer, int size) const {
    if (!m_pRedo) return -1;
    return m_pRedo->GetName(buffer, size);
}

BOOL CUndoManager::TrimOldest(int n, BOOL discardRedo) {
    FreeDiscarded();
    while (n-- > 0 && m_pHead) {
        CUndoTransaction* t = m_pHead;
        if (IsProtected(t)) break;
        if (t->m_bUndone) {
            if (discardRedo) DiscardRedoList();
            break;
        }
        DeleteTransaction(t);
        --m_nCount;
    }
    return m_nCount > 0;
}

void CUndoManager::DiscardRedoList() {
    while (m_pHead && !IsProtected(m_pHead) && !m_pHead->m_bUndone) {
        DeleteTransaction(m_pHead);
        --m_nCount;
    }
    // Newest first: an object whose creation was undone in an older
    // transaction may still be named by atoms of newer ones.
    for (CUndoTransaction* t = m_pTail; t;) {
        CUndoTransaction* prev = t->m_pPrev;
        if (t->m_bUndone) {
            DeleteTransaction(t);
            --m_nCount;
        }
        t = prev;
    }
    m_pRedo = nullptr;
}

void CUndoManager::ClearAll() {
    // Discarded transactions go first, as they would have gone when they
    // were discarded; an open transaction does not hold them back here.
    deleteDiscarded();
    TrimOldest(INT_MAX, 1);
    // Normally nothing is left; transactions still open go as well.
    while (m_pTail) DeleteTransaction(m_pTail);
    m_pHead = m_pTail = m_pOpen = m_pRedo = nullptr;
    m_nCount = 0;
    m_nDepth = 0;
}

}  // namespace KE
