/*
 * Keeps a doubly linked list in nodes cut from blocks the list owns, and makes its changes
 * undoable by recording one small record per node linked or unlinked. The undoable operations
 * share LinkBetween and UnlinkNode with the plain ones and add a record when a transaction is
 * open. Undo and redo both go through the record's Apply, which flips the node's state and then
 * stands for the opposite change. Records hold raw node pointers, so nodes return to the free
 * list, or blocks are dropped, only when the list has no history.
 */
#include "undo/UndoableObList.h"

#include <stdexcept>

#include "undo/UndoAssert.h"
#include "undo/UndoAtom.h"
#include "undo/UndoIncrementalData.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {
// An enabled manager is not enough: with no transaction open the undoable operations also take the
// plain path.
bool IsRecording(const CUndoManager* manager) {
    return manager && manager->IsEnabled() && manager->IsTransactionOpen();
}
}  // namespace

// One node linked in (inserted) or out (removed); applying it does the
// opposite and turns it into its inverse. The neighbours are those at the
// time of the change: records are applied newest first, so they are back in
// place when a node is linked again.
class CUndoableObListRecord : public CUndoIncrementalData {
public:
    enum Kind { inserted = 0, removed = 1 };
    using CNode = CUndoableObList::CNode;
    // A removal record must be made while the node is still in the list, since its neighbours are
    // copied here. An insertion record needs none yet; Apply reads them when it takes the node
    // out.
    CUndoableObListRecord(Kind kind, CNode* node) : m_kind(kind), m_pNode(node) {
        if (kind == removed) {
            m_pSavedPrev = node->pPrev;
            m_pSavedNext = node->pNext;
        }
    }

    // Undo and redo use the same call, each one toggling m_kind. When the object is not a list, or
    // the node's linked flag disagrees with m_kind, it returns with list and record unchanged, so
    // the count and the links are not adjusted twice.
    void Apply(CUndoObj* object) override {
        auto* list = dynamic_cast<CUndoableObList*>(object);
        if (!list) return;
        if (m_kind == inserted) {
            if (!m_pNode->linked) {
                KE_UNDO_ASSERT(!"list history does not match the list");
                return;
            }
            m_pSavedPrev = m_pNode->pPrev;
            m_pSavedNext = m_pNode->pNext;
            list->UnlinkNode(m_pNode);
            m_kind = removed;
        } else {
            if (m_pNode->linked) {
                KE_UNDO_ASSERT(!"list history does not match the list");
                return;
            }
            list->LinkBetween(m_pNode, m_pSavedPrev, m_pSavedNext);
            m_kind = inserted;
        }
    }

    Kind m_kind;
    // Not owned: the node lives in one of the list's blocks and must stay allocated as long as
    // this record may be applied.
    CNode* m_pNode;
    CNode* m_pSavedPrev = nullptr;
    CNode* m_pSavedNext = nullptr;
};

IMPLEMENT_SERIAL(CUndoableObList, CObject, VERSIONABLE_SCHEMA | 600)

CUndoableObList::CUndoableObList() = default;

// A block size of zero or less falls back to 10, so NewNode always gets at least one node from a
// new block.
CUndoableObList::CUndoableObList(CUndoManager* manager, int blockSize)
    : CUndoObj(manager), m_nBlockSize(blockSize > 0 ? blockSize : 10) {}

// Within the destructor the virtual call reaches this class's OnDelete, not an override in a
// derived class. With a null manager it ends in the plain RemoveAll; the elements are not deleted.
CUndoableObList::~CUndoableObList() {
    if (!IsReleased()) OnDelete(nullptr);
}

CUndoableObList::CNode* CUndoableObList::ToNode(POSITION position) {
    if (!position) throw std::out_of_range("null list position");
    return reinterpret_cast<CNode*>(position);
}

