// Building a part's drawn objects asks the builder once for the track of
// every staff the part shows, in the part's order, the conductor's included.
#include <gtest/gtest.h>

#include <vector>

#include "scrivel/song/Conductor.h"
#include "scrivel/song/DrawnObjectBuilder.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {
namespace {

class RecordingBuilder : public CDrawnObjectBuilder {
public:
    int BuildDrawnObjectsOfTrack(CTrack& track) override {
        asked.push_back(&track);
        return 2;
    }
    std::vector<CTrack*> asked;
};

TEST(DrawnObjectsOfPart, EveryShownStaffOnceInOrder) {
    CSong song{nullptr, nullptr, nullptr, 0};
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    std::vector<CTrack*> tracks;
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr));
        if (!part->FindStaffDescriptionOfTrack(tracks.back()))
            part->AddStaffDescription(nullptr, tracks.back(), Placement::After, nullptr);
    }
    // Hidden from the part and hidden for now are left out; shown for now is built.
    part->FindStaffDescriptionOfTrack(tracks[1])->SetHiddenState(nullptr, kStaffHidden);
    part->FindStaffDescriptionOfTrack(tracks[2])->SetHiddenState(nullptr, kStaffHiddenForNow);
    part->FindStaffDescriptionOfTrack(tracks[3])->SetHiddenState(nullptr, kStaffShownForNow);
    // A second staff of a track builds nothing more.
    part->AddStaffDescription(nullptr, tracks[0], Placement::After, nullptr);

    RecordingBuilder builder;
    CStaffDescription* conductor = part->FindStaffDescriptionOfTrack(song.GetConductor());
    if (!conductor) conductor = part->AddStaffDescription(nullptr, song.GetConductor(), Placement::Before, nullptr);
    conductor->SetHiddenState(nullptr, kStaffShown);
    const std::vector<CTrack*> expected = {song.GetConductor(), tracks[0], tracks[3]};
    EXPECT_EQ(BuildDrawnObjectsOfPart(*part, builder), 2 * int(expected.size()));
    EXPECT_EQ(builder.asked, expected);
}

}  // namespace
}  // namespace KE
