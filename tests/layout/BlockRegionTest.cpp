// Skyline profiles: placing, merging, copying and the folding of banded axis values.
#include <gtest/gtest.h>

#include <random>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"

namespace {

using KE::CBlockRegion;
using Segment = CBlockRegion::Segment;

std::vector<Segment> Segs(const CBlockRegion& r) { return r.Segments(); }

TEST(BlockRegion, PlacesALowerProfileBelowAnUpperOne) {
    CBlockRegion upper(50, 150, 30), lower(0, 100, 20);
    EXPECT_EQ(CBlockRegion::PlaceBelow(&upper, &lower), 50);

    // Against an empty profile the other's largest extent.
    CBlockRegion empty;
    EXPECT_EQ(CBlockRegion::PlaceBelow(&empty, &lower), 20);
    EXPECT_EQ(CBlockRegion::PlaceBelow(&upper, &empty), 30);

    // Only the upper: its extent counts even where the lower has nothing; a
    // lower segment after the upper's end counts alone.
    CBlockRegion tall(200, 300, 90);
    CBlockRegion beyond(400, 500, 70);
    EXPECT_EQ(CBlockRegion::PlaceBelow(&tall, &lower), 90);
    EXPECT_EQ(CBlockRegion::PlaceBelow(&upper, &beyond), 70);

    EXPECT_THROW(CBlockRegion::PlaceBelow(nullptr, &lower), KE::COndrelException);
}

TEST(BlockRegion, MergeKeepsTheLargerExtentEverywhere) {
    CBlockRegion a(0, 100, 10);
    a.Merge(CBlockRegion(50, 150, 20));
    EXPECT_EQ(Segs(a), (std::vector<Segment>{{0, 50, 10}, {50, 150, 20}}));

    // A larger segment inside a smaller one splits it; beyond the end is appended.
    CBlockRegion b(0, 300, 10);
    b.Merge(CBlockRegion(100, 200, 40));
    b.Merge(CBlockRegion(400, 500, 5));
    EXPECT_EQ(Segs(b), (std::vector<Segment>{{0, 100, 10}, {100, 200, 40}, {200, 300, 10}, {400, 500, 5}}));

    // A smaller one inside a larger one changes nothing; merging empties too.
    CBlockRegion c = b;
    c.Merge(CBlockRegion(120, 180, 1));
    c.Merge(CBlockRegion());
    EXPECT_TRUE(c.Equals(&b));
    CBlockRegion d;
    d.Merge(b);
    EXPECT_TRUE(d.Equals(&b));

    // Adding segments out of order still leaves a sorted, non-overlapping list.
    CBlockRegion e;
    e.AddSegment(300, 400, 3);
    e.AddSegment(0, 100, 1);
    e.AddSegment(50, 350, 2);
    EXPECT_EQ(Segs(e), (std::vector<Segment>{{0, 50, 1}, {50, 300, 2}, {300, 400, 3}}));
}

TEST(BlockRegion, AddingASegmentAnywhereGivesWhatAWholeMergeGives) {
    // Small coordinates and extents, so that segments touch, nest and share
    // extents often: every way a new segment can meet the ones there.
    std::mt19937 random(7);
    auto pick = [&](int n) { return LONG(std::uniform_int_distribution<int>(0, n)(random)); };
    for (int round = 0; round < 300; ++round) {
        CBlockRegion added, merged;
        for (int k = 0; k < 12; ++k) {
            const LONG from = pick(40), to = from + pick(12), extent = pick(4) - 1;
            added.AddSegment(from, to, extent);
            if (from < to) merged.Merge(CBlockRegion(from, to, extent));
            ASSERT_EQ(Segs(added), Segs(merged)) << "round " << round << ", segment " << k;
        }
    }
}

TEST(BlockRegion, CopiesWithAnOffsetDropNonPositiveExtents) {
    CBlockRegion r;
    r.AddSegment(0, 10, 10);
    r.AddSegment(10, 20, 30);
    CBlockRegion moved;
    r.CopyWithOffset(&moved, -10);
    EXPECT_EQ(Segs(moved), (std::vector<Segment>{{10, 20, 20}}));

    CBlockRegion merged(0, 5, 100);
    merged.MergeWithOffset(r, 5);
    EXPECT_EQ(Segs(merged), (std::vector<Segment>{{0, 5, 100}, {5, 10, 15}, {10, 20, 35}}));

    // Copying into a profile that has segments is a program fault.
    EXPECT_THROW(r.CopyTo(&merged), KE::COndrelException);
    EXPECT_THROW(r.CopyTo(nullptr), KE::COndrelException);
}

TEST(BlockRegion, Queries) {
    CBlockRegion r;
    r.AddSegment(0, 10, -5);
    r.AddSegment(20, 30, 7);
    r.AddSegment(40, 50, 3);
    EXPECT_EQ(r.GetMaxExtent(), 7);
    EXPECT_EQ(CBlockRegion().GetMaxExtent(), 0);
    EXPECT_EQ(r.GetMaxExtentIn(30, 40), 7);  // touching counts
    EXPECT_EQ(r.GetMaxExtentIn(41, 45), 3);
    EXPECT_EQ(r.GetExtentAt(25), 7);
    EXPECT_EQ(r.GetExtentAt(15), 0);
    LONG from = 0, to = 0;
    ASSERT_TRUE(r.GetPositiveRange(from, to));
    EXPECT_EQ(from, 20);
    EXPECT_EQ(to, 50);
    EXPECT_FALSE(CBlockRegion(0, 5, 0).GetPositiveRange(from, to));

    r.ShiftAxis(100);
    r.AddToExtents(1);
    EXPECT_EQ(r.GetExtentAt(125), 8);

    // One segment replaces whatever the profile held; an empty span leaves none.
    r.SetSegment(-5, 5, 2);
    EXPECT_EQ(Segs(r), (std::vector<Segment>{{-5, 5, 2}}));
    r.SetSegment(5, 5, 2);
    EXPECT_TRUE(r.IsEmpty());

    // Banded axis values fold back to real ones.
    CBlockRegion banded(2 * KE::kStaffBand + 14 * KE::kKindBand - 30, 2 * KE::kStaffBand + 14 * KE::kKindBand + 40, 9);
    CRect box = banded.GetBoundingRect();
    EXPECT_EQ(box.left, -30);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 9);
}

}  // namespace