CUndoableObList::CNode* CUndoableObList::NewNode(CObject* element) {
    if (!m_pFree) {
        auto block = std::make_unique<CNode[]>(static_cast<size_t>(m_nBlockSize));
        // Filled from the back so that nodes are handed out in address order: with a block of 10,
        // block[0] is taken first and block[9] last.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            block[i].pNext = m_pFree;
            m_pFree = &block[i];
        }
        m_blocks.push_back(std::move(block));
    }
    CNode* node = m_pFree;
    m_pFree = node->pNext;
    node->pNext = node->pPrev = nullptr;
    node->data = element;
    node->linked = false;
    return node;
}

// The node must already be unlinked. Its pNext now chains the free list, so the old position must
// not be used to walk on.
void CUndoableObList::FreeNode(CNode* node) {
    node->data = nullptr;
    node->pPrev = nullptr;
    node->pNext = m_pFree;
    m_pFree = node;
}

bool CUndoableObList::MayReuseNodes(const CUndoManager* manager) const {
    // While the list has history, records may still name a removed node.
    return !IsRecording(manager) && !HasHistory();
}

// prev and next must be adjacent, or null at an end: a null prev makes the node the head, a null
// next makes it the tail, and both null fit an empty list.
void CUndoableObList::LinkBetween(CNode* node, CNode* prev, CNode* next) {
    node->pPrev = prev;
    node->pNext = next;
    if (prev)
        prev->pNext = node;
    else
        m_pHead = node;
    if (next)
        next->pPrev = node;
    else
        m_pTail = node;
    node->linked = true;
    ++m_nCount;
}

// The node's own pPrev and pNext are left as they were; only its neighbours, or the head and tail,
// are changed.
void CUndoableObList::UnlinkNode(CNode* node) {
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pTail = node->pPrev;
    node->linked = false;
    --m_nCount;
}

CObject* CUndoableObList::GetHead() const {
    if (!m_pHead) throw std::out_of_range("empty list");
    return m_pHead->data;
}

CObject* CUndoableObList::GetTail() const {
    if (!m_pTail) throw std::out_of_range("empty list");
    return m_pTail->data;
}

// Moves position on before returning, so it becomes null after the last element and the caller's
// loop ends there. A null position on entry throws.
CObject* CUndoableObList::GetNext(POSITION& position) const {
    CNode* node = ToNode(position);
    position = ToPos(node->pNext);
    return node->data;
}

CObject* CUndoableObList::GetPrev(POSITION& position) const {
    CNode* node = ToNode(position);
    position = ToPos(node->pPrev);
    return node->data;
}

POSITION CUndoableObList::AddHead(CObject* element) {
    CNode* node = NewNode(element);
    LinkBetween(node, nullptr, m_pHead);
    return ToPos(node);
}

POSITION CUndoableObList::AddTail(CObject* element) {
    CNode* node = NewNode(element);
    LinkBetween(node, m_pTail, nullptr);
    return ToPos(node);
}

POSITION CUndoableObList::InsertBefore(POSITION position, CObject* element) {
    if (!position) return AddHead(element);
    CNode* at = ToNode(position);
    CNode* node = NewNode(element);
    LinkBetween(node, at->pPrev, at);
    return ToPos(node);
}

POSITION CUndoableObList::InsertAfter(POSITION position, CObject* element) {
    if (!position) return AddTail(element);
    CNode* at = ToNode(position);
    CNode* node = NewNode(element);
    LinkBetween(node, at, at->pNext);
    return ToPos(node);
}

void CUndoableObList::RemoveAt(POSITION position) {
    CNode* node = ToNode(position);
    // Without this check a second removal would rewrite the neighbours' links and lower the count
    // again.
    if (!node->linked) throw std::out_of_range("list position already removed");
    UnlinkNode(node);
    // With history present the node is kept out of the free list, as a record may still link it
    // back.
    if (MayReuseNodes(nullptr)) FreeNode(node);
}

CObject* CUndoableObList::RemoveHead() {
    CObject* element = GetHead();
    RemoveAt(ToPos(m_pHead));
    return element;
}

CObject* CUndoableObList::RemoveTail() {
    CObject* element = GetTail();
    RemoveAt(ToPos(m_pTail));
    return element;
}

