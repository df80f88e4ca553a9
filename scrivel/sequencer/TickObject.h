#pragma once
// An item of the tick queue. Items whose keys share a leaf slot form a chain:
// the first item's prev points at the chain's last item (null when alone).
#include <cstdint>

#include "scrivel/sequencer/TickQueueNodeOrObject.h"

namespace KE {

class CTickQueue;

class CTickObject : public CTickQueueNodeOrObject {
public:
    explicit CTickObject(std::int32_t tick = 0) : tick(tick) {}
    bool IsNode() const override { return false; }
    ~CTickObject() override = default;
    // Whether this item goes before the other one in the queue: by tick; at
    // equal ticks behind the other with fifo set, ahead of it with fifo clear.
    virtual bool IsBefore(const CTickObject& other, bool fifo) const {
        return fifo ? tick < other.tick : tick <= other.tick;
    }

    std::int32_t GetTick() const { return tick; }
    CTickObject* GetNextInChain() const { return next; }

    std::int32_t count = 1;
    CTickObject* prev = nullptr;
    CTickObject* next = nullptr;
    std::int32_t tick = 0;

private:
    friend class CTickQueue;
    // The key the queue indexes the item by (a negative tick added with fifo
    // clear is indexed as tick 0).
    std::int32_t m_key = 0;
};

}  // namespace KE
