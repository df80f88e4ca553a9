#pragma once
// CCrossBeam: a beam joining chords of two staves. Nothing builds one yet;
// the class is registered so that its name resolves like the other beams'.
#include "scrivel/symbols/Beam.h"

namespace KE {

class CCrossBeam : public CBeam {
    DECLARE_DYNAMIC(CCrossBeam)

public:
    using CBeam::CBeam;
};

}  // namespace KE
