#include <gtest/gtest.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/SamePitchCollisions.h"

using namespace KE;

namespace {

// Notes given as (onset ms, length ms), each of its own pitch; their ticks equal their onsets.
CNoteClusterArray* build(CNoteClusterArray& a, const std::vector<std::pair<int, int>>& notes, bool solo = false) {
    for (auto [onset, length] : notes) {
        STranscribeNote n;
        n.pitch = 60 + a.GetNotes().GetSize();
        n.workStart = onset;
        n.workEnd = onset + length;
        n.tick = onset;
        n.endTick = onset + length;
        a.GetNotes().GetNotes().push_back(n);
    }
    a.BuildClusters(solo);
    return &a;
}

std::vector<int> sizes(const CNoteClusterArray& a) {
    std::vector<int> out;
    for (const CNoteCluster& c : a.GetClusters()) out.push_back(c.noteCount);
    return out;
}

}  // namespace

TEST(Clusters, OnsetsCloseTogetherOrRolledBecomeOneCluster) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> notes;
        std::vector<int> sizes;
        std::vector<int> onsets;
    };
    const Case cases[] = {
        {"three notes 20 ms apart", {{0, 500}, {20, 500}, {40, 500}}, {3}, {20}},
        {"a gap of exactly 30 keeps one run", {{0, 500}, {30, 500}}, {2}, {15}},
        {"roll over 120 ms of long notes", {{0, 600}, {40, 600}, {80, 600}, {120, 600}}, {4}, {60}},
        {"the same roll of short notes", {{0, 200}, {40, 200}, {80, 200}, {120, 200}}, {2, 2}, {20, 100}},
        {"separate notes", {{0, 100}, {500, 100}, {1000, 100}}, {1, 1, 1}, {0, 500, 1000}},
        {"late group after 150 ms", {{0, 2000}, {150, 2000}}, {1, 1}, {0, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNoteClusterArray a;
        build(a, c.notes);
        EXPECT_EQ(sizes(a), c.sizes);
        std::vector<int> onsets;
        for (const CNoteCluster& k : a.GetClusters()) onsets.push_back(k.onset);
        EXPECT_EQ(onsets, c.onsets);
    }
}

TEST(Clusters, SoloModeKeepsEveryNoteApartAndSpansReachTheNextOnset) {
    CNoteClusterArray a;
    build(a, {{0, 300}, {10, 300}, {40000, 100}}, true);
    EXPECT_EQ(sizes(a), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(a[0].span, 10);
    EXPECT_EQ(a[1].span, 30000);  // capped
    EXPECT_EQ(a[2].span, 100);    // the last: its notes' mean release
    CNoteClusterArray twice;
    build(twice, {{0, 10}});
    EXPECT_THROW(twice.BuildClusters(false), COndrelException);
}

TEST(Clusters, TimesRoundToTheGridUnlessDivisibleByThreeOrFive) {
    struct Case {
        std::vector<int> ticks;
        std::vector<int> times;
    };
    const Case cases[] = {
        // clang-format off
        {{161}, {165}}, {{160}, {160}}, {{159}, {159}}, {{157}, {150}}, {{158}, {165}}, {{163}, {165}},
        // clang-format on
        // Two clusters whose notes share one mean tick: t and t + 15.
        {{200, 200}, {200, 215}},
        {{0, 1}, {0, 15}},
    };
    for (const Case& c : cases) {
        CNoteClusterArray a;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            STranscribeNote n;
            n.tick = c.ticks[i];
            n.workStart = int(i) * 1000;  // apart in real time: one cluster each
            n.workEnd = n.workStart + 100;
            a.GetNotes().GetNotes().push_back(n);
        }
        a.BuildClusters(false);
        a.ComputeTimes();
        std::vector<int> times;
        for (const CNoteCluster& k : a.GetClusters()) times.push_back(k.time);
        EXPECT_EQ(times, c.times);
    }
}

TEST(Clusters, NearestClusterPrefersQualityThenDistanceThenTheEarlier) {
    CNoteClusterArray a;
    build(a, {{0, 10}, {100, 10}, {200, 10}, {300, 10}});
    a.ComputeTimes();
    EXPECT_EQ(a.FindNearestCluster(150, 0, 78), 1);  // 100 and 200 equally near
    EXPECT_EQ(a.FindNearestCluster(190, 0, 78), 2);
    EXPECT_EQ(a.FindNearestCluster(190, 3, 78), -1);  // search starts later
    EXPECT_EQ(a.FindNearestCluster(650, 0, 78), -1);
    EXPECT_EQ(a.FindNearestCluster(170, 0, 78), 2);
    a[1].pulseQuality = 10;
    EXPECT_EQ(a.FindNearestCluster(170, 0, 78), 1);
}

TEST(Clusters, SamePitchCollisionKeepsBothNotes) {
    // Two clusters written on one position share a pitch: the one played
    // further from it moves into the free stretch on its side.
    CNoteClusterArray a;
    build(a, {{0, 10}, {1000, 10}, {1300, 10}, {1440, 10}, {1920, 10}});
    for (int i = 0; i < a.GetSize(); ++i) a[i].time = a[i].onset;
    for (STranscribeNote& n : a.GetNotes().GetNotes()) n.pitch = 60;
    const CMeasureGrid grid(std::vector<CMeterDef>{CMeterDef(4, 4), CMeterDef(4, 4)});
    const int at[] = {0, 1080, 1440, 1440, 1920};
    for (int i = 0; i < 5; ++i) a[i].location = SMeasurePos(0, at[i]);
    a[4].location = SMeasurePos(1, 0);
    SeparateSamePitchCollisions(a, grid);
    EXPECT_EQ(a[2].location, SMeasurePos(0, 1260));  // 1300 lies further from 1440 than 1440 does
    EXPECT_EQ(a[3].location, SMeasurePos(0, 1440));
}

TEST(Clusters, SamePitchCollisionMovesOnlyToA64thPoint) {
    // A note between two 64ths leaves a gap before it that no written value
    // fills (a drum hit is never tied on), so the moved note keeps to the
    // 64th grid, or stays where it is when the stretch has no free 64th.
    struct Case {
        int next;      // position of the cluster after the collision
        int expected;  // where the later of the two colliding clusters goes
    };
    const Case cases[] = {{330, 270}, {270, 240}, {360, 300}};
    for (const Case& c : cases) {
        CNoteClusterArray a;
        build(a, {{0, 10}, {500, 10}, {1000, 10}, {1500, 10}});
        for (STranscribeNote& n : a.GetNotes().GetNotes()) n.pitch = 38;
        const int time[] = {0, 240, 262, c.next};
        const int at[] = {0, 240, 240, c.next};
        for (int i = 0; i < 4; ++i) {
            a[i].time = time[i];
            a[i].location = SMeasurePos(0, at[i]);
        }
        const CMeasureGrid grid(std::vector<CMeterDef>{CMeterDef(4, 4)});
        SeparateSamePitchCollisions(a, grid);
        EXPECT_EQ(a[1].location, SMeasurePos(0, 240)) << c.next;
        EXPECT_EQ(a[2].location, SMeasurePos(0, c.expected)) << c.next;
    }
}
