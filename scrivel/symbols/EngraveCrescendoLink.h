#pragma once
// CEngraveCrescendoLink: the engraved hairpin: direction and opening. Its
// Reverse also flips the direction, so a hairpin dragged past its other end
// turns around.
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CEngraveCrescendoLink : public CEngraveSpanningLink {
public:
    virtual bool IsDiminuendo() const = 0;
    virtual void SetDiminuendo(CUndoManager* undo, bool on) = 0;
    virtual LONG GetOpening() const = 0;
    virtual void SetOpening(CUndoManager* undo, LONG opening) = 0;
};

}  // namespace KE
