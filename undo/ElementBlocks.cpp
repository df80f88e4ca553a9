/*
 * Keeps an array of object pointers as one word per block, and that word is either a block's
 * address or a single tagged value. Reads go through word and Get and leave shared blocks as they
 * are, while element writes go through Slot, which first turns a shared block back into a real
 * one. Changes of size end in Resize or PushBack, and only Share turns a block into a tagged
 * value.
 */
#include "undo/ElementBlocks.h"

#include <algorithm>
#include <atomic>

namespace KE {

std::uintptr_t CElementBlocks::word(int block) const {
    // The acquire load pairs with the exchange in Slot: a thread that sees a new block's address
    // also sees its filled elements.
    return std::atomic_ref<std::uintptr_t>(const_cast<std::uintptr_t&>(m_blocks[size_t(block)]))
        .load(std::memory_order_acquire);
}

CObject* CElementBlocks::Get(int index) const {
    const std::uintptr_t w = word(index / kBlock);
    if (isShared(w)) return reinterpret_cast<CObject*>(w & ~kShared);
    return std::atomic_ref<CObject*>(reinterpret_cast<CObject**>(w)[index % kBlock]).load(std::memory_order_acquire);
}

CObject*& CElementBlocks::Slot(int index) const {
    std::uintptr_t w = word(index / kBlock);
    if (isShared(w)) [[unlikely]] {
        auto* block = new CObject*[kBlock];
        // Filled before the exchange publishes it, so no other thread can read a half-made block.
        std::fill(block, block + kBlock, reinterpret_cast<CObject*>(w & ~kShared));
        auto& at = const_cast<std::uintptr_t&>(m_blocks[size_t(index / kBlock)]);
        if (std::atomic_ref<std::uintptr_t>(at).compare_exchange_strong(w, reinterpret_cast<std::uintptr_t>(block),
                                                                         std::memory_order_acq_rel))
            w = reinterpret_cast<std::uintptr_t>(block);
        else
            delete[] block;  // another thread made it first; `w` is its block
    }
    return reinterpret_cast<CObject**>(w)[index % kBlock];
}

void CElementBlocks::PushBack(CObject* element) {
    // Resize keeps just as many blocks as the size needs, so this holds only when the last one is
    // full: at size 64 with 2 blocks, a third is added.
    if (m_size == int(m_blocks.size()) * kBlock) m_blocks.push_back(reinterpret_cast<std::uintptr_t>(new CObject*[kBlock]()));
    Slot(m_size++) = element;
}

void CElementBlocks::Resize(int size, CObject* fill) {
    const int old = m_size;
    // Rounds up: 33 elements need (33 + 31) / 32 = 2 blocks, and 0 need none.
    const size_t blocks = size_t((size + kBlock - 1) / kBlock);
    // A shared word owns no memory, so only real blocks are deleted.
    for (size_t b = blocks; b < m_blocks.size(); ++b)
        if (!isShared(m_blocks[b])) delete[] reinterpret_cast<CObject**>(m_blocks[b]);
    if (blocks < m_blocks.size()) m_blocks.resize(blocks);
    while (m_blocks.size() < blocks) m_blocks.push_back(reinterpret_cast<std::uintptr_t>(new CObject*[kBlock]()));
    m_size = size;
    // Slots past the old size in a kept block may still hold erased pointers, so they are
    // overwritten here.
    for (int i = old; i < size; ++i) Slot(i) = fill;
}

void CElementBlocks::makeRoom(int index, int count) {
    const int old = m_size;
    Resize(old + count);
    // Runs from the top down so that no element is overwritten before it is moved: with 5
    // elements, index 2 and count 1, 4 goes to 5, then 3 to 4, then 2 to 3.
    for (int i = old - 1; i >= index; --i) Slot(i + count) = Get(i);
}

void CElementBlocks::Insert(int index, int count, CObject* element) {
    makeRoom(index, count);
    for (int i = index; i < index + count; ++i) Slot(i) = element;
}

void CElementBlocks::Insert(int index, const std::vector<CObject*>& elements) {
    makeRoom(index, int(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) Slot(index + int(i)) = elements[i];
}

void CElementBlocks::Erase(int index, int count) {
    // Moves down, so it runs upwards, the reverse of makeRoom. Shared blocks written on the way
    // become real ones.
    for (int i = index + count; i < m_size; ++i) Slot(i - count) = Get(i);
    Resize(m_size - count);
}

void CElementBlocks::Clear() { Resize(0); }

std::vector<CObject*> CElementBlocks::Copy(int index, int count) const {
    std::vector<CObject*> out;
    out.reserve(size_t(count));
    for (int i = index; i < index + count; ++i) out.push_back(Get(i));
    return out;
}

void CElementBlocks::Share(int first, int last) {
    // Only whole blocks: a shared block that grows is made again first.
    const int whole = m_size / kBlock;
    // With 70 elements only blocks 0 and 1 are whole; the 6 elements in block 2 stay as they are.
    for (int b = std::max(first, 0) / kBlock; b < whole && b <= last / kBlock; ++b) {
        const std::uintptr_t w = m_blocks[size_t(b)];
        if (isShared(w)) continue;
        CObject** block = reinterpret_cast<CObject**>(w);
        const auto value = reinterpret_cast<std::uintptr_t>(block[0]);
        if (isShared(value) || std::any_of(block + 1, block + kBlock, [&](CObject* e) { return e != block[0]; }))
            continue;
        // A block of nulls becomes the bare tag, 2, which Get masks back to null.
        m_blocks[size_t(b)] = value | kShared;
        // References that Slot returned into this block are invalid from here on.
        delete[] block;
    }
}

int CElementBlocks::SharedBlocks() const {
    return int(std::count_if(m_blocks.begin(), m_blocks.end(), [](std::uintptr_t w) { return isShared(w); }));
}

}  // namespace KE
