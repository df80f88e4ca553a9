// Resting staves a song hides, on pages: a system that had no room at the end
// of one page is built again at the top of the next, from measures that must
// come back as they were before it hid any of its staves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE::test {
namespace {

constexpr int kMeasures = 96;
constexpr int kStaves = 6;

// Notes each measure a system is about to measure while it still carries a
// hidden mark its staff does not: measured so, its contents take no room, and
// the system is spaced as no other build would space it.
class MarkWatchingHooks : public CEngraveLayoutHooks {
public:
    std::vector<LONG> marked;
    void UpdateMeasureSigns(CMeasure& measure, bool firstInSystem, const CMeasure* previous) override {
        const CStaff* staff = measure.GetStaff();
        if (staff && measure.HasFlags(kOndrelLeftOutByLayout) && !staff->HasFlags(kOndrelLeftOutByLayout))
            marked.push_back(measure.GetMeasureIndex());
        CEngraveLayoutHooks::UpdateMeasureSigns(measure, firstInSystem, previous);
    }
};

class RestingStavesOnPages : public PagedScoreFixture {
protected:
    // The first staff plays quarters in every measure; each other one rests
    // but for a measure in every 32, so most systems hide it.
    void AddStaves() {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), kMeasures - 8,
                                         FinalBarline::Stays);
        song.SetHideRestingStaves(1);
        track->EnsureMeasureCount(nullptr, kMeasures);
        std::vector<CTrack*> tracks{track};
        for (int i = 1; i < kStaves; ++i) {
            CTrack* t = song.GetTrackList()->AddTrack(nullptr, Placement::After, tracks.back());
            t->EnsureMeasureCount(nullptr, kMeasures);
            t->SetName(nullptr, ("Staff " + std::to_string(i + 1)).c_str(), 0);
            t->SetHideWhenEmpty(nullptr, 1);
            song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, t, Placement::After, nullptr);
            tracks.push_back(t);
        }
        for (int i = 0; i < kStaves; ++i)
            for (int m = 0; m < kMeasures; ++m) {
                if (i > 0 && m % 32 != i * 5) continue;
                for (LONG at = 0; at < 1920; at += 480) {
                    CTrackMeasureSlice* slice = tracks[size_t(i)]
                                                    ->GetMeasure(m, nullptr, CreateMissing::No)
                                                    ->FindOrCreateSlice(T(at), nullptr, CreateMissing::Yes);
                    CEngraveNote::CreateNote(nullptr, slice, L(m, at + 480), 0, 60 + i + int(at / 480),
                                             Tick(L(m, at)), 100, Tick(L(m, at + 480)), 64);
                }
            }
    }
};

TEST_F(RestingStavesOnPages, ASystemWithNoRoomGivesItsMeasuresBackUnmarked) {
    AddStaves();
    MarkWatchingHooks hooks;
    // With an indent of its own a page's first system is built there, not
    // carried over; laid out again, each page's first system starts where an
    // old one did, and the one a page had no room for goes back at once.
    const auto layOut = [&](bool again) {
        CRepaginationRequest request;
        request.options.indentFirstOnPage = 200;
        request.options.sizeChanged = again;
        request.hooks = &hooks;
        CDrawnEngravingPass pass;
        ASSERT_EQ(LayOutPages(song, *score, pass, request), std::nullopt);
        ASSERT_GE(score->GetPageCount(), 2);
    };
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "laid out again" : "laid out first");
        hooks.marked.clear();
        layOut(again);
        EXPECT_EQ(hooks.marked, std::vector<LONG>{});
    }
}

}  // namespace
}  // namespace KE::test
