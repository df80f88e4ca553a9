// Measures inside a whole song: the checks after a load that look across
// measures and tracks, a song written, read and written again, and scaling
// a measure by a ratio whose positions leave the 1920 grid.
#include <gtest/gtest.h>

#include "StorageFixture.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE::test {
namespace {

// Holds a song of four measures: 0 and 1 in 4/4, 2 and 3 in 3/4. The members are public so that
// the spoil and restore functions of the table below can reach them.
class SongMeasures : public ::testing::Test {
public:
    // Must stay ahead of the conductor pointer, which is initialised from it: members are built in
    // the order of their declaration.
    CSong song{nullptr, nullptr, nullptr, 0};
    CConductor* conductor = song.GetConductor();
    CTrack* track = nullptr;

    void SetUp() override {
        const CMeterDef four(4, 4), three(3, 4);
        // The count is the total to reach, not the number to add: 2 gives measures 0 and 1, and 4
        // in the next call adds 2 and 3. The track is then brought to the same length, since its
        // measures pair with the conductor's by index.
        conductor->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 2, FinalBarline::Stays);
        conductor->AddMeasures(nullptr, three, three.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, 4);
    }
    CTrackMeasure* M(int i) { return track->GetMeasure(i, nullptr, CreateMissing::No); }
    CConductorMeasure* C(int i) { return conductor->GetMeasureAt(i); }
    void CompleteAll() {
        conductor->GetMeasureArray()->CompleteLoad(conductor);
        track->GetMeasureArray()->CompleteLoad(track);
    }
};

TEST_F(SongMeasures, CompleteLoadAcceptsASoundSongAndLaysTheStartsEndToEnd) {
    // A wrong start tick is not refused but worked out again from the measure lengths: two
    // measures of 1920 ticks put measure 2 at 3840, and its own 1440 put measure 3 at 5280.
    C(2)->SetStartTick(nullptr, 5);
    CompleteAll();
    EXPECT_EQ(C(1)->GetStartTick(), 1920);
    EXPECT_EQ(C(2)->GetStartTick(), 3840);
    EXPECT_EQ(C(3)->GetStartTick(), 3840 + 1440);
}

// What the stored objects can claim about each other that the file format
// cannot rule out: each is refused after the load.
struct DisagreementCase {
    const char* name;
    void (*spoil)(SongMeasures&);
    // Puts the links back, so that the song can be freed.
    void (*restore)(SongMeasures&);
};

class CompleteLoadTest : public SongMeasures, public ::testing::WithParamInterface<DisagreementCase> {};

TEST_P(CompleteLoadTest, RefusesMeasuresThatDisagree) {
    GetParam().spoil(*this);
    // EXPECT_THROW does not leave the test when it fails, so restore runs whether or not the load
    // was refused.
    EXPECT_THROW(CompleteAll(), COndrelException);
    GetParam().restore(*this);
}

// In the first three cases a track measure contradicts its place: index 2 in slot 1, the conductor
// measure of slot 2, an owner that is the conductor's array. The lambdas capture nothing, which is
// what lets them convert to function pointers.
INSTANTIATE_TEST_SUITE_P(
    Disagreements, CompleteLoadTest,
    ::testing::Values(
        DisagreementCase{"Index", [](SongMeasures& f) { f.M(1)->ShiftIndex(nullptr, 1); },
                         [](SongMeasures& f) { f.M(1)->ShiftIndex(nullptr, -1); }},
        DisagreementCase{"ConductorMeasure", [](SongMeasures& f) { f.M(1)->SetConductorMeasure(nullptr, f.C(2)); },
                         [](SongMeasures& f) { f.M(1)->SetConductorMeasure(nullptr, f.C(1)); }},
        DisagreementCase{"Owner", [](SongMeasures& f) { f.M(2)->SetOwner(f.conductor->GetMeasureArray()); },
                         [](SongMeasures& f) { f.M(2)->SetOwner(f.track->GetMeasureArray()); }},
        DisagreementCase{"ZonesOutOfOrder",
                         [](SongMeasures& f) {
                             new CTrackMeasureZone(nullptr, f.M(0), T(960), kVoiceSingle, 0);
                             // The measure has a zone at 0 and now one at 960; moving the first to
                             // 1440 leaves the starts 1440, 960. No link is broken by that, so
                             // there is nothing to restore.
                             f.M(0)->GetFirstZone()->SetStart(nullptr, T(1440));
                         },
                         [](SongMeasures&) {}},
        DisagreementCase{"VoiceRecordOfAnotherSlice",
                         [](SongMeasures& f) {
                             CTrackMeasureSlice* a = f.M(3)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
                             CTrackMeasureSlice* b = f.M(3)->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes);
                             // The record stays attached to slice a but names b as its parent.
                             a->GetVoiceRecord(kVoiceLower, nullptr, CreateMissing::Yes)->SetParent(b);
                         },
                         [](SongMeasures& f) {
                             // Slice a is the one at 0, ahead of the one at 480, so it is found
                             // again as the first.
                             CTrackMeasureSlice* a = f.M(3)->GetFirstSlice();
                             a->GetLowerRecord()->SetParent(a);
                         }}),
    [](const ::testing::TestParamInfo<DisagreementCase>& info) { return std::string(info.param.name); });

