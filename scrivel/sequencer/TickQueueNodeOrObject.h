#pragma once
// The common base of the tick queue's interior nodes and its items.

namespace KE {

class CTickQueueNodeOrObject {
public:
    virtual bool IsNode() const = 0;
    virtual ~CTickQueueNodeOrObject() = default;
};

}  // namespace KE
