/*
 * Keeps items sorted by tick in a tree of fixed depth whose nodes branch on successive parts of
 * the key. An item sits in the highest slot it has to itself and moves down only when another key
 * needs that slot; items that meet in a leaf slot form a chain. First, Next and Seek share one
 * cursor, which records the path from the root, so Next can go on from wherever First or Seek left
 * it. The queue owns its items and deletes them in RemoveAll.
 */
#include "scrivel/sequencer/TickQueue.h"

#include <algorithm>

namespace KE {

CTickQueue::CTickQueue() : m_root(new CTickQueueNode) { resetCursor(); }

CTickQueue::~CTickQueue() {
    RemoveAll();
    delete m_root;
}

// Ticks beyond either limit share the key at that limit; the chain still orders them by their own
// ticks.
std::int32_t CTickQueue::keyOf(std::int32_t tick) { return std::clamp(tick, kMinTick, kMaxTick) + kKeyOffset; }

void CTickQueue::Add(CTickObject* item, bool fifo) {
    // The key is fixed here and the links are cleared, so an item must not be in a queue already
    // when it is added.
    item->m_key = keyOf(fifo ? item->tick : std::max(item->tick, 0));
    item->count = 1;
    item->prev = item->next = nullptr;
    ++m_count;
    CTickQueueNode* node = m_root;
    for (int level = kLevels - 1; level >= 0; --level) {
        CTickQueueNodeOrObject*& slot = node->children[slotOf(item->m_key, level)];
        if (!slot) {
            slot = item;
            return;
        }
        if (slot->IsNode()) {
            node = static_cast<CTickQueueNode*>(slot);
            ++node->count;
            continue;
        }
        if (level == 0) {
            insertIntoChain(slot, item, fifo);
            return;
        }
        // Two items meet above the leaves: push the old one a level down.
        auto* old = static_cast<CTickObject*>(slot);
        // The new node counts both items. If they share the next slot as well, the loop splits
        // again, at the latest until they meet in a leaf and chain up.
        auto* split = new CTickQueueNode;
        split->children[slotOf(old->m_key, level - 1)] = old;
        split->count = old->count + 1;
        slot = split;
        node = split;
    }
}

// For a chain of two items at tick 5, a third at tick 5 becomes the head with fifo clear and the
// last with fifo set. Only the head's count is the length of the chain, and only its prev points
// to the last item.
void CTickQueue::insertIntoChain(CTickQueueNodeOrObject*& slot, CTickObject* item, bool fifo) {
    auto* head = static_cast<CTickObject*>(slot);
    CTickObject* last = head->prev ? head->prev : head;
    if (item->IsBefore(*head, fifo)) {
        item->count = head->count + 1;
        item->next = head;
        item->prev = last;
        head->prev = item;
        slot = item;
        return;
    }
    ++head->count;
    // Searching from the end makes appending quick, and the loop can stop at the head because the
    // item is known not to go before it.
    CTickObject* at = last;
    while (at != head && item->IsBefore(*at, fifo)) at = at->prev;
    item->prev = at;
    item->next = at->next;
    if (at->next)
        at->next->prev = item;
    else
        head->prev = item;
    at->next = item;
}

void CTickQueue::resetCursor() {
    m_cursor = SCursor{};
    m_cursor.path[kLevels - 1] = m_root;
    m_cursor.level = kLevels - 1;
    m_cursor.index[kLevels - 1] = -1;
}

CTickObject* CTickQueue::First() {
    resetCursor();
    return Next();
}

CTickObject* CTickQueue::Next() {
    SCursor& c = m_cursor;
    if (c.current && c.current->next) return c.current = c.current->next;
    c.current = nullptr;
    for (;;) {
        if (++c.index[c.level] >= CTickQueueNode::kSlots) {
            if (c.level == kLevels - 1) {
                // Pinning the index makes further calls return null again until the cursor is
                // moved.
                c.index[c.level] = CTickQueueNode::kSlots;  // stays at the end
                return nullptr;
            }
            ++c.level;
            continue;
        }
        CTickQueueNodeOrObject* slot = c.path[c.level]->children[c.index[c.level]];
        if (!slot) continue;
        if (slot->IsNode()) {
            --c.level;
            c.path[c.level] = static_cast<CTickQueueNode*>(slot);
            c.index[c.level] = -1;
            continue;
        }
        return c.current = static_cast<CTickObject*>(slot);
    }
}

CTickObject* CTickQueue::Seek(std::int32_t tick) {
    resetCursor();
    const std::int32_t key = keyOf(tick);
    SCursor& c = m_cursor;
    bool following = true;
    CTickQueueNode* node = m_root;
    for (int level = kLevels - 1; level >= 0; --level) {
        int i = following ? slotOf(key, level) : CTickQueueNode::kSlots - 1;
        // Once the key's own slot is empty, the search turns to a lower slot; whatever lies
        // beneath that is earlier than the key, so the last occupied slot is taken from there on.
        if (!node->children[i]) following = false;
        while (i >= 0 && !node->children[i]) --i;
        if (i < 0) {
            resetCursor();
            return nullptr;
        }
        c.level = level;
        c.path[level] = node;
        c.index[level] = i;
        CTickQueueNodeOrObject* slot = node->children[i];
        if (!slot->IsNode()) return c.current = static_cast<CTickObject*>(slot);
        node = static_cast<CTickQueueNode*>(slot);
    }
    resetCursor();  // unreachable: a leaf slot never holds a node
    return nullptr;
}

// A saved cursor holds plain pointers to nodes and to the current item, so it must not be restored
// after RemoveAll.
CTickQueue::SCursor CTickQueue::SaveCursor() const { return m_cursor; }

void CTickQueue::RestoreCursor(const SCursor& cursor) { m_cursor = cursor; }

void CTickQueue::deleteSubtree(CTickQueueNodeOrObject* slot) {
    if (!slot) return;
    if (slot->IsNode()) {
        auto* node = static_cast<CTickQueueNode*>(slot);
        for (CTickQueueNodeOrObject* child : node->children) deleteSubtree(child);
        delete node;
        return;
    }
    for (auto* item = static_cast<CTickObject*>(slot); item;) {
        CTickObject* next = item->next;
        delete item;
        item = next;
    }
}

void CTickQueue::RemoveAll() {
    deleteSubtree(m_root);
    m_root = new CTickQueueNode;
    m_count = 0;
    // The old path pointed into the deleted tree, so the cursor has to start over from the new
    // root.
    resetCursor();
}

}  // namespace KE