TEST_F(SongMeasures, CompleteLoadRefusesTheArrayOfAnotherTrack) {
    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    EXPECT_THROW(track->GetMeasureArray()->CompleteLoad(other), COndrelException);
    // The conductor is a track too, so the call accepts its pointer and the refusal must come from
    // comparing owners.
    EXPECT_THROW(track->GetMeasureArray()->CompleteLoad(conductor), COndrelException);
}

// A song with repeats, tuplet zones, clefs, layout items, space and
// adjustment barlines, through the song file and back.
TEST_F(SongMeasures, SongWrittenReadAndWrittenAgainIsByteIdentical) {
    // These three edits skip compiling; the one compile after them covers them together, and
    // copying to the active chain provides the chain head that is checked after the load.
    conductor->SetRepeatStartAt(1, true, /*recompile=*/false);
    conductor->SetRepeatEndAt(2, true, /*recompile=*/false);
    conductor->SetEndingAt(2, 1, 1, /*openFlag=*/false, /*recompile=*/false);
    conductor->CompileBranchInstructions(nullptr, /*copyToActive=*/true);
    C(0)->AddHorzSpace(nullptr, 25, T(0), T(960));
    C(1)->FindLayoutItem(song.GetCurrentPart(), CreateMissing::Yes, nullptr)
        ->SetSystemBreak(nullptr, true, /*frozen=*/false);
    new CEngraveAdjustmentBarline(nullptr, C(3), T(480), 1, 0);
    M(1)->SetMidMeasureClef(T(960), 354);
    // With the zone that the measure starts out with, measure 2 has zones at 0, 480 and 960, and
    // the tuplet number 3 sits in the second.
    new CTrackMeasureZone(nullptr, M(2), T(480), kVoiceSingle, 3);
    new CTrackMeasureZone(nullptr, M(2), T(960), kVoiceSingle, 0);
    M(2)->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes)->SetRestMark(kVoiceSingle, 1);
    M(3)->FindLayoutItem(song.GetCurrentPart(), CreateMissing::Yes, nullptr)->SetStaffOffset(nullptr, 30);

    std::vector<std::uint8_t> first;
    song.SaveToMemory(first);
    std::unique_ptr<CSong> read;
    CEngineResult result = CSong::LoadFromMemory(first.data(), first.size(), CSongLoadOptions{}, read);
    ASSERT_TRUE(result) << result.Text();
    ASSERT_TRUE(read);
    std::vector<std::uint8_t> second;
    read->SaveToMemory(second);
    // Equal bytes show that nothing written was lost, but not that it was written in the first
    // place; the checks below look at the objects themselves.
    EXPECT_EQ(second, first);

    CConductor* rc = read->GetConductor();
    ASSERT_EQ(rc->GetMeasureCount(), 4);
    EXPECT_EQ(rc->GetMeasureAt(3)->GetStartTick(), 3840 + 1440);
    EXPECT_EQ(rc->GetMeasureAt(2)->GetEndingMask(), 1);
    ASSERT_TRUE(rc->GetMeasureAt(2)->GetChainHead(kActiveChain));
    EXPECT_EQ(rc->GetMeasureAt(3)->GetFirstAdjustmentBarline()->GetMeasure(), rc->GetMeasureAt(3));
    EXPECT_EQ(rc->GetMeasureAt(1)->HasSystemBreak(read->GetCurrentPart()), 1);
    CTrack* rt = nullptr;
    // The list holds the conductor as well, so the loop keeps the track that is not it.
    for (POSITION pos = read->GetTrackList()->GetHeadPosition(); pos;) {
        CTrack* t = read->GetTrackList()->GetNext(pos);
        if (!t->IsConductor()) rt = t;
    }
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->GetMeasure(1, nullptr, CreateMissing::No)->GetClefAt(T(960), /*orBefore=*/true), 354);
    EXPECT_EQ(rt->GetMeasure(2, nullptr, CreateMissing::No)->GetFirstZone()->GetNext()->GetTupletNumber(), 3);
    EXPECT_EQ(rt->GetMeasure(3, nullptr, CreateMissing::No)->GetLayoutItemValue(read->GetCurrentPart()), 30);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rt->GetMeasure(i, nullptr, CreateMissing::No)->GetTrack(), rt);
        EXPECT_EQ(rt->GetMeasure(i, nullptr, CreateMissing::No)->GetConductorMeasure(), rc->GetMeasureAt(i));
    }
    rc->GetMeasureArray()->CompleteLoad(rc);
    rt->GetMeasureArray()->CompleteLoad(rt);
}

