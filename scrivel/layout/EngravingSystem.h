#pragma once
// The systems the engraving pass fills: a page at the end of the score whose
// one system holds a run of measures (their vertical measures, with the
// conductor's meter and end position, and a staff measure for every staff
// the part shows). Re-pagination takes the measures from there into the
// systems of its pages, as it takes them from the pages of the last layout.
#include "platform/core/Types.h"

namespace KE {

class CScore;
class CStaffArrangement;
class CSystem;

// Measures first .. first + count - 1; the score must hold no later measure.
// With measuresOnDemand, the staves' slots stay empty until their measures
// are made (CStaff::MakeMeasure).
CSystem* CreateEngravingSystem(CScore& score, CStaffArrangement* part, LONG first, LONG count,
                               bool measuresOnDemand = false);

}  // namespace KE
