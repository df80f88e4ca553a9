#pragma once
// Building one system from measures: it takes the engraved measures one after
// another out of the old layout for as long as they fit the line (and no
// break asks otherwise), then justifies them, stacks each staff's contents
// and stacks the staves.
#include "platform/core/Types.h"

namespace KE {

class CPageLayoutState;
class CSystem;

struct CSystemBuild {
    LONG first = 0;
    // When 0 or more the system takes exactly the measures up to this one.
    LONG rebuildLast = -1;
    LONG contentWidth = 0;
    LONG indent = 0;
    CSystem* previous = nullptr;
    bool firstOnPage = false;
};

// CSystem::BuildFromMeasures is defined with its helpers in SystemBuilder.cpp.

// Hides the empty staves the song and their tracks allow to hide (flag 4),
// working from the last staff up.
void UpdateEmptyStaffVisibility(CSystem& system, CPageLayoutState& state, bool firstOnPage);

// Hands the system's vertical measure and staff measures of the measure back
// to the old system they were taken from, so that the next page can take
// them (the step CScore::RebindMeasuresOfSystem takes for each measure).
void RebindMeasureToOldSystem(CSystem& system, CPageLayoutState& state, LONG measure);
// Clears the left-out flag (4) of the system's staves.
void ShowLeftOutStaves(CSystem& system);

}  // namespace KE
