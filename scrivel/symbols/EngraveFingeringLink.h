#pragma once
// CEngraveFingeringLink: the engraved fingering of a chord: whether the
// fingers stand above or below it (the numbers are the note heads' finger
// positions).
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CEngraveFingeringLink : public CEngraveLink {
public:
    virtual bool IsAbove() const = 0;
};

}  // namespace KE
