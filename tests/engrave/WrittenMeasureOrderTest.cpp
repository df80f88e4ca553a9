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

// Lists let go of once a measure is engraved serve the next measure: they
// must not carry the first one's order into it, nor be taken from a measure
// that still holds them; a measure of one chord shares lists it never changes.
TEST(WrittenMeasureOrder, ListsLetGoOfServeOtherMeasuresAfresh) {
    SWrittenMeasure first;
    first.chords = {ChordAt(960, 0), ChordAt(0, 0), ChordAt(480, 0)};
    EXPECT_EQ(first.TimeOrder(), (std::vector<int>{1, 2, 0}));
    SWrittenMeasure kept;
    kept.chords = {ChordAt(0, 2), ChordAt(0, 1)};
    EXPECT_EQ(CellsOf(kept), (std::vector<std::vector<int>>{{1, 0}}));
    first.ReleaseOrder();

    SWrittenMeasure next;
    next.chords = {ChordAt(480, 2), ChordAt(480, 1), ChordAt(0, 0)};
    EXPECT_EQ(next.TimeOrder(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(CellsOf(next), (std::vector<std::vector<int>>{{2}, {1, 0}}));
    EXPECT_EQ(CellsOf(kept), (std::vector<std::vector<int>>{{1, 0}}));
    next.ReleaseOrder();
    EXPECT_EQ(first.TimeOrder(), (std::vector<int>{1, 2, 0}));

    SWrittenMeasure rest;
    rest.chords = {ChordAt(0, 0)};
    EXPECT_EQ(CellsOf(rest), (std::vector<std::vector<int>>{{0}}));
    rest.chords.insert(rest.chords.begin(), ChordAt(960, 1));
    EXPECT_EQ(CellsOf(rest), (std::vector<std::vector<int>>{{1}, {0}}));
    rest.chords.erase(rest.chords.begin() + 1);
    EXPECT_EQ(rest.TimeOrder(), (std::vector<int>{0}));
    EXPECT_EQ(CellsOf(rest), (std::vector<std::vector<int>>{{0}}));
    SWrittenMeasure single;
    single.chords = {ChordAt(480, 2)};
    EXPECT_EQ(single.TimeOrder(), (std::vector<int>{0}));
}

}  // namespace
}  // namespace KE
