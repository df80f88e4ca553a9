/*
 * Walks a part's staves and has the engraving pass build the track of each visible one, adding up
 * the staff measures built. The walk goes through CTrack::BuildDrawnObjects, which hands the track
 * to the builder.
 */
#include "scrivel/song/DrawnObjectBuilder.h"

#include <algorithm>
#include <vector>

#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

int CTrack::BuildDrawnObjects(CDrawnObjectBuilder& builder) { return builder.BuildDrawnObjectsOfTrack(*this); }

int BuildDrawnObjectsOfPart(CStaffArrangement& part, CDrawnObjectBuilder& builder) {
    std::vector<CTrack*> done;
    int built = 0;
    POSITION pos = nullptr;
    for (CStaffDescription* staff = part.GetFirstStaffDescription(pos, 0); staff;
         staff = part.GetNextStaffDescription(pos, 0)) {
        const int hidden = staff->GetHiddenState();
        CTrack* track = staff->GetTrack();
        if (hidden == kStaffHidden || hidden == kStaffHiddenForNow || !track) continue;
        // Tested after the hidden check, so a hidden staff cannot use up a track that a later
        // visible staff shows.
        if (std::find(done.begin(), done.end(), track) != done.end()) continue;
        done.push_back(track);
        built += track->BuildDrawnObjects(builder);
    }
    return built;
}

}  // namespace KE