// ---------------------------------------------------------------------------
// Scaling

TEST(ScaleSlicePosition, KeepsTheGridWhereItCanAndCutsToATickWhereItCannot) {
    // A position becomes ticks * b / a with the fraction cut off: 640 with a = 3 and b = 2 is 1280
    // / 3, giving 426, and 15 with 2 and 1 gives 7.
    struct Case {
        LONG ticks;
        int a, b;
        LONG expected;
    };
    for (Case c : {Case{0, 2, 1, 0}, Case{480, 2, 1, 240}, Case{15, 2, 1, 7}, Case{640, 1, 2, 1280},
                   Case{640, 3, 2, 426}, Case{1919, 1919, 1, 1}}) {
        SCOPED_TRACE(c.ticks);
        // The offset of -3 must come through unscaled.
        const CSlice s = ScaleSlicePosition(CSlice(c.ticks, 1920, -3), c.a, c.b);
        EXPECT_EQ(s, CSlice(c.expected, 1920, -3));
    }
    // This value must be passed through unchanged instead of scaled.
    EXPECT_EQ(ScaleSlicePosition(g_sliceAfterEnd90, 2, 1), g_sliceAfterEnd90);
}

// Halving a measure used to build the zone start 0/3840 and stop with the
// internal error.
TEST(ScaleMeasure, HalvingAMeasureHalvesItsSlicesAndZones) {
    MeasurePair pair;
    CTrackMeasure* m = pair.track;
    // 975 is odd, so halving it gives 487.5, which must be cut to 487.
    for (LONG at : {0, 480, 975}) {
        auto* n = new StoredNote;
        n->pitch = 60;
        m->FindOrCreateSlice(T(at), nullptr, CreateMissing::Yes)->AddEngraveObject(nullptr, n);
    }
    new CTrackMeasureZone(nullptr, m, T(960), kVoiceSingle, 0);
    m->ScaleBy(nullptr, 2, 1);
    std::vector<LONG> slices, zones;
    for (CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext()) slices.push_back(s->GetValue().ToTicks());
    for (CTrackMeasureZone* z = m->GetFirstZone(); z; z = z->GetNext()) zones.push_back(z->GetStart().ToTicks());
    EXPECT_EQ(slices, (std::vector<LONG>{0, 240, 487}));
    EXPECT_EQ(zones.front(), 0);
}

}  // namespace
}  // namespace KE::test
