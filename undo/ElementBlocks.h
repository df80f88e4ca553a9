#pragma once
// The elements of an undoable array, in blocks of kBlock. A whole block
// whose elements are all one value may be kept as that value alone (Share):
// a track of hundreds of measures of nothing, each kept as the same state,
// then takes a word per block instead of a pointer per measure. Writing into
// such a block makes it again.
//
// Get and Slot may run on any number of threads at once (two threads making
// one block again get the same block); every other call needs the elements
// to itself. A value with its second-lowest bit set is never shared: that bit
// marks a shared block's word.
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

namespace KE {

class CElementBlocks {
public:
    static constexpr int kBlock = 32;

    CElementBlocks() = default;
    ~CElementBlocks() { Clear(); }
    CElementBlocks(const CElementBlocks&) = delete;
    CElementBlocks& operator=(const CElementBlocks&) = delete;

    int Size() const { return m_size; }
    // Indices are the caller's to check.
    CObject* Get(int index) const;
    // The element's storage; a shared block is made again first.
    CObject*& Slot(int index) const;

    void PushBack(CObject* element);
    // New elements take `fill`.
    void Resize(int size, CObject* fill = nullptr);
    void Insert(int index, int count, CObject* element);
    void Insert(int index, const std::vector<CObject*>& elements);
    void Erase(int index, int count);
    void Clear();
    std::vector<CObject*> Copy(int index, int count) const;

    // Keeps each whole block that meets [first, last] and holds one value
    // throughout as that value.
    void Share(int first, int last);
    int SharedBlocks() const;

private:
    static constexpr std::uintptr_t kShared = 2;
    static bool isShared(std::uintptr_t word) { return (word & kShared) != 0; }
    std::uintptr_t word(int block) const;
    // Grows by `count` and moves the elements from `index` on up by as many.
    void makeRoom(int index, int count);

    // Per block: its elements' address, or its one value with kShared set.
    std::vector<std::uintptr_t> m_blocks;
    int m_size = 0;
};

}  // namespace KE
