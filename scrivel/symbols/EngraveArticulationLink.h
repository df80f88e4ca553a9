#pragma once
// CEngraveArticulationLink: the stored marks of one chord or rest (at most
// two kinds, the larger first; 99 none), their flip flag and the offsets the
// user dragged them by. The engraved layer implements it.
#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveArticulationLink : public CEngraveLink {
public:
    static constexpr LONG kNoMark = 99;

    virtual LONG GetFirstKind() const = 0;
    virtual LONG GetSecondKind() const = 0;
    virtual bool GetFlip() const = 0;
    virtual LONG GetOffsetX() const = 0;
    virtual LONG GetOffsetY() const = 0;
    // Each setter records the object for undo and marks its slice dirty.
    virtual void SetFirstKind(CUndoManager* undo, LONG kind) = 0;
    virtual void SetSecondKind(CUndoManager* undo, LONG kind) = 0;
    virtual void SetFlip(CUndoManager* undo, bool flip) = 0;
    virtual void SetOffset(CUndoManager* undo, LONG x, LONG y) = 0;
};

}  // namespace KE
