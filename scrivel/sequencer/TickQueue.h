#pragma once
// The time-ordered queue of a playback run: a fixed-depth radix trie over the
// tick (five levels of 32 slots), so that insertion and in-order walking cost
// a handful of steps however much is queued. Items whose ticks share a leaf
// slot (up to four consecutive ticks) keep a defined order in a chain.
//
// No lock of its own: the playback context guards it. Adding does not touch
// the cursor; only the walking operations and RemoveAll do.
#include <cstdint>

#include "scrivel/sequencer/TickObject.h"
#include "scrivel/sequencer/TickQueueNode.h"

namespace KE {

class CTickQueue {
public:
    static constexpr int kLevels = 5;
    // Ticks from kMinTick up to kMaxTick are ordered; others are clamped.
    static constexpr std::int32_t kKeyOffset = 0x200000;
    static constexpr std::int32_t kMinTick = -kKeyOffset;
    static constexpr std::int32_t kMaxTick = (1 << 27) - 1 - kKeyOffset;

    // The walking position, to be put back later.
    struct SCursor {
        CTickQueueNode* path[kLevels] = {};
        int level = kLevels - 1;
        int index[kLevels] = {};
        CTickObject* current = nullptr;
    };

    CTickQueue();
    ~CTickQueue();
    CTickQueue(const CTickQueue&) = delete;
    CTickQueue& operator=(const CTickQueue&) = delete;

    // Takes ownership of the item. fifo: behind the items of equal rank (and
    // a negative tick indexed as it is) when set; ahead of them (and a
    // negative tick indexed as tick 0) when clear.
    void Add(CTickObject* item, bool fifo);
    CTickObject* First();
    // Null at the end.
    CTickObject* Next();
    // The first item of the nearest occupied slot at or before the tick's
    // slot, as far as the trie's path allows; null when there is none.
    CTickObject* Seek(std::int32_t tick);
    SCursor SaveCursor() const;
    void RestoreCursor(const SCursor& cursor);
    // Deletes every item; the cursor must be reset by First or Seek.
    void RemoveAll();

    std::int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

private:
    static std::int32_t keyOf(std::int32_t tick);
    static int slotOf(std::int32_t key, int level) { return (key >> (5 * level + 2)) & 31; }
    static void insertIntoChain(CTickQueueNodeOrObject*& slot, CTickObject* item, bool fifo);
    static void deleteSubtree(CTickQueueNodeOrObject* slot);
    void resetCursor();

    SCursor m_cursor;
    std::int32_t m_count = 0;
    CTickQueueNode* m_root;
};

}  // namespace KE
