#pragma once
// CEngraveShapeLink: the engraved line shape: its line style and the anchor
// that can fix both ends to a row of the staff.
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CEngraveShapeLink : public CEngraveSpanningLink {
public:
    // 0 solid, 1 dotted, 2 dashed, 3 and 4 wave, 5 "Gliss.", 6 "Port.", 7 and above wave.
    virtual LONG GetShapeStyle() const = 0;
    virtual void SetShapeStyle(CUndoManager* undo, LONG style) = 0;
    // 0 stored heights, 1 row 9, 2 row 16, 3 row 17.
    virtual LONG GetShapeAnchor() const = 0;
    virtual void SetShapeAnchor(CUndoManager* undo, LONG anchor) = 0;
};

}  // namespace KE
