#pragma once

namespace CX {

// One link of the frame's command chain: answers whether it handled the
// command, so the frame knows whether to offer it to the next link.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    virtual bool OnCommand(int id) = 0;
};

}  // namespace CX
