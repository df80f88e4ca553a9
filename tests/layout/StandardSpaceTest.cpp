// Standard spaces of durations and of the columns around a measure's notes.
#include <gtest/gtest.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/StandardSpace.h"

namespace {

using namespace KE;

// Ticks between two steps take the next longer one: 1441 already gets the 417 of 1920, and 61 gets
// 100 where 60 gets 86. Zero ticks take no space, however small the shortest step.
TEST(StandardSpace, DurationsAtNinetyPercentOfTheTable) {
    struct Case {
        LONG ticks, percent, space;
    } cases[] = {
        {480, 100, 201}, {960, 100, 273}, {1441, 100, 417}, {1920, 100, 417}, {480, 150, 301}, {0, 100, 0},
        {1, 100, 86},    {60, 100, 86},   {61, 100, 100},   {1440, 100, 345}, {240, 50, 72},
    };
    for (const Case& c : cases) EXPECT_EQ(StandardSpaceForDuration(c.ticks, c.percent), c.space) << c.ticks;
}

TEST(StandardSpace, WindowViewMinimumPerTick) {
    // The ratio sets a floor under the table's space: 1920 ticks at 1/1 need 1920, more than 417,
    // while 480 at 1/4 need only 120, so the table's 201 stands.
    EXPECT_EQ(StandardSpaceForDuration(1920, 100, {1, 1}), 1920);
    EXPECT_EQ(StandardSpaceForDuration(480, 100, {1, 4}), 201);
    // Denominator 0: the ticks themselves.
    EXPECT_EQ(StandardSpaceForDuration(960, 100, {3, 0}), 960);
}

TEST(StandardSpace, SentinelColumns) {
    EXPECT_EQ(StandardSpaceForSentinel(CSlice(kSliceBeforeStart, 10), 100), 28);
    EXPECT_EQ(StandardSpaceForSentinel(CSlice(kSliceBeforeStart, 20), 100), 21);
    EXPECT_EQ(StandardSpaceForSentinel(CSlice(kSliceBeforeStart, 50), 100), 86);
    EXPECT_EQ(StandardSpaceForSentinel(CSlice(kSliceBeforeStart, 60), 200), 114);
    EXPECT_EQ(StandardSpaceForSentinel(CSlice(kSliceAfterEnd, 90), 100), 0);
    // An order between two known columns, here 15 between 10 and 20, throws; it is not rounded to
    // a neighbour.
    EXPECT_THROW(StandardSpaceForSentinel(CSlice(kSliceBeforeStart, 15), 100), COndrelException);
}

}  // namespace
