#pragma once
// CEngraveSlurLink: the engraved slur: two control points (x offset from their
// end, height from the top of the start staff) and the gaps and arches that
// let the slur follow its notes.
#include "platform/core/Point.h"
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CEngraveSlurLink : public CEngraveSpanningLink {
public:
    virtual CPoint GetControlPoint(int index) const = 0;
    virtual void SetControlPoint(CUndoManager* undo, int index, CPoint point) = 0;
    // Gap of an end's y offset from its chord, arch of its control point above it.
    virtual void GetGapsAndArches(LONG& startGap, LONG& endGap, LONG& startArch, LONG& endArch) const = 0;
    virtual void SetGapsAndArches(CUndoManager* undo, LONG startGap, LONG endGap, LONG startArch, LONG endArch) = 0;
};

}  // namespace KE
