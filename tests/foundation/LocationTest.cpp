/*
 * Tests positions made of a measure number and a slice within the measure: carrying ticks across
 * measure lines, the setters, the ordering and the text form. Slices are counted with denominator
 * 1920, so a whole note has 1920 ticks and a quarter 480. Normalising needs a meter, which gives
 * the measure length, while comparing expects slices that already have this denominator. The
 * before-start and after-end slices are markers without a tick position and get their own checks.
 */
#include <gtest/gtest.h>

#include "FoundationTestUtil.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"

using namespace KE;

namespace {
// With the default denominator, n is simply a number of ticks.
CLocation L(LONG m, LONG n, LONG d = 1920, LONG off = 0) { return CLocation(m, CSlice(n, d, off)); }
}  // namespace

// Whole measures move from the slice into the measure number, in both directions. In 4/4, -480
// borrows a measure of 1920 and becomes 1440 in measure 2; a slice equal to the full length
// becomes tick 0 of the next measure. 1/3 of a whole becomes 640 ticks.
TEST(Location, NormaliseByMeterTable) {
    const CMeterDef m44(4, 4), m34(3, 4), m68(6, 8);
    // clang-format off
    struct Case { CLocation in; const CMeterDef* meter; LONG em, en; };
    // clang-format on
    const Case cases[] = {
        {L(3, 2400), &m44, 4, 480},
        {L(3, -480), &m44, 2, 1440},
        {L(3, 1920), &m44, 4, 0},
        {L(0, 1919), &m44, 0, 1919},
        {L(0, 1440 * 5 + 10), &m34, 5, 10},
        {L(10, -1440 * 7), &m34, 3, 0},
        {L(1, 1, 3), &m68, 1, 640},       // normalised on the way
        {L(0, 4, 3), &m68, 1, 1120},      // 4/3 of a whole, 6/8 lasts 1440
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Works on a copy, as the table is const and the method changes the location in place.
        CLocation l = cases[i].in;
        l.NormaliseByMeter(*cases[i].meter);
        EXPECT_EQ(l.m_measure, cases[i].em);
        EXPECT_EQ(l.m_slice.m_num, cases[i].en);
        EXPECT_EQ(l.m_slice.m_den, 1920);
    }
    // Before-start passes through; after-end cannot be normalised.
    CLocation b(2, g_sliceBeforeStart5);
    b.NormaliseByMeter(m44);
    EXPECT_EQ(b.m_measure, 2);
    EXPECT_TRUE(b.m_slice.IsBeforeStartOfKind(5));
    // clang-format off
    ExpectEngineError(1, [&] { CLocation a(2, g_sliceAfterEnd90); a.NormaliseByMeter(m44); });
    // A default-made meter gives no measure length to divide by, so this is an error even for a
    // position inside the measure.
    ExpectEngineError(1, [&] { CLocation a = L(0, 10); a.NormaliseByMeter(CMeterDef()); });
    // clang-format on
}

TEST(Location, TickArithmeticAndSetters) {
    const CMeterDef m34(3, 4), m44(4, 4);
    CLocation l;
    // 1920 ticks are one 3/4 measure of 1440 plus 480. Taking away 960 crosses the measure line
    // again: 1440 + 480 - 960 leaves tick 960 of measure 0.
    l.AddTicks(1920, m34);
    EXPECT_EQ(l, L(1, 480));
    l.SubtractTicks(960, m34);
    EXPECT_EQ(l, L(0, 960));
    CLocation o = L(5, 0, 1920, 12);
    o.AddTicks(100, m44);
    EXPECT_EQ(o, L(5, 100, 1920, 12));  // the offset stays

    CLocation s;
    // With the flag set, the meter carries 2400 over into measure 3. Without it the slice is kept
    // as given, even beyond the measure, and the meter may be null.
    s.Set(2, CSlice(2400, 1920), true, &m44);
    EXPECT_EQ(s, L(3, 480));
    s.Set(2, CSlice(2400, 1920), false, nullptr);
    EXPECT_EQ(s, L(2, 2400));
    ExpectEngineError(1, [&] { s.Set(2, CSlice(1, 3), true, nullptr); }, "Location.cpp");
    // InitValidated does not convert: 1/3 is refused, but the after-end marker is accepted.
    ExpectEngineError(1, [&] { s.InitValidated(2, CSlice(1, 3)); }, "Location.cpp");
    s.InitValidated(4, g_sliceAfterEnd90);
    EXPECT_TRUE(s.m_slice.IsAfterEnd());
    s.InitFromTicks(7, 330);
    EXPECT_EQ(s, L(7, 330));
    s.InitAtMeasureStart(9);
    EXPECT_EQ(s, L(9, 0));
    s.Clear();
    EXPECT_EQ(s, g_locationStart);
}

// The measure decides first, then the ticks, then the offset. Within a measure the before-start
// marker sorts below tick 0 and the after-end marker above the ticks; g_locationEnd lies above
// both very large positions tried here.
TEST(Location, Ordering) {
    EXPECT_TRUE(L(2, 1900) < L(3, 0));
    EXPECT_TRUE(L(2, 0, 1920, 5) > L(2, 0, 1920, 0));
    EXPECT_TRUE(L(-1, 1000) < L(0, 0));
    EXPECT_TRUE(L(2, 480) <= L(2, 480));
    EXPECT_TRUE(L(2, 480) >= L(2, 480));
    EXPECT_FALSE(L(2, 480) != L(2, 480));
    EXPECT_TRUE(L(2, 0) > CLocation(2, g_sliceBeforeStart50));
    EXPECT_TRUE(L(2, 0) < CLocation(2, g_sliceAfterEnd90));
    EXPECT_TRUE(g_locationEnd > L(0x3ffffffe, 0x3fffffff));
    EXPECT_TRUE(g_locationEnd > CLocation(100000, g_sliceAfterEnd90));
    // The measures 1 and 2 alone would settle this, but a slice in quarters is still an error, so
    // operands have to be normalised before comparing.
    ExpectEngineError(1, [] { (void)(L(1, 2, 4) < L(2, 0)); });
}

// The flag only adds 1 to the zero-based measure for display. Ticks are printed as they are,
// including negative ones.
TEST(Location, Format) {
    EXPECT_EQ(L(4, 960).Format(false), "4:960");
    EXPECT_EQ(L(4, 960).Format(true), "5:960");
    EXPECT_EQ(L(0, -15).Format(false), "0:-15");
}
