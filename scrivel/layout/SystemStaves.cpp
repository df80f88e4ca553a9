#include "scrivel/layout/SystemStaves.h"

#include <algorithm>

#include "scrivel/layout/LayoutDC.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// Staves after the cut that are kept all the same: a braced pair split by
// the cut keeps its lower staff, and with it the whole brace.
constexpr size_t kStavesKeptPastCut = 2;

// A staff distance or system offset the user set may bring staves closer
// than their stacking would.
bool HasPlacementOverrides(CConductor* conductor, const CStaffArrangement* part) {
    if (!conductor) return false;
    for (int m = 0; m < conductor->GetMeasureCount(); ++m)
        if (const CConductorMeasure* cm = conductor->GetMeasureAt(m))
            if (cm->GetSystemExtent(part) != 0 || cm->GetSystemOffset(part) != 0) return true;
    return false;
}

}  // namespace

CShownStaffList ShownStaffDescriptions(CStaffArrangement* part) {
    CShownStaffList shown;
    if (!part) return shown;
    POSITION pos = nullptr;
    for (CStaffDescription* d = part->GetFirstStaffDescription(pos, 0); d; d = part->GetNextStaffDescription(pos, 0))
        if (d->IsShown()) shown.push_back(d);
    return shown;
}

size_t CountStavesReachingPage(const CShownStaffList& shown, const CSong* song, CStaffArrangement* part,
                               CConductor* conductor, CLayoutDC& dc, LONG pageHeight) {
    if (pageHeight <= 0 || !part || HasPlacementOverrides(conductor, part)) return shown.size();
    const bool hidingResting = song && song->GetHideRestingStaves();
    int staffGap = 64, systemGap = 96;
    part->GetVerticalSpacing(&staffGap, &systemGap);
    // Stacking gives every staff at least this much above its top line and
    // its lines plus this much below (StaffStacking.cpp), and puts the next
    // staff's outline below its own: the highest point of a staff is at
    // least the sum of the least heights of the staves above it.
    LONG highest = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        if (highest > pageHeight) return std::min(shown.size(), k + kStavesKeptPastCut);
        const CTrack* track = shown[k]->GetTrack();
        // A resting staff the song may hide takes no room at all.
        if (!track || track->IsConductor() || (hidingResting && track->GetHideWhenEmpty())) continue;
        const LONG lines = track->GetStaffLineCount() > 0 ? track->GetStaffLineCount() : 5;
        highest += std::max(0, staffGap) + dc.GetLineSpan(lines) + std::max(0, systemGap);
    }
    return shown.size();
}

}  // namespace KE
