// A user's beam groups applied to the beams the beaming step made.
#include <gtest/gtest.h>

#include "MeasureBuilder.h"
#include "scrivel/engrave/ApplyBeamGroup.h"
#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using namespace KE::test;

namespace {

// Four sixteenths on beat 1 of 4/4, then a half and a quarter.
SWrittenMeasure Sixteenths() {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    // The tests below name chords by index: 0 to 3 are the sixteenths at 0, 120, 240 and 360, 4 is
    // the half at 480 and 5 the quarter at 1440.
    for (LONG at = 0; at < 480; at += 120) AddChord(m, at, 120, {60});
    AddChord(m, 480, 960, {62});
    AddChord(m, 1440, 480, {64});
    // Has to run first, since ApplyBeamGroup changes the beams this step has made.
    BeamAndTie(m, {});
    return m;
}

// The second-line counts between neighbours of the first beam.
std::vector<int> Inner(const SWrittenMeasure& m) {
    std::vector<int> out;
    const auto& nodes = m.beams[0].nodes;
    // A beam of n chords gives n - 1 counts, each read from the left chord of a pair.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) out.push_back(nodes[i].rightInner);
    return out;
}

}  // namespace

TEST(ApplyBeamGroup, SecondaryChangeBreaksTheSecondLine) {
    for (int count : {1, 2}) {
        SWrittenMeasure m = Sixteenths();
        EXPECT_EQ(ApplyBeamGroup(m, kBeamGroupSecondaryChange, count, 1, 2), EBeamGroupResult::applied);
        // Only the gap between chords 1 and 2 falls to one line. Both counts give the same result.
        EXPECT_EQ(Inner(m), (std::vector<int>{2, 1, 2})) << count;
        EXPECT_EQ(m.beams[0].nodes[2].leftOuter, 1);
    }
    SWrittenMeasure m = Sixteenths();
    // The first chord has no other neighbour to share its second line with, so the group is not
    // applied here.
    EXPECT_EQ(ApplyBeamGroup(m, kBeamGroupSecondaryChange, 1, 0, 1), EBeamGroupResult::deleteGroup);
}

TEST(ApplyBeamGroup, BreakLeavesFlagsOrTwoBeams) {
    SWrittenMeasure first = Sixteenths();
    ASSERT_EQ(ApplyBeamGroup(first, kBeamGroupBreak, 1, 0, 1), EBeamGroupResult::applied);
    EXPECT_EQ(first.chords[0].beam, -1) << "the first chord shows its flags";
    // A single chord makes no beam, so the three that remain form the only one.
    EXPECT_EQ(BeamPositions(first), (std::vector<std::vector<LONG>>{{120, 240, 360}}));
    EXPECT_EQ(first.beams[0].nodes[0].leftOuter, 0);

    SWrittenMeasure middle = Sixteenths();
    ASSERT_EQ(ApplyBeamGroup(middle, kBeamGroupBreak, 1, 1, 2), EBeamGroupResult::applied);
    EXPECT_EQ(BeamPositions(middle), (std::vector<std::vector<LONG>>{{0, 120}, {240, 360}}));
    // Neither beam keeps a line sticking out at the new cut.
    EXPECT_EQ(middle.beams[0].nodes[1].rightOuter, 0);
    EXPECT_EQ(middle.beams[1].nodes[0].leftOuter, 0);
}

TEST(ApplyBeamGroup, JoinAndStaleGroups) {
    SWrittenMeasure m = Sixteenths();
    EXPECT_EQ(ApplyBeamGroup(m, kBeamGroupJoin, 1, 1, 2), EBeamGroupResult::deleteGroup)
        << "a join of chords in one beam already";
    EXPECT_EQ(ApplyBeamGroup(m, kBeamGroupJoin, 1, 3, 4), EBeamGroupResult::deleteGroup) << "a half cannot be beamed";
    EXPECT_EQ(ApplyBeamGroup(m, kBeamGroupBreak, 1, -1, 2), EBeamGroupResult::deleteGroup) << "a chord is gone";

    // Two eighths that the grouping leaves apart are joined.
    SWrittenMeasure apart = Measure(CMeterDef(4, 4), Grouping({1, 1, 1, 1}, 4));
    AddChord(apart, 0, 480, {60});
    AddChord(apart, 480, 240, {62});
    AddChord(apart, 720, 240, {64});
    AddChord(apart, 960, 240, {65});
    AddChord(apart, 1200, 240, {67});
    AddChord(apart, 1440, 480, {69});
    BeamAndTie(apart, {});
    ASSERT_EQ(apart.beams.size(), 2u);
    // Chords 2 and 3, at 720 and 960, are the last of one beam and the first of the next. Joining
    // them merges both beams whole, not just these two chords.
    EXPECT_EQ(ApplyBeamGroup(apart, kBeamGroupJoin, 1, 2, 3), EBeamGroupResult::applied);
    EXPECT_EQ(BeamPositions(apart), (std::vector<std::vector<LONG>>{{480, 720, 960, 1200}}));
    // An unknown kind throws, unlike a group that no longer fits, which is answered with
    // deleteGroup.
    EXPECT_THROW(ApplyBeamGroup(apart, 4, 1, 1, 2), COndrelException);
}
