#pragma once
// CListDescendentInfo: the base of every walk over the drawn tree. The
// containers read its order fields to decide which children they hand out and
// in which order; the walk's own Visit decides what to do with each child,
// whether to go deeper and whether to stop.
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

}  // namespace KE
