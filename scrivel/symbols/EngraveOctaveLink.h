#pragma once
// CEngraveOctaveLink: the engraved octave line; changing or removing it
// makes the engraving pass respell the notes it covers.
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CEngraveOctaveLink : public CEngraveSpanningLink {
public:
    // 0 "8va", 1 "8va bassa", 2 "15ma".
    virtual LONG GetOctaveKind() const = 0;
    virtual void SetOctaveKind(CUndoManager* undo, LONG kind) = 0;
};

}  // namespace KE
