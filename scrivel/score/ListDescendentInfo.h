#pragma once
// CListDescendentInfo: the record every walk over the drawn tree carries. The
// containers read it to decide which children they hand out and in which order;
// the walk's step decides what to do with each child.
#include "platform/core/Types.h"

namespace KE {

class COndrel;
class CListDescendentInfo;

// One step of a walk: called for an object; false stops the whole walk. A step
// that goes deeper calls the object's ForEachChild with itself.
using COndrelWalkStep = bool (*)(COndrel* object, CListDescendentInfo& info);

enum : LONG {
    kWalkIterate = 0,
    kWalkDelete = 1,
    kWalkDraw = 2,
    kWalkFindAtPoint = 3,
    kWalkHighlight = 4,
    kWalkAccumulateSide = 5,
    kWalkSelect = 7,
};

class CListDescendentInfo {
public:
    explicit CListDescendentInfo(LONG kind) : m_kind(kind) {}
    virtual ~CListDescendentInfo() = default;

    // 1: children first to last (drawing order); 0: last to first.
    LONG m_forward = 1;
    // 1: cells and chords through the time columns of each vertical measure;
    // 0: through each staff measure's lists by kind.
    LONG m_route = 1;
    // Set while visiting below an object a selection rectangle missed: the
    // containers leave out the symbols that can only lie inside their bounds.
    LONG m_outside = 0;
    LONG m_kind;
    // A chord hands out its note heads and then ends its enumeration.
    LONG m_stopAfterNoteHeads = 0;
};

}  // namespace KE