void CUndoableObList::RemoveAll() {
    // Without history all blocks go at once, which ends every position into the list. Otherwise
    // the nodes stay allocated and are only marked as unlinked, so that Apply can tell their
    // state.
    if (MayReuseNodes(nullptr)) {
        m_blocks.clear();
        m_pFree = nullptr;
    } else {
        for (CNode* n = m_pHead; n; n = n->pNext) n->linked = false;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

// Compares pointers, not contents. Passing the last hit as startAfter finds the next duplicate.
POSITION CUndoableObList::Find(const CObject* element, POSITION startAfter) const {
    CNode* n = startAfter ? ToNode(startAfter)->pNext : m_pHead;
    for (; n; n = n->pNext)
        if (n->data == element) return ToPos(n);
    return nullptr;
}

POSITION CUndoableObList::FindIndex(int index) const {
    // An index outside the list gives null rather than an exception; a valid one is reached by
    // walking from the head, so index 2 takes two steps.
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* n = m_pHead;
    while (index-- > 0) n = n->pNext;
    return ToPos(n);
}

void CUndoableObList::RecordInsertion(CUndoManager* manager, CNode* node) {
    if (IsRecording(manager))
        RecordIncremental(manager, new CUndoableObListRecord(CUndoableObListRecord::inserted, node));
}

POSITION CUndoableObList::AddHeadUndoable(CUndoManager* manager, CObject* element) {
    POSITION pos = AddHead(element);
    RecordInsertion(manager, ToNode(pos));
    return pos;
}

POSITION CUndoableObList::AddTailUndoable(CUndoManager* manager, CObject* element) {
    POSITION pos = AddTail(element);
    RecordInsertion(manager, ToNode(pos));
    return pos;
}

POSITION CUndoableObList::InsertBeforeUndoable(CUndoManager* manager, POSITION position, CObject* element) {
    POSITION pos = InsertBefore(position, element);
    RecordInsertion(manager, ToNode(pos));
    return pos;
}

POSITION CUndoableObList::InsertAfterUndoable(CUndoManager* manager, POSITION position, CObject* element) {
    POSITION pos = InsertAfter(position, element);
    RecordInsertion(manager, ToNode(pos));
    return pos;
}

void CUndoableObList::RemoveAtUndoable(CUndoManager* manager, POSITION position) {
    CNode* node = ToNode(position);
    if (!node->linked) throw std::out_of_range("list position already removed");
    if (IsRecording(manager)) {
        RecordIncremental(manager, new CUndoableObListRecord(CUndoableObListRecord::removed, node));
        UnlinkNode(node);  // the node stays allocated for undo
        return;
    }
    RemoveAt(position);
}

// For A, B, C the records hold (null, B), (A, C) and (B, null). Undo links C first, writing into B
// although B is not back yet, then B, then A, which becomes the head. This works because the nodes
// stay allocated.
void CUndoableObList::RemoveAllUndoable(CUndoManager* manager) {
    if (!IsRecording(manager)) {
        RemoveAll();
        return;
    }
    // One record per node, head to tail, each with its neighbours as they
    // are now; undo links them back from the tail to the head.
    for (CNode* n = m_pHead; n; n = n->pNext)
        RecordIncremental(manager, new CUndoableObListRecord(CUndoableObListRecord::removed, n));
    for (CNode* n = m_pHead; n; n = n->pNext) n->linked = false;
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

// Accepts any CObject; typed lists override this to narrow what Serialize will load.
const CRuntimeClass* CUndoableObList::GetElementClass() const { return RUNTIME_CLASS(CObject); }

void CUndoableObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<size_t>(m_nCount));
        for (CNode* n = m_pHead; n; n = n->pNext) ar.WriteObject(n->data);
    } else {
        // Every element takes at least a two-byte tag.
        const size_t count = ar.ReadCount(2);
        // Loading replaces the contents through plain operations, so it records nothing; appending
        // at the tail keeps the stored order.
        RemoveAll();
        const CRuntimeClass* cls = GetElementClass();
        for (size_t i = 0; i < count; ++i) AddTail(ar.ReadObject(cls));
    }
}

}  // namespace KE
