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
    // A slur of a file before 483 keeps its control points at song locations
    // until it is fitted once to the laid-out notes.
    virtual bool HasOldControlLocations() const { return false; }
    virtual void GetOldControlLocations(CLocation& first, CLocation& second) const { first = second = CLocation(); }
    // Converts them given the horizontal distance from the start to control
    // location 1 and from control location 2 to the end.
    virtual void ConvertOldControlLocations(LONG startToFirst, LONG secondToEnd) {}
};

}  // namespace KE
