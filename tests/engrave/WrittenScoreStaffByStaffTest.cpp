// The engraving pass held to one staff: a reader of the written score that
// takes it staff by staff keeps one staff's engraved measures at a time, so
// many staves of empty measures cost one staff's worth of results, and each
// staff comes out as the whole-song pass writes it.
#include "EngraveFixture.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/song/StaffArrangement.h"

using namespace KE;
using namespace KE::test;

namespace {

class OneStaffEngraving : public EngraveFixture {
protected:
    static constexpr int kStaves = 40;
    std::vector<CTrack*> staves;

    void SetUp() override {
        EngraveFixture::SetUp();
        staves.push_back(track);
        for (int i = 1; i < kStaves; ++i) {
            CTrack* t = song.GetTrackList()->AddTrack(nullptr, Placement::After, staves.back());
            t->EnsureMeasureCount(nullptr, 8);
            staves.push_back(t);
        }
        for (CTrack* t : staves)
            song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, t, Placement::After, nullptr);
    }

    // How many measures of each staff the pass holds results for.
    std::vector<int> held(const CMeasureEngravingPass& pass) {
        std::vector<int> out;
        for (CTrack* t : staves) {
            int n = 0;
            for (int j = 0; j < 8; ++j) n += pass.FindMeasure(t, j) != nullptr;
            out.push_back(n);
        }
        return out;
    }
};

TEST_F(OneStaffEngraving, EngravesThatStaffAloneAsTheWholeSongPassDoes) {
    Note(0, 0, 60, L(0, 1920));
    Note(2, 480, 67, L(3, 240));
    CMeasureEngravingPass whole;
    ASSERT_EQ(whole.EngraveMeasureRange(song, nullptr, 0, -1, nullptr).engraved, 8 * kStaves);

    for (const int pick : {0, 1, kStaves - 1}) {
        SEngravingPassOptions options;
        options.onlyTrack = staves[size_t(pick)];
        CMeasureEngravingPass one(options);
        // Counted, not timed: the results held follow the one staff, not staves x measures.
        EXPECT_EQ(one.EngraveMeasureRange(song, nullptr, 0, -1, nullptr).engraved, 8) << "staff " << pick;
        std::vector<int> expected(kStaves, 0);
        expected[size_t(pick)] = 8;
        EXPECT_EQ(held(one), expected) << "staff " << pick;
        for (int j = 0; j < 8; ++j) {
            const SEngravedMeasure* a = whole.FindMeasure(staves[size_t(pick)], j);
            const SEngravedMeasure* b = one.FindMeasure(staves[size_t(pick)], j);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a->written.chords.size(), b->written.chords.size()) << "staff " << pick << " measure " << j;
            for (size_t c = 0; c < a->written.chords.size(); ++c) {
                EXPECT_EQ(a->written.chords[c].position, b->written.chords[c].position);
                EXPECT_EQ(a->written.chords[c].writtenDuration, b->written.chords[c].writtenDuration);
                EXPECT_EQ(a->written.chords[c].rest, b->written.chords[c].rest);
            }
        }
    }
}

}  // namespace
