#pragma once
// A staff's measure slots. A system that makes its measures on demand spans
// the whole song (a batch run's one system of up to a thousand staves) with
// almost every slot empty, so slots are kept in blocks of eight: a block is
// made when a measure goes into it and freed when its last one leaves, and an
// empty slot costs a bit of a block pointer.
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace KE {

class CMeasure;

class CMeasureSlots {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CMeasure* operator[](size_t slot) const {
        const SBlock* block = m_blocks[slot / kBlock].get();
        return block ? block->measures[slot % kBlock] : nullptr;
    }
    void set(size_t slot, CMeasure* measure) {
        std::unique_ptr<SBlock>& block = m_blocks[slot / kBlock];
        if (!block) {
            if (!measure) return;
            block = std::make_unique<SBlock>();
        }
        CMeasure*& at = block->measures[slot % kBlock];
        if (measure && !at)
            ++block->used;
        else if (!measure && at)
            --block->used;
        at = measure;
        if (!block->used) block.reset();
    }
    void push_back(CMeasure* measure) {
        resize(m_size + 1);
        set(m_size - 1, measure);
    }
    // Grows with empty slots; shrinking lets the measures past the end go.
    void resize(size_t count) {
        for (size_t slot = count; slot < m_size; ++slot) set(slot, nullptr);
        m_blocks.resize((count + kBlock - 1) / kBlock);
        m_size = count;
    }
    void reserve(size_t count) { m_blocks.reserve((count + kBlock - 1) / kBlock); }
    void clear() {
        m_blocks.clear();
        m_size = 0;
    }
    // The slot holding the measure, or size() when none does.
    size_t find(const CMeasure* measure) const {
        for (size_t slot = 0; slot < m_size; ++slot)
            if ((*this)[slot] == measure) return slot;
        return m_size;
    }
    // Takes the first `count` slots out; the rest move to the front.
    void eraseFront(size_t count) {
        if (count >= m_size) {
            clear();
            return;
        }
        CMeasureSlots rest;
        rest.resize(m_size - count);
        for (size_t slot = count; slot < m_size; ++slot) rest.set(slot - count, (*this)[slot]);
        *this = std::move(rest);
    }

    // Every slot in order, empty ones as null.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CMeasure*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CMeasure*;
        const_iterator() = default;
        const_iterator(const CMeasureSlots* owner, size_t slot) : m_slots(owner), m_slot(slot) {}
        CMeasure* operator*() const { return (*m_slots)[m_slot]; }
        const_iterator& operator++() {
            ++m_slot;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_slot;
            return before;
        }
        bool operator==(const const_iterator& o) const { return m_slot == o.m_slot; }

    private:
        const CMeasureSlots* m_slots = nullptr;
        size_t m_slot = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    static constexpr size_t kBlock = 8;
    struct SBlock {
        std::array<CMeasure*, kBlock> measures{};
        unsigned used = 0;
    };
    std::vector<std::unique_ptr<SBlock>> m_blocks;
    size_t m_size = 0;
};

}  // namespace KE
