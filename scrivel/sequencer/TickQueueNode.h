#pragma once
// An interior node of the tick queue: 32 slots, one per value of five bits
// of an item's key.
#include <cstdint>

#include "scrivel/sequencer/TickQueueNodeOrObject.h"

namespace KE {

class CTickQueueNode final : public CTickQueueNodeOrObject {
public:
    static constexpr int kSlots = 32;

    bool IsNode() const override { return true; }

    // Items in the subtree below this node.
    std::int32_t count = 0;
    CTickQueueNodeOrObject* children[kSlots] = {};
};

}  // namespace KE
