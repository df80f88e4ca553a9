// The range selection engine over a part's staves.
#include "EditFixture.h"

#include "scrivel/score/RangeSelectionEngine.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE::test {
namespace {

// Checks a selection range, held as two boundary tracks and two locations, against the staves of a
// three-track song. TestRange supplies the score and arrangement that the engine asks for, and
// owns neither. Tests fill the range through Set or from a region list, then query its staves,
// tracks and ticks. The engine's State decides whether the stored ends count, so they can hold old
// values while there is no range.
class TestRange : public CRangeSelectionEngine {
public:
    TestRange(CScore* score, CStaffArrangement* part) : m_score(score), m_part(part) {}
    CScore* GetScore() override { return m_score; }
    CStaffArrangement* GetStaffArrangement() override { return m_part; }

private:
    CScore* m_score;
    CStaffArrangement* m_part;
};

class RangeSelectionTest : public EditFixture {
protected:
    CTrack* t[3] = {};
    std::unique_ptr<CScore> score;
    // Declared after score because it keeps a plain pointer to it; members are destroyed in
    // reverse order, so the range goes first.
    std::unique_ptr<TestRange> range;

    void SetUp() override {
        AddMeasures(8, CMeterDef(4, 4));
        for (int i = 0; i < 3; ++i) t[i] = AddTrack("Staff " + std::to_string(i + 1));
        score = std::make_unique<CScore>(&song, nullptr);
        range = std::make_unique<TestRange>(score.get(), song.GetCurrentStaffArrangement());
    }
    // Writes both ends before marking the range complete, since an incomplete range is not shifted
    // by inserted measures.
    void Set(CTrack* from, CTrack* to, const CLocation& start, const CLocation& end) {
        range->FromTrack = from;
        range->ToTrack = to;
        range->StartLocation = start;
        range->EndLocation = end;
        range->MarkComplete();
    }
};

TEST_F(RangeSelectionTest, ARangeWhoseLastStaffComesFirstCollectsNoStaves) {
    Set(t[2], t[0], L(0, 0), L(1, 0));
    CSelectionRegionList regions;
    range->CollectSelectedStaves(regions);
    EXPECT_TRUE(regions.IsEmpty());
    Set(t[0], t[1], L(0, 0), L(1, 0));
    range->CollectSelectedStaves(regions);
    EXPECT_EQ(regions.GetCount(), 2);
    std::vector<CTrack*> tracks;
    range->CollectTracks(tracks);
    EXPECT_EQ(tracks, (std::vector<CTrack*>{t[0], t[1]}));
}

TEST_F(RangeSelectionTest, MeasuresInsertedAtTheStartLengthenTheRange) {
    Set(t[0], t[1], L(2, 0), L(4, 0));
    // Three measures go in at measure 2, exactly where the range starts. The start stays and the
    // end moves from 4 to 7, so the new measures fall inside.
    range->ShiftForInsertedMeasures(2, 3);
    EXPECT_EQ(range->StartLocation, L(2, 0));
    EXPECT_EQ(range->EndLocation, L(7, 0));
    // An insertion before the range moves both ends by one.
    range->ShiftForInsertedMeasures(0, 1);
    EXPECT_EQ(range->StartLocation, L(3, 0));
    EXPECT_EQ(range->EndLocation, L(8, 0));
    // Clearing leaves the old locations in place, so an unwanted shift would show as L(4, 0).
    range->Clear();
    range->ShiftForInsertedMeasures(0, 1);
    EXPECT_EQ(range->StartLocation, L(3, 0)) << "a range that is not complete stays";
}

TEST_F(RangeSelectionTest, TheBoundaryTracksAreInTheRangeEvenWhenHidden) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    part->FindStaffDescriptionOfTrack(t[0])->SetHiddenState(nullptr, kStaffHiddenForNow);
    part->FindStaffDescriptionOfTrack(t[1])->SetHiddenState(nullptr, kStaffHiddenForNow);
    // Tracks 0 and 1 are both hidden, but only track 0 is a boundary of the range.
    Set(t[0], t[2], L(0, 0), L(1, 0));
    EXPECT_TRUE(range->IsTrackInRange(t[0]));
    EXPECT_FALSE(range->IsTrackInRange(t[1])) << "a hidden staff between them does not count";
    EXPECT_TRUE(range->IsTrackInRange(t[2]));
}

TEST_F(RangeSelectionTest, ARangeFromRegionsSpansTheirStavesAndLocations) {
    CSelectionRegionList regions;
    // The regions are added out of staff order, and the latest end belongs to the middle staff, so
    // staves and locations have to be spanned independently.
    regions.AddRegion(t[2], L(3, 0), L(4, 0));
    regions.AddRegion(t[0], L(1, 480), L(2, 0));
    regions.AddRegion(t[1], L(2, 0), L(5, 960));
    range->SetFromRegionList(regions);
    EXPECT_EQ(range->State, CRangeSelectionEngine::kComplete);
    EXPECT_EQ(range->FromTrack, t[0]);
    EXPECT_EQ(range->ToTrack, t[2]);
    EXPECT_EQ(range->StartLocation, L(1, 480));
    EXPECT_EQ(range->EndLocation, L(5, 960));
    LONG start = 0, end = 0;
    ASSERT_TRUE(range->GetTickRange(start, end));
    EXPECT_EQ(start, 1920 + 480);
    EXPECT_EQ(end, 5 * 1920 + 960);
    // The song has eight measures, 15360 ticks, and the range ends at 10560.
    EXPECT_FALSE(range->IsRangeAtEndOfSong());
    // An empty list discards the earlier range instead of keeping it.
    range->SetFromRegionList(CSelectionRegionList());
    EXPECT_EQ(range->State, CRangeSelectionEngine::kNoRange);
    EXPECT_FALSE(range->GetTickRange(start, end));
}

}  // namespace
}  // namespace KE::test
