/*
 * Checks the arithmetic, ordering, conversion and storage of slices: fractions with a numerator, a
 * denominator and an offset, put on a grid of 1920 ticks. S builds a slice that is on the grid by
 * default, so S(480) reads as 480 ticks, and ExpectSlice compares the three stored fields rather
 * than the value. Numerators such as 30001 and 30002 mark positions before the start and after the
 * end, and there the denominator is a kind and not a divisor. Expressions that must fail go
 * through ExpectInternal, which expects the error to come from Slice.cpp.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FoundationTestUtil.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/Slice.h"

using namespace KE;

namespace {
CSlice S(LONG n, LONG d = 1920, LONG off = 0) { return CSlice(n, d, off); }

void ExpectSlice(const CSlice& s, LONG n, LONG d, LONG off = 0) {
    EXPECT_EQ(s.m_num, n);
    EXPECT_EQ(s.m_den, d);
    EXPECT_EQ(s.m_offset, off);
}

template <class F>
void ExpectInternal(F f) { ExpectEngineError(1, f, "Slice.cpp"); }
}  // namespace

TEST(Slice, DefaultIsUndefinedAndTicksOfOddForms) {
    CSlice s;
    ExpectSlice(s, 30003, 0);
    EXPECT_FALSE(s.IsDefined());
    EXPECT_FALSE(s.IsNormal());
    // A marker gives back its bare numerator, so the zero denominator is not divided by. 0/0 is a
    // case of its own and gives a full 1920.
    EXPECT_EQ(s.ToTicks(), 30003);
    EXPECT_EQ(S(0, 0).ToTicks(), 1920);
    EXPECT_EQ(S(1, 3).ToTicks(), 640);
    EXPECT_EQ(S(-1, 3).ToTicks(), -640);
    EXPECT_EQ(S(1, 3).ToTicksFast(), 640);
    EXPECT_EQ(S(7, 1920, 99).ToTicks(), 7);  // the offset is not added
}

// The expected numerator is n * 1920 / d: 3/5 gives 3 * 1920 / 5 = 1152, and 6/3840 gives 3. A
// negative denominator passes its sign to the numerator, and the offset of 4 must survive.
TEST(Slice, NormaliseTable) {
    struct Case { LONG n, d, en; };
    const Case cases[] = {
        {1, 3, 640}, {3, 9, 640}, {1, 2, 960}, {2, 4, 960}, {3, 5, 1152}, {1, 128, 15},
        {-1, 4, -480}, {1, -4, -480}, {7, 1920, 7}, {6, 3840, 3}, {0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        CSlice s(c.n, c.d, 4);
        s.Normalise();
        ExpectSlice(s, c.en, 1920, 4);
    }
    // Scaling a marker would destroy its kind, so Normalise has to leave 30001/50 as it is.
    CSlice b = g_sliceBeforeStart50;
    b.Normalise();
    ExpectSlice(b, 30001, 50);
    // The last argument of Set decides whether the fraction is normalised at once or stored as
    // given.
    ExpectSlice(CSlice().Set(1, 3, 2, true), 640, 1920, 2);
    ExpectSlice(CSlice().Set(1, 3, 2, false), 1, 3, 2);
}

TEST(Slice, OffGridResultsAreInternalErrors) {
    ExpectInternal([] { CSlice(1, 7).Normalise(); });
    // Zero is no exception: 0 * 1920 / 7 leaves no remainder, yet a denominator of 7 does not fit
    // the grid and is refused.
    ExpectInternal([] { CSlice(0, 7).Normalise(); });
    // clang-format off
    ExpectInternal([] { CSlice s(1, 1920); s /= 2; });
    // 640 / 3 leaves a remainder of 1 tick. Division reports that instead of rounding, so lengths
    // cannot drift unnoticed.
    ExpectInternal([] { CSlice s(640, 1920); s /= 3; });
    // clang-format on
    ExpectInternal([] { (void)(S(1) + CSlice(1, 7)); });
}

TEST(Slice, ArithmeticTable) {
    CSlice a(480, 1920, 7);
    a += CSlice(1, 3, 99);
    ExpectSlice(a, 1120, 1920, 7);  // the left operand keeps its offset

    CSlice b(1, 3);
    // 1/3 and 3/5 become 640 and 1152 ticks first, so the result is on the grid although neither
    // operand was.
    b -= CSlice(3, 5);
    ExpectSlice(b, -512, 1920);

    // clang-format off
    struct Case { CSlice r; LONG n; };
    // clang-format on
    const Case cases[] = {
        {AddSlices(S(100), S(200)), 300},
        {SubtractSlices(S(100), S(200)), -100},
        {S(480) * 3, 1440},
        {S(480) / 3, 160},
        {S(160) * 3, 480},
        {S(1, 3) * 3, 1920},
        {S(480).PlusTicks(15), 495},
        {S(480).MinusTicks(500), -20},
        {ModuloSlices(S(1000), S(480)), 40},
        {ModuloSlices(S(400), S(480)), 400},
        {ModuloSlices(S(-400), S(480)), -400},  // a quotient of 0 or less leaves it
        {ModuloSlices(S(1, 3), S(1, 5)), 640 - 384},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ExpectSlice(cases[i].r, cases[i].n, 1920);
    }
    // The quotient is cut towards zero: -1000 / 480 is about -2.08 and gives -2, where rounding
    // down would give -3.
    EXPECT_EQ(S(1000).Quotient(S(480)), 2);
    EXPECT_EQ(S(-1000).Quotient(S(480)), -2);
    EXPECT_EQ(S(1, 2).Quotient(S(1, 3)), 1);

    // Markers take no part in sums, whether they stand on the right, as here, or on the left, as
    // in the next case.
    ExpectInternal([] { (void)(S(1) + g_sliceAfterEnd90); });
    // clang-format off
    ExpectInternal([] { CSlice s = g_sliceBeforeStart5; s -= S(1); });
    ExpectInternal([] { S(10).Quotient(S(0)); });
    ExpectInternal([] { CSlice s = S(10); s /= 0; });
    // clang-format on
}

// Markers must sort around the ordinary values, although 30001 as a plain number would lie above
// zero. Between markers of the same sort the denominator decides, so kind 5 comes before kind 50.
TEST(Slice, SentinelOrdering) {
    const CSlice far = g_sliceFar;
    EXPECT_TRUE(g_sliceBeforeStart5 < g_sliceBeforeStart50);
    EXPECT_TRUE(g_sliceBeforeStart50 < g_sliceZero);
    EXPECT_TRUE(g_sliceBeforeStart5 < g_sliceZero);
    EXPECT_TRUE(g_sliceZero < far);
    EXPECT_TRUE(g_sliceAfterEnd90 > far);
    EXPECT_TRUE(far < g_sliceAfterEnd90);
    EXPECT_FALSE(g_sliceAfterEnd90 < far);
    EXPECT_TRUE(g_sliceAfterEnd90 > g_sliceBeforeStart5);
    EXPECT_TRUE(CSlice(30002, 80) < g_sliceAfterEnd90);

    // Two equal markers must be neither less nor greater than one another, while <= and >= both
    // hold. Sorting relies on this.
    const CSlice x(30001, 7), y(30001, 7);
    EXPECT_TRUE(x <= y);
    EXPECT_TRUE(x >= y);
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(x > y);
    const CSlice e1(30002, 7), e2(30002, 7);
    EXPECT_TRUE(e1 <= e2);
    EXPECT_TRUE(e1 >= e2);
    EXPECT_FALSE(e1 < e2);
    EXPECT_FALSE(e1 > e2);
}

TEST(Slice, ValueOrderingAndEquality) {
    // With equal denominators and numerators the offset breaks the tie.
    EXPECT_TRUE(S(960, 1920, 10) > S(960, 1920, 0));
    EXPECT_FALSE(S(960, 1920, 0) > S(960, 1920, 10));
    // Different denominators compare by cross products; the offsets play no part.
    EXPECT_FALSE(S(1, 2, 10) > S(960, 1920, 0));
    EXPECT_TRUE(S(1, 2, 10) >= S(960, 1920, 0));
    EXPECT_TRUE(S(1, 2, 10) <= S(960, 1920, 0));
    EXPECT_FALSE(S(1, 2) == S(960));  // equality is exact over all three fields
    EXPECT_TRUE(S(960, 1920, 3) == S(960, 1920, 3));
    EXPECT_TRUE(S(960, 1920, 3) != S(960, 1920, 4));
    EXPECT_TRUE(S(-5) < S(0));
    // Not even loosely valid: 2/4 is no reduced fraction.
    ExpectInternal([] { (void)(S(2, 4) < S(0)); });
    // Equality checks its operands as well: a negative fraction off the grid raises an error
    // instead of comparing unequal.
    ExpectInternal([] { (void)(S(0) == S(-1, 3)); });
    EXPECT_TRUE(S(1, 3) < S(1, 2));  // loosely valid reduced fractions compare
}

TEST(Slice, Tests) {
    EXPECT_TRUE(g_sliceBeforeStart5.IsBeforeStartOfKind(5));
    EXPECT_FALSE(g_sliceBeforeStart5.IsBeforeStartOfKind(50));
    EXPECT_TRUE(g_sliceAfterEnd90.IsAfterEnd());
    EXPECT_TRUE(S(0).IsZero());
    EXPECT_TRUE(S(45).IsOnGridOf15());
    EXPECT_FALSE(S(40).IsOnGridOf15());
    // 1/2 equals 960 ticks, a multiple of 15, but the test is false for a slice that has not been
    // normalised.
    EXPECT_FALSE(S(1, 2).IsOnGridOf15());
    EXPECT_FALSE(S(30001, 15).IsOnGridOf15());
    EXPECT_TRUE(S(160).NeedsTuplet());   // triplet eighth
    EXPECT_TRUE(S(96).NeedsTuplet());    // quintuplet sixteenth
    EXPECT_FALSE(S(240).NeedsTuplet());
    EXPECT_FALSE(g_sliceAfterEnd90.NeedsTuplet());
    EXPECT_TRUE(S(2, 4).IsValid(SliceValidity::Strict) == false);
    EXPECT_TRUE(S(1, 4).IsValid(SliceValidity::Loose));
    EXPECT_FALSE(S(-1, 4).IsValid(SliceValidity::Loose));
    // A marker passes even the strict check, whatever the grid would say about its denominator of
    // 4.
    EXPECT_TRUE(S(30001, 4).IsValid(SliceValidity::Strict));
}

TEST(Slice, Conversions) {
    EXPECT_DOUBLE_EQ(S(1, 4).AsDouble(), 0.25);
    EXPECT_DOUBLE_EQ(S(960).DifferenceAsDouble(S(480)), 0.25);
    ExpectInternal([] { g_sliceAfterEnd90.AsDouble(); });

    // Halfway from 0 to 1920 gives 100 + 100 * 960 / 1920 = 150. The next case, 10 * 640 / 1920,
    // is cut from 3.33 to 3.
    EXPECT_EQ(S(960).Interpolate(100, S(0), 200, S(1920)), 150);
    EXPECT_EQ(S(1, 3).Interpolate(0, S(0), 10, S(1920)), 3);
    ExpectInternal([] { S(960).Interpolate(100, S(0), 100, S(1920)); });

    EXPECT_EQ(S(960).InterpolateBetween(S(0), 100, S(1920), 200), 150);
    EXPECT_EQ(S(5).InterpolateBetween(S(5), 100, S(5), 200), 200);  // start = end, at the start
    // With no distance between the two ends there is no slope, and the result is the first value
    // plus the 2 ticks past the start.
    EXPECT_EQ(S(7).InterpolateBetween(S(5), 100, S(5), 200), 102);
    EXPECT_EQ(S(1, 3).InterpolateBetween(S(0), 0, S(1920), 300), 100);
    // A position before the start is extrapolated: -640 * 300 / 1920 = -100.
    EXPECT_EQ(S(-1, 3).InterpolateBetween(S(0), 0, S(1920), 300), -100);
}

TEST(Slice, PositionMeasures) {
    // Largest aligned unit: a quarter at 480 is aligned to a quarter, at 240 to an eighth.
    ExpectSlice(S(480).GetLargestAlignedUnit(S(0), S(480), 1), 480, 1920);
    ExpectSlice(S(240).GetLargestAlignedUnit(S(0), S(960), 2), 240, 1920);
    ExpectSlice(S(120).GetLargestAlignedUnit(S(480), S(480), 1), 480, 1920);  // p < 0
    // Halving 480 gives 240, 120, 60, 30 and 15, and 15 is the first of these that divides 75.
    ExpectSlice(S(75).GetLargestAlignedUnit(S(0), S(480), 1), 15, 1920);

    const CSlice beat = S(480), sub = S(240);
    EXPECT_EQ(S(0).GetMetricWeight(beat, sub, 4), 448);
    EXPECT_EQ(S(480).GetMetricWeight(beat, sub, 3), 64);
    EXPECT_EQ(S(960).GetMetricWeight(beat, sub, 4), 128);
    EXPECT_EQ(S(480).GetMetricWeight(beat, sub, 4), 64);
    EXPECT_EQ(S(240).GetMetricWeight(beat, sub, 4), 32);
    // The 3 counts halvings: 120 goes to 60, 30 and 15, and then is odd. For 160 in the next case
    // the multiple of 3 below it is 159, which is odd already, so nothing is added to the 8.
    EXPECT_EQ(S(120).GetMetricWeight(beat, sub, 4), 16 + 3);
    EXPECT_EQ(S(160).GetMetricWeight(beat, sub, 4), 8);
    EXPECT_EQ(S(80).GetMetricWeight(beat, sub, 4), 8 + 1);  // 80 - 80 mod 3 = 78 halves once
    EXPECT_EQ(S(7).GetMetricWeight(beat, sub, 4), 0);
}

TEST(Slice, StoredFormSignExtends) {
    // The values include negative fields and 32767, the largest signed 16-bit number. Four slices
    // take 24 bytes, so a field takes two, low byte first, and loading must restore the sign.
    const CSlice values[] = {S(-480, 1920, -5000), S(32767, 1920, 32767), g_sliceBeforeStart50, CSlice()};
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        for (const CSlice& v : values) StoreSlice(ar, v);
    }
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 0x20);  // -480 = 0xFE20
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[2], 0x80);  // 1920 = 0x0780
    EXPECT_EQ(bytes[3], 0x07);
    CArchive in(bytes.data(), bytes.size());
    for (const CSlice& v : values) {
        CSlice r;
        LoadSlice(in, r);
        ExpectSlice(r, v.m_num, v.m_den, v.m_offset);
    }
    // clang-format off
    EXPECT_THROW({ CSlice r; LoadSlice(in, r); }, CArchiveException);
    // clang-format on
}

// Offsets from -5000 up to -3081 are a shifted form of 0 to 1919: -3081 + 5000 = 1919. The next
// one, -3080, would give 1920, so it is taken as a real negative offset.
TEST(Slice, OffsetFold) {
    EXPECT_EQ(S(0, 1920, -5000).GetEffectiveOffset(), 0);
    EXPECT_EQ(S(0, 1920, -3081).GetEffectiveOffset(), 1919);
    EXPECT_EQ(S(0, 1920, -3080).GetEffectiveOffset(), -3080);
}
