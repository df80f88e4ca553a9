// The measure's time order and cells are kept between asks; they must follow
// every change of the chords and never point into another measure's lists.
#include <gtest/gtest.h>

#include <vector>

#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {
namespace {

SWrittenChord ChordAt(LONG position, int voice) {
    SWrittenChord c;
    c.position = position;
    c.voice = voice;
    return c;
}

std::vector<std::vector<int>> CellsOf(const SWrittenMeasure& m) {
    std::vector<std::vector<int>> cells;
    for (const auto cell : m.Cells()) cells.emplace_back(cell.begin(), cell.end());
    return cells;
}

TEST(WrittenMeasureOrder, FollowsChangedAddedAndCopiedChords) {
    SWrittenMeasure m;
    m.chords = {ChordAt(480, 0), ChordAt(0, 2), ChordAt(0, 1)};
    EXPECT_EQ(m.TimeOrder(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(CellsOf(m), (std::vector<std::vector<int>>{{2, 1}, {0}}));

    // A chord moved to another place, and one of another voice joining a cell.
    m.chords[1].position = 960;
    EXPECT_EQ(CellsOf(m), (std::vector<std::vector<int>>{{2}, {0}, {1}}));
    m.chords[2].voice = 0;
    m.chords.push_back(ChordAt(480, 2));
    EXPECT_EQ(m.TimeOrder(), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(CellsOf(m), (std::vector<std::vector<int>>{{2}, {0, 3}, {1}}));

    // A copy outlives the measure it came from with cells of its own.
    SWrittenMeasure copy;
    {
        SWrittenMeasure original = m;
        (void)original.Cells();
        copy = original;
    }
    EXPECT_EQ(CellsOf(copy), (std::vector<std::vector<int>>{{2}, {0, 3}, {1}}));
    copy.chords.clear();
    EXPECT_TRUE(copy.Cells().empty());
    EXPECT_TRUE(copy.TimeOrder().empty());
}

}  // namespace
}  // namespace KE
