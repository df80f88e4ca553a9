#pragma once
// CEngraveDynamicLink: the engraved dynamic of a slice: type 1..19, placement
// 0..5 and an offset in logical units. Each setter records for undo and marks
// the slice dirty.
#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveDynamicLink : public CEngraveLink {
public:
    virtual LONG GetType() const = 0;
    virtual void SetType(CUndoManager* undo, LONG type) = 0;
    virtual LONG GetPlacement() const = 0;
    virtual void SetPlacement(CUndoManager* undo, LONG placement) = 0;
    virtual LONG GetOffsetX() const = 0;
    virtual LONG GetOffsetY() const = 0;
    virtual void SetOffset(CUndoManager* undo, LONG x, LONG y) = 0;
};

}  // namespace KE
