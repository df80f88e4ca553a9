// A run limited to the first measures (a window's first page of a long song)
// makes staff measures for those measures only: a song
// of a thousand staves would otherwise make one for every track and measure
// before its first page shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"

namespace KE::test {
namespace {

constexpr int kMeasures = 96;
constexpr int kStaves = 4;
constexpr LONG kLimit = 7;

class LimitedRunMeasures : public PagedScoreFixture {
protected:
    void SetUp() override {
        PagedScoreFixture::SetUp();
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(),
                                         kMeasures - song.GetConductor()->GetMeasureCount(), FinalBarline::Stays);
        track->EnsureMeasureCount(nullptr, kMeasures);
        CTrack* last = track;
        for (int i = 1; i < kStaves; ++i) {
            last = song.GetTrackList()->AddTrack(nullptr, Placement::After, last);
            last->EnsureMeasureCount(nullptr, kMeasures);
            last->SetName(nullptr, ("Staff " + std::to_string(i + 1)).c_str(), 0);
            song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, last, Placement::After, nullptr);
        }
        Note(0, 0, 60, L(0, 480));
    }

    // The staff measures every page of the score holds.
    int StaffMeasures() const {
        int made = 0;
        for (LONG i = 0; i < score->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<CPage*>(score->GetPage(i)))
                for (CSystem* system : page->GetSystems())
                    for (CStaff* staff : system->GetStaves())
                        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot)
                            made += staff->GetMeasureAtSlot(slot) ? 1 : 0;
        return made;
    }
};

TEST_F(LimitedRunMeasures, MakeStaffMeasuresUpToTheLimitAndTheRestOnceItIsLifted) {
    CDrawnEngravingPass pass;
    pass.SetLastMeasure(kLimit);
    score->SetLastMeasureToLayOut(kLimit);
    ASSERT_EQ(LayOutPages(song, *score, pass), std::nullopt);
    EXPECT_GT(StaffMeasures(), 0);
    EXPECT_LE(StaffMeasures(), kStaves * (kLimit + 1)) << "of " << kStaves * kMeasures;

    // Lifted, the next run lays out the rest of the song after them.
    pass.SetLastMeasure(-1);
    score->SetLastMeasureToLayOut(-1);
    ASSERT_EQ(LayOutPages(song, *score, pass), std::nullopt);
    EXPECT_EQ(score->GetLastMeasureIndex(), kMeasures - 1);
    EXPECT_EQ(StaffMeasures(), kStaves * kMeasures);
}

}  // namespace
}  // namespace KE::test
