#pragma once
// CEngraveBarlineLink: a conductor measure's engraved end barline: its style
// 0..7 (single, double, end, start, end and start, dotted, dashed, none).
#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveBarlineLink : public CEngraveLink {
public:
    virtual LONG GetStyle() const = 0;
    // Records for undo and sets the style.
    virtual void SetStyle(CUndoManager* undo, LONG style) = 0;
};

}  // namespace KE
