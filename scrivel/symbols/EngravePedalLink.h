#pragma once
// CEngravePedalLink: the engraved pedal mark and its style.
#include "scrivel/symbols/EngraveSpanningLink.h"

namespace KE {

class CEngravePedalLink : public CEngraveSpanningLink {
public:
    // 0 bracket line, 1 press and release symbols.
    virtual LONG GetPedalStyle() const = 0;
};

}  // namespace KE
