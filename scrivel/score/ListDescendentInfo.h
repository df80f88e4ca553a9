#pragma once
// CListDescendentInfo: the base of every walk over the drawn tree. The
// containers read its order fields to decide which children they hand out and
// in which order; the walk's own Visit decides what to do with each child,
// whether to go deeper and whether to stop.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class COndrel;

enum class COndrelWalkKind {
    Iterate,
    Delete,
    Draw,
    FindAtPoint,
    Highlight,
    AccumulateSide,
    Select,
};

class CListDescendentInfo {
public:
    explicit CListDescendentInfo(COndrelWalkKind kind) : m_kind(kind) {}
    virtual ~CListDescendentInfo() = default;
    CListDescendentInfo(const CListDescendentInfo&) = delete;
    CListDescendentInfo& operator=(const CListDescendentInfo&) = delete;

    // One step of the walk, for an object a container hands out; false stops
    // the whole walk. A walk that goes deeper calls the object's ForEachChild
    // with itself.
    virtual bool Visit(COndrel* object) = 0;

    COndrelWalkKind GetKind() const { return m_kind; }
    // This walk as the record of that type (which names its kind as kKind),
    // or null for another walk: a container that treats one walk specially
    // reads that walk's fields through it.
    template <class Walk>
    Walk* As() {
        return m_kind == Walk::kKind ? static_cast<Walk*>(this) : nullptr;
    }

    // 1: children first to last (drawing order); 0: last to first.
    LONG m_forward = 1;
    // 1: cells and chords through the time columns of each vertical measure;
    // 0: through each staff measure's lists by kind.
    LONG m_route = 1;
    // Set while visiting below an object a selection rectangle missed: the
    // containers leave out the symbols that can only lie inside their bounds.
    LONG m_outside = 0;
    // A chord hands out its note heads and then ends its enumeration.
    LONG m_stopAfterNoteHeads = 0;

private:
    const COndrelWalkKind m_kind;
};

// The children a container hands out, taken before the first is visited (a
// walk may delete what it visits) and in the walk's order. The few children
// of a chord or a cell stay on the stack: the layout walks them for every
// extent it asks.
class CChildWalkOrder {
public:
    void Add(COndrel* child) {
        if (m_count < kOnStack) {
            m_stack[m_count] = child;
        } else {
            if (m_heap.empty()) m_heap.assign(m_stack, m_stack + kOnStack);
            m_heap.push_back(child);
        }
        ++m_count;
    }
    // Visits each in the walk's direction; false when the walk stopped.
    bool Walk(CListDescendentInfo& walk) {
        COndrel** order = m_count > kOnStack ? m_heap.data() : m_stack;
        if (!walk.m_forward) std::reverse(order, order + m_count);
        for (size_t i = 0; i < m_count; ++i)
            if (!walk.Visit(order[i])) return false;
        return true;
    }

private:
    static constexpr size_t kOnStack = 16;
    COndrel* m_stack[kOnStack];
    std::vector<COndrel*> m_heap;
    size_t m_count = 0;
};

}  // namespace KE
