// How values are written at their place in the measure, by beat grouping.
#include <gtest/gtest.h>

#include "scrivel/engrave/WrittenValue.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;

namespace {

// Checks, against hand-worked tables, how a length splits into a written value, its dots and an
// unwritten remainder, and which spans lie inside one beat group. Meters come from a small builder
// that fills the groups in order, so their sum and denominator fix the measure's length. Positions
// and lengths are in 256ths of a whole note, except in the last test, which takes song ticks.
CMeterDef Grouping(std::initializer_list<int> groups, int denominator) {
    CMeterDef m;
    int i = 0;
    for (int g : groups) m.m_groups[i++] = BYTE(g);
    m.m_den = BYTE(denominator);
    return m;
}

}  // namespace

TEST(WrittenValue, Examples) {
    struct Case {
        const char* what;
        CMeterDef grouping;
        bool rest;
        LONG position, length;  // 256ths
        // In each row the larger of left and right gives the value: -2 whole, -1 half, 0 quarter,
        // 1 eighth, 2 sixteenth.
        int left, right, dots;
        LONG remainder;
    };
    // A quarter is 64, so the groups of twoTwo are 128 long, those of ones 64, and those of
    // sixEight 96.
    const CMeterDef twoTwo = Grouping({2, 2}, 4);
    const CMeterDef ones = Grouping({1, 1, 1, 1}, 4);
    const CMeterDef sixEight = Grouping({3, 3}, 8);
    // Rows three and four belong together: 64 + 96 = 160 passes the group boundary at 128, so a
    // quarter fills 64 to 128 and the other 32 start again on beat 3.
    const Case cases[] = {
        {"whole note at 0", twoTwo, false, 0, 256, -2, -2, 0, 0},
        {"dotted half at 0 (the halved lookup wins)", twoTwo, false, 0, 192, -1, -1, 1, 0},
        {"dotted quarter on beat 2: a quarter and 32 left", twoTwo, false, 64, 96, 0, -1, 0, 32},
        {"the tied eighth on beat 3", twoTwo, false, 128, 32, 0, 1, 0, 0},
        {"half note on beat 2 stays whole", twoTwo, false, 64, 128, -1, -1, 0, 0},
        {"quarter on the second eighth stays in its pair", ones, false, 32, 64, 0, 0, 0, 0},
        {"eighth off the beat has a line to its left", ones, false, 32, 32, 1, 0, 0, 0},
        {"dotted quarter in 6/8", sixEight, false, 0, 96, 0, 0, 1, 0},
        {"eighth on the beat in 2+2", twoTwo, false, 0, 32, 0, 1, 0, 0},
        {"sixteenth on the second sixteenth", ones, false, 16, 16, 2, 1, 0, 0},
        {"half rest on beat 2 of 2+2 (judged in one group)", twoTwo, true, 64, 128, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const SWrittenValue v = ComputeWrittenValue(c.rest, c.position, c.length, c.grouping);
        EXPECT_EQ(v.left, c.left) << c.what;
        EXPECT_EQ(v.right, c.right) << c.what;
        EXPECT_EQ(v.dots, c.dots) << c.what;
        EXPECT_EQ(v.remainder, c.remainder) << c.what;
    }
    EXPECT_EQ(Ticks256thsToTicks(32), 240) << "the continuation of the dotted quarter is a 240-tick eighth";
}

TEST(WrittenValue, DenominatorMustBeAPowerOfTwo) {
    EXPECT_THROW(ComputeWrittenValue(false, 0, 64, Grouping({3}, 6)), COndrelException);
}

TEST(WrittenValue, BeatGroupSpans) {
    const CMeterDef twoTwo = Grouping({2, 2}, 4);
    // The two numbers are start and end, not start and length: 32 to 80 is a span of 48.
    EXPECT_TRUE(IsWithinOneBeatGroup(0, 128, twoTwo));
    EXPECT_FALSE(IsWithinOneBeatGroup(0, 160, twoTwo));
    EXPECT_FALSE(IsWithinOneBeatGroup(96, 160, twoTwo)) << "crosses the middle of the measure";
    EXPECT_TRUE(IsWithinOneBeatGroup(64, 96, twoTwo));
    EXPECT_FALSE(IsWithinOneBeatGroup(32, 80, twoTwo)) << "48 does not divide 32";
    // The second group starts at 128, and 200 - 128 = 72.
    const SBeatGroup g = FindBeatGroup(200, twoTwo);
    EXPECT_EQ(g.index, 1);
    EXPECT_EQ(g.offset, 72);
    EXPECT_EQ(g.length, 128);
}

TEST(WrittenValue, PlainDecomposition) {
    struct Case {
        LONG ticks;
        int flags, dots;
        LONG remainder;
    };
    // Each dot adds half of what was added before: 840 = 480 + 240 + 120, a quarter with two dots.
    for (const Case& c : {Case{480, 0, 0, 0}, Case{720, 0, 1, 0}, Case{840, 0, 2, 0}, Case{1920, -2, 0, 0},
                          Case{900, 0, 3, 60}, Case{240, 1, 0, 0}}) {
        const SPlainValue v = ComputeValueOfLength(c.ticks);
        EXPECT_EQ(v.flagCount, c.flags) << c.ticks;
        EXPECT_EQ(v.dots, c.dots) << c.ticks;
        EXPECT_EQ(v.remainderTicks, c.remainder) << c.ticks;
    }
}
