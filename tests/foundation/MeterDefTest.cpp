/*
 * Works through meters as data: parsing and formatting numerators with up to four groups, deriving
 * beat lengths and accents, regrouping, scaling, splitting, joining, tempo texts and the stored
 * bytes. Most tests are tables whose meters are built by M and printed by Text, so a failing row
 * names its meter. Lengths are ticks with 1920 to the whole note, which makes one unit 1920
 * divided by the denominator. The later tests place slices against a meter and use the same
 * measure and beat lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FoundationTestUtil.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/MeterDef.h"

using namespace KE;

namespace {
// A bad numerator raises error 11050 here, while an empty text is accepted and gives a meter
// without groups.
CMeterDef M(const char* numerator, int den) {
    CMeterDef m;
    m.SetFromText(numerator, den);
    return m;
}
// The denominator follows the whole sum, so "2+1/8" means three eighths in two groups.
std::string Text(const CMeterDef& m) { return m.FormatNumerator() + "/" + std::to_string(m.m_den); }
}  // namespace

TEST(MeterDef, ParseAndFormatTable) {
    // clang-format off
    struct Case { const char* text; bool ok; const char* formatted; };
    // clang-format on
    const Case cases[] = {
        {"2+2+3", true, "2+2+3"}, {"4", true, "4"},
        {" 7", true, "7"},        {"+2", true, "2"},
        {"3x", true, "3"},        {"1+1+1+1", true, "1+1+1+1"},
        {"12+4", true, "12+4"},   {"1+1+1+1+1", false, nullptr},
        {"3++2", false, nullptr}, {"2+", false, nullptr},
        {"x", false, nullptr},    {"2+x", false, nullptr},
        {"", false, nullptr},     {"0", false, nullptr},
        {"256", false, nullptr},  {"-3", false, nullptr},
    };
    // Leading blanks or a plus are skipped, and text after a complete number is ignored, as in
    // "3x". A plus without a number after it is refused, as are a fifth group and values outside 1
    // to 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMeterDef m;
        // Set beforehand to show that a successful parse resets the symbol.
        m.m_symbol = 1;
        EXPECT_EQ(m.ParseNumerator(c.text), c.ok);
        if (c.ok) {
            EXPECT_EQ(m.FormatNumerator(), c.formatted);
            EXPECT_EQ(m.m_symbol, 0);
            // The fifth entry must stay zero, because it ends the list when all four groups are
            // used.
            EXPECT_EQ(m.m_groups[4], 0);
        }
    }
    const CMeterDef m = M("2+2+3", 8);
    EXPECT_EQ(m.m_groups[0], 2);
    EXPECT_EQ(m.m_groups[1], 2);
    EXPECT_EQ(m.m_groups[2], 3);
    EXPECT_EQ(m.m_groups[3], 0);
    // Seven eighths of 240 ticks each.
    EXPECT_EQ(m.GetMeasureTicks(), 1680);

    // SetFromText treats an empty text as "no groups", although ParseNumerator returns false for
    // the same text.
    const CMeterDef empty = M("", 4);
    EXPECT_EQ(empty.GetGroupCount(), 0);
    EXPECT_EQ(empty.m_den, 4);
    EXPECT_EQ(empty.FormatNumerator(), "");

    ExpectEngineError(11050, [] { M("2+x", 4); });
    try {
        M("1+1+1+1+1", 4);
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid meter numerator");
    }
}

// Grouping and denominator count, even when the length is the same: 3+2 and 2+3 differ. The symbol
// and whatever lies behind the terminating zero do not.
TEST(MeterDef, Identity) {
    EXPECT_TRUE(M("3+2", 8) == M("3+2", 8));
    EXPECT_FALSE(M("3+2", 8) == M("2+3", 8));
    EXPECT_FALSE(M("3", 8) == M("3", 4));
    CMeterDef a = M("3", 4), b = M("3", 4);
    b.m_groups[2] = 9;  // beyond the terminator: not compared
    b.m_symbol = 1;
    EXPECT_TRUE(a == b);
    CMeterDef bad;
    // Fills all five entries, so no terminating zero is left and the comparison raises an error.
    for (int i = 0; i < 5; ++i) bad.m_groups[i] = 1;
    bad.m_den = 4;
    ExpectEngineError(
        1, [&] { (void)(bad == bad); }, "MeterDef.cpp");
}

TEST(MeterDef, LengthsForAllDenominators) {
    // clang-format off
    struct Case { const char* n; int d; LONG unit, measure, main, counting, countBeats, pulse; };
    // clang-format on
    const Case cases[] = {
        {"4", 4, 480, 1920, 480, 480, 4, 480},     {"3", 4, 480, 1440, 480, 480, 3, 480},
        {"6", 4, 480, 2880, 1440, 480, 6, 480},    {"12", 4, 480, 5760, 1440, 480, 12, 480},
        {"2", 2, 960, 1920, 960, 480, 4, 960},     {"3", 2, 960, 2880, 960, 480, 6, 960},
        {"1", 1, 1920, 1920, 1920, 1920, 1, 1920}, {"6", 8, 240, 1440, 720, 240, 6, 720},
        {"3", 8, 240, 720, 720, 240, 3, 720},      {"5", 8, 240, 1200, 240, 240, 5, 240},
        {"4", 8, 240, 960, 960, 960, 1, 960},      {"2+2+3", 8, 240, 1680, 240, 240, 7, 240},
        {"12", 16, 120, 1440, 360, 120, 12, 360},  {"3", 32, 60, 180, 180, 60, 3, 180},
        {"4", 64, 30, 120, 120, 120, 1, 120},
    };
    // The main beat may group several units, as in 6/8 with 720 = 3 x 240, while the counting beat
    // may be finer than the main beat, as in 2/2 with 480 against 960. The pulse equals the main
    // beat except in the rows for 6/4 and 12/4, where it stays a quarter.
    for (const Case& c : cases) {
        const CMeterDef m = M(c.n, c.d);
        SCOPED_TRACE(Text(m));
        EXPECT_EQ(m.GetBeatUnitTicks(), c.unit);
        EXPECT_EQ(m.GetMeasureTicks(), c.measure);
        LONG main = 0, counting = 0;
        m.GetBeatLengths(main, counting);
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(counting, c.counting);
        EXPECT_EQ(m.GetMainBeatTicks(), c.main);
        EXPECT_EQ(m.GetBeatTicks(), c.counting);
        EXPECT_EQ(m.GetCountBeatsPerMeasure(), c.countBeats);
        EXPECT_EQ(m.GetPulseTicks(), c.pulse);
        // Counts denominator units, not counting beats: 2/2 has two of them but four counting
        // beats.
        EXPECT_EQ(m.GetBeatsPerMeasure(), c.measure / c.unit);
        EXPECT_EQ(CSlice::FromMeasureLength(m).m_num, c.measure);
    }
    // Denominators that are not powers of two, and 0 below, end in an error rather than a rounded
    // length.
    for (int d : {3, 5, 6, 7})
        ExpectEngineError(
            1, [&] { M("3", d).GetBeatTicks(); }, "MeterDef.cpp");
    ExpectEngineError(1, [] { M("3", 0).GetMeasureTicks(); });
}

// GetEqualGroupCount gives the number of groups if they are all alike and 0 otherwise, so a single
// group counts as 1. The half-note check looks at group length: 4+4/8 and 2/4 have groups of 960
// ticks, while 3+3/8 has 720 and 3/4 has 1440.
TEST(MeterDef, GroupQueries) {
    EXPECT_EQ(M("2+2+3", 8).GetGroupCount(), 3);
    EXPECT_EQ(M("2+2+3", 8).GetNumeratorSum(), 7);
    EXPECT_EQ(M("2+2+3", 8).GetEqualGroupCount(), 0);
    EXPECT_EQ(M("3+3", 8).GetEqualGroupCount(), 2);
    EXPECT_EQ(M("5", 8).GetEqualGroupCount(), 1);
    EXPECT_TRUE(M("4+4", 8).HasHalfNoteGroups());
    EXPECT_FALSE(M("3+3", 8).HasHalfNoteGroups());
    EXPECT_TRUE(M("2", 4).HasHalfNoteGroups());
    EXPECT_FALSE(M("3", 4).HasHalfNoteGroups());
}

TEST(MeterDef, SplitAndBuildBeats) {
    const CMeterDef m = M("6", 8);
    LONG beat = 0, rem = 0;
    // 500 is two eighths of 240 and 20 ticks.
    m.SplitTicks(500, beat, rem);
    EXPECT_EQ(beat, 2);
    EXPECT_EQ(rem, 20);
    // The last tick of 6/8 is 1439, which is 5 x 240 + 239.
    m.SplitTicks(5000, beat, rem);  // clamped to the last tick
    EXPECT_EQ(beat, 5);
    EXPECT_EQ(rem, 239);
    EXPECT_EQ(m.BeatToTicks(2, 20), 500);
    // This direction clamps to the measure's end, 1440, and not to its last tick, so the two
    // methods differ at the upper limit. Negative beats give 0.
    EXPECT_EQ(m.BeatToTicks(9, 0), 1440);
    EXPECT_EQ(m.BeatToTicks(-1, 0), 0);
}

TEST(MeterDef, BeatUnitAndGrid) {
    const CMeterDef m44 = M("4", 4), m68 = M("6", 8), m78 = M("2+2+3", 8);
    // clang-format off
    struct Case { const CMeterDef* m; LONG t; bool plain; LONG unit; };
    // clang-format on
    const Case cases[] = {
        {&m44, 0, false, 1920},  {&m44, 960, false, 960}, {&m44, 480, false, 480}, {&m44, 240, false, 240},
        {&m44, 480, true, 480},  {&m44, 960, true, 480},  {&m44, 45, false, 15},   {&m44, 160, false, 160},
        {&m44, 320, false, 320}, {&m44, 96, false, 96},   {&m68, 720, false, 720}, {&m68, 240, false, 240},
        {&m68, 120, false, 120}, {&m78, 480, false, 240}, {&m78, 120, false, 120},
    };
    // The unit tells how large a value fits the position: the start of the 4/4 measure takes the
    // whole 1920, its middle 960. With plain set the answer does not go beyond the beat, so 960
    // gives 480. Positions off the binary grid still get a unit, such as 15 for tick 45.
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(*c.m) + " at " + std::to_string(c.t));
        EXPECT_EQ(c.m->GetBeatUnitAt(c.t, c.plain), c.unit);
    }

    // In 4/4 an eighth of the measure is exactly 240, so the eighth note is still allowed as grid;
    // only a longer measure forces a larger unit.
    EXPECT_EQ(m44.GetGridUnit(), 240);
    EXPECT_EQ(m68.GetGridUnit(), 240);
    EXPECT_EQ(M("2", 2).GetGridUnit(), 240);
    EXPECT_EQ(M("12", 4).GetGridUnit(), 960);  // 240 < 5760 / 8: two quarters
    EXPECT_EQ(M("1", 1).GetGridUnit(), 240);
}

TEST(MeterDef, BeatStrength) {
    const CMeterDef m44 = M("4", 4);
    // A lower code is a stronger position. Tick 2000 lies beyond the measure of 1920 and gets the
    // weakest code instead of an error.
    const std::pair<LONG, int> cases44[] = {{0, 1}, {960, 2}, {480, 3}, {1440, 3}, {240, 3}, {120, 4}, {2000, 4}};
    for (auto [t, code] : cases44) {
        SCOPED_TRACE(t);
        EXPECT_EQ(m44.GetBeatStrengthAt(t), code);
    }
    const CMeterDef m78 = M("2+2+3", 8);
    // In 2+2+3/8 the group starts 0, 480 and 960 all get 1, the other eighths 2 and finer
    // positions 3. The scale differs from 4/4, where plain beats have 3, so codes of different
    // meters are not comparable.
    const std::pair<LONG, int> cases78[] = {{0, 1}, {480, 1}, {960, 1}, {240, 2}, {1200, 2}, {1440, 2}, {120, 3}};
    for (auto [t, code] : cases78) {
        SCOPED_TRACE(t);
        EXPECT_EQ(m78.GetBeatStrengthAt(t), code);
    }
}

TEST(MeterDef, MetronomeBeats) {
    // clang-format off
    struct Case { const char* n; int d; std::vector<LONG> values; LONG counting; };
    // clang-format on
    const Case cases[] = {
        {"6", 8, {0, -240, -480, 720, -960, -1200}, 240},
        {"4", 4, {0, 480, 960, 1440}, 480},
        {"2", 2, {0, -480, 960, -1440}, 480},
        {"2+3", 8, {0, -240, 480, -720, -960}, 240},
        {"6", 4, {0, -480, -960, 1440, -1920, -2400}, 480},
        {"", 4, {}, 480},
    };
    // The sign carries the accent: main beats come out as positive ticks, the counting beats
    // between them as negative ones. In 6/8 the second main beat is 720, and 240 appears as -240.
    // The measure start is 0 and needs no sign. A meter without groups has no beats but still a
    // counting length.
    for (const Case& c : cases) {
        const CMeterDef m = M(c.n, c.d);
        SCOPED_TRACE(Text(m));
        LONG values[32];
        LONG counting = 0;
        const int n = m.GetMetronomeBeats(values, 32, counting);
        EXPECT_EQ(std::vector<LONG>(values, values + n), c.values);
        EXPECT_EQ(counting, c.counting);
    }
    LONG small[2];
    LONG counting = 0;
    // The second argument limits what is written: 6/8 has six beats, but only two fit, and the
    // result is the number written.
    EXPECT_EQ(M("6", 8).GetMetronomeBeats(small, 2, counting), 2);
}

TEST(MeterDef, DefaultBeatGroupingTable) {
    // clang-format off
    struct Case { const char* n; int d; const char* groups; int gd; };
    // clang-format on
    const Case cases[] = {
        {"4", 4, "2+2+2+2", 8},        {"3", 4, "2+2+2", 8},      {"6", 8, "3+3", 8},        {"2", 2, "4+4", 8},
        {"16", 16, "4+4+4+4", 16},     {"17", 16, "5+4+4+4", 16}, {"32", 32, "8+8+8+8", 32}, {"31", 16, "19+4+4+4", 16},
        {"255", 8, "159+32+32+32", 8}, {"1", 8, "1", 8},          {"2", 8, "1+1", 8},        {"3", 8, "3", 8},
        {"4", 8, "1+1+1+1", 8},        {"5", 8, "3+2", 8},        {"7", 8, "3+2+2", 8},      {"8", 8, "2+2+2+2", 8},
        {"9", 8, "3+3+3", 8},          {"10", 8, "3+2+3+2", 8},   {"11", 8, "3+3+3+2", 8},   {"12", 8, "3+3+3+3", 8},
        {"13", 8, "4+3+3+3", 8},       {"14", 8, "4+3+4+3", 8},   {"15", 8, "4+4+4+3", 8},   {"5", 4, "6+4", 8},
        {"3", 2, "2+2+2", 4},          {"3+2", 4, "6+4", 8},      {"2+2+3", 8, "2+2+3", 8},  {"3", 16, "3", 16},
    };
    // The total length is kept while the denominator may become finer: 5/4 turns into 6+4/8, both
    // 2400 ticks. No more than four groups can result, so long meters leave the surplus in the
    // first one, as 31/16 does with 19+4+4+4.
    for (const Case& c : cases) {
        const CMeterDef m = M(c.n, c.d);
        SCOPED_TRACE(Text(m));
        const CMeterDef g = m.GetDefaultBeatGrouping();
        EXPECT_EQ(g.FormatNumerator(), c.groups);
        EXPECT_EQ(g.m_den, c.gd);
        EXPECT_EQ(g.m_symbol, 0);
    }
    // A meter without groups or denominator comes back empty instead of raising an error.
    const CMeterDef none = CMeterDef().GetDefaultBeatGrouping();
    EXPECT_EQ(none.m_den, 0);
    EXPECT_EQ(none.m_groups[0], 0);
}

TEST(MeterDef, MergeCollapseScale) {
    const std::pair<const char*, const char*> merges[] = {{"2+2", "4"},      {"2+2+2+2", "8"},   {"4+4", "8"},
                                                          {"4+4+4+4", "16"}, {"2+2+2", "2+2+2"}, {"3+3", "3+3"},
                                                          {"4", "4"}};
    // Two or four equal groups merge when their size is 2 or 4. Three groups stay, as do groups of
    // 3, so 3+3 keeps its two beats.
    for (auto [in, out] : merges) {
        CMeterDef m = M(in, 8);
        m.MergeEqualGroups();
        EXPECT_EQ(m.FormatNumerator(), out) << in;
    }
    const std::pair<const char*, const char*> collapses[] = {
        {"1+1", "2"}, {"1+1+1+1", "4"}, {"1+2", "1+2"}, {"1", "1"}};
    // Acts only if all groups are ones; 1+2 is left alone.
    for (auto [in, out] : collapses) {
        CMeterDef m = M(in, 8);
        m.CollapseOnes();
        EXPECT_EQ(m.FormatNumerator(), out) << in;
    }
    // clang-format off
    struct Case { const char* n; int d; int p, q; const char* result; };
    // clang-format on
    const Case scales[] = {
        {"4", 4, 1, 2, "2/4"},    // rule 1
        {"4", 4, 2, 1, "4/2"},    // rule 1: denominator halves
        {"3", 4, 2, 3, "1/2"},    // rule 1 (4/2 is a power of two)
        {"3", 8, 4, 3, "1/2"},    // rule 1
        {"6", 8, 2, 3, "2/4"},    // rule 1
        {"4", 1, 2, 1, "8/1"},    // rule 2
        {"3", 4, 3, 3, "9/12"},   // rule 4: 4 is no multiple of 3
        {"3", 4, 1, 2, "3/8"},    // rule 3
        {"5", 8, 3, 2, "15/16"},  // rule 4
    };
    // Scaling multiplies the measure length by p/q: 3/4 by 2/3 takes 1440 ticks to 960, written as
    // 1/2. The factor is not reduced first, so 3/3 turns 3/4 into 9/12, which has the same length
    // but a denominator that is no power of two.
    for (const Case& c : scales) {
        CMeterDef m = M(c.n, c.d);
        m.Scale(c.p, c.q);
        EXPECT_EQ(Text(m), c.result) << c.n << "/" << c.d << " by " << c.p << "/" << c.q;
    }
}

TEST(MeterDef, SplitAtTable) {
    // clang-format off
    struct Case { const char* n; int d; LONG t; const char* before; const char* gBefore; const char* after; const char* gAfter; };
    // clang-format on
    const Case cases[] = {
        {"4", 4, 720, "3/8", "2+1/8", "5/8", "1+2+2/8"},
        {"4", 4, 960, "2/4", "2/4", "2/4", "2/4"},  // 1+1 collapses
        {"4", 4, 480, "1/4", "1/4", "3/4", "3/4"},
        {"6", 8, 720, "3/8", "3/8", "3/8", "1+2/8"},
        {"3", 4, 1200, "5/8", "2+2+1/8", "1/8", "1/8"},
        {"4", 4, 240, "1/8", "1/8", "7/8", "1+2+2+2/8"},
        {"4", 4, 1680, "7/8", "2+2+2+1/8", "1/8", "1/8"},
        {"4", 4, 45, "3/128", "2+1/128", "125/128", "13+16+32+64/128"},  // a fifth group folds into the fourth
    };
    // Each cut gives two meters and a grouping for each that keeps the old beats visible. 4/4 cut
    // at 720 falls in the middle of the second quarter: the before part is a quarter and an
    // eighth, 2+1, the after part 1+2+2. At 45 ticks the unit must shrink to 15, a 128th, and the
    // after part 13+16+32+32+32 has one group too many, hence the final 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + "/" + std::to_string(c.d) + " at " + std::to_string(c.t));
        CMeterDef mb, gb, ma, ga;
        M(c.n, c.d).SplitAt(CSlice::FromTicks(c.t), mb, gb, ma, ga);
        EXPECT_EQ(Text(mb), c.before);
        EXPECT_EQ(Text(gb), c.gBefore);
        EXPECT_EQ(Text(ma), c.after);
        EXPECT_EQ(Text(ga), c.gAfter);
        // No ticks may be lost or added by the cut, whatever denominators the two parts get.
        EXPECT_EQ(mb.GetMeasureTicks() + ma.GetMeasureTicks(), M(c.n, c.d).GetMeasureTicks());
    }
}

TEST(MeterDef, SplitAtIrregularLastDivision) {
    CMeterDef mb, gb, ma, ga;
    // Cut inside the first of four own groups: the after part stays one group.
    M("3+3+3+3", 8).SplitAt(CSlice::FromTicks(240), mb, gb, ma, ga);
    // The first group loses the eighth before the cut, 3 - 1 = 2, and the other three stay whole.
    EXPECT_EQ(Text(ga), "2+3+3+3/8");
    M("5+5+5+5", 8).SplitAt(CSlice::FromTicks(30), mb, gb, ma, ga);
    // 30 ticks are a 64th, so each group of five eighths counts 40, and the first one loses 1.
    EXPECT_EQ(Text(ga), "39+40+40+40/64");
    // 15/8 groups as 4+4+4+3; cut at 30 ticks the after part is 15+16+32+32+24,
    // and folding gives a last group of 56, which is irregular.
    try {
        M("15", 8).SplitAt(CSlice::FromTicks(30), mb, gb, ma, ga);
        ADD_FAILURE() << "no error";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 27172);
        EXPECT_EQ(e.GetMessage(), "The last division of meter 15+16+32+56 would be irregular");
    }
    // Positions off the 15-tick grid, or outside the measure, are refused.
    ExpectEngineError(1, [&] { M("4", 4).SplitAt(CSlice::FromTicks(0), mb, gb, ma, ga); });
    ExpectEngineError(1, [&] { M("4", 4).SplitAt(CSlice::FromTicks(80), mb, gb, ma, ga); });
    ExpectEngineError(1, [&] { M("4", 4).SplitAt(CSlice::FromTicks(1920), mb, gb, ma, ga); });
}

TEST(MeterDef, Combine) {
    // The third argument is the denominator wanted for the sum, 0 for no wish. 720 + 1200 ticks
    // are 1920, so both 8/8 and 4/4 fit. A denominator that does not divide the sum evenly is
    // replaced by a finer one.
    EXPECT_EQ(Text(CMeterDef::Combine(M("3", 8), M("5", 8), 0)), "8/8");
    EXPECT_EQ(Text(CMeterDef::Combine(M("3", 8), M("5", 8), 4)), "4/4");
    EXPECT_EQ(Text(CMeterDef::Combine(M("3", 8), M("1", 4), 4)), "5/8");  // 1200 is no whole number of quarters
    // 960 + 360 = 1320 ticks, which are eleven sixteenths of 120.
    EXPECT_EQ(Text(CMeterDef::Combine(M("2", 4), M("3", 16), 0)), "11/16");
    EXPECT_EQ(CMeterDef::Combine(M("3", 8), M("5", 8), 4).m_symbol, 0);
}

TEST(MeterDef, TempoTexts) {
    // clang-format off
    struct Case { const char* n; int d; LONG q; const char* text; };
    // clang-format on
    const Case cases[] = {
        {"6", 8, 120, "80 dotted quarter notes per minute"},
        {"4", 4, 120, "120 quarter notes per minute"},
        {"2", 2, 120, "60 half notes per minute"},
        {"3", 8, 120, "80 notes per minute"},  // a main beat of 720 that is not marked dotted has no name
        {"12", 16, 120, "160 dotted eight notes per minute"},
        {"5", 8, 120, "240 eight notes per minute"},
        {"1", 1, 120, "30 notes per minute"},
        {"4", 8, 120, "60 half notes per minute"},
    };
    // q counts quarters per minute and is converted to the tempo beat: in 6/8 that is 120 x 480 /
    // 720 = 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + "/" + std::to_string(c.d));
        EXPECT_EQ(M(c.n, c.d).FormatTempo(c.q), c.text);
    }
    // clang-format off
    struct Mark { const char* n; int d; LONG us; const char* text; };
    // clang-format on
    const Mark marks[] = {
        {"4", 4, 500000, "\\213= 120"}, {"2", 2, 500000, "\\211= 60"},   {"5", 8, 500000, "\\215= 240"},
        {"6", 8, 500000, "\\212= 80"},  {"7", 16, 500000, "\\216= 480"}, {"12", 16, 500000, "\\214= 160"},
        {"3", 4, 600000, "\\213= 100"}, {"4", 4, 0, "\\213= 0"},
    };
    // Here the tempo comes in microseconds per quarter: 60000000 / 500000 = 120 quarters, which
    // makes 60 halves in 2/2. Zero gives 0 instead of a division by zero. The doubled backslash
    // puts a real backslash and three digits into the text, not a character code.
    for (const Mark& m : marks) {
        SCOPED_TRACE(std::string(m.n) + "/" + std::to_string(m.d));
        EXPECT_EQ(M(m.n, m.d).FormatTempoMark(m.us), m.text);
    }
    bool dotted = false;
    // 6/8 and 3/8 have the same beat of 720, and only the flag tells them apart; FormatTempo needs
    // it to name the note.
    EXPECT_EQ(M("6", 8).GetTempoBeat(dotted), 720);
    EXPECT_TRUE(dotted);
    EXPECT_EQ(M("3", 8).GetTempoBeat(dotted), 720);
    EXPECT_FALSE(dotted);
}

TEST(MeterDef, StoredForm) {
    const CMeterDef m = M("2+2+3", 8);
    CMeterDef s = m;
    s.m_symbol = 1;
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        StoreMeterDef(ar, s);
    }
    // Always seven bytes: the five group entries including the zeros, then the denominator and the
    // symbol.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 2, 3, 0, 0, 8, 1}));
    CArchive in(bytes.data(), bytes.size());
    CMeterDef r;
    LoadMeterDef(in, r);
    EXPECT_TRUE(r == m);
    // Checked separately, because the comparison above ignores the symbol.
    EXPECT_EQ(r.m_symbol, 1);
    // Six bytes leave out the symbol, so a record cut short by a single byte is already an error.
    CArchive shortIn(bytes.data(), 6);
    EXPECT_THROW(LoadMeterDef(shortIn, r), CArchiveException);
}

TEST(MeterDef, SlicesAgainstTheMeter) {
    const CMeterDef m44 = M("4", 4), m68 = M("6", 8), m78 = M("2+2+3", 8);
    LONG mi = 0, ci = 0, rem = 0;
    // 1000 holds one main beat of 720; of the remaining 280 ticks one counting beat takes 240, and
    // 40 are left.
    CSlice::FromTicks(1000).SplitByMeter(m68, mi, ci, rem);
    EXPECT_EQ(mi, 1);
    EXPECT_EQ(ci, 1);
    EXPECT_EQ(rem, 40);
    ExpectEngineError(1, [&] { g_sliceAfterEnd90.SplitByMeter(m68, mi, ci, rem); });
    ExpectEngineError(1, [&] { CSlice(1, 3).SplitByBeats(480, 480, mi, ci, rem); });

    // clang-format off
    struct Grid { const CMeterDef* m; LONG t; LONG unit; bool on; };
    // clang-format on
    const Grid grids[] = {
        {&m44, 0, 960, true},    {&m44, 1920, 480, false}, {&m44, 960, 960, true}, {&m44, 480, 960, false},
        {&m44, 240, 240, true},  {&m44, 160, 240, false},  {&m68, 720, 720, true}, {&m68, 240, 480, false},
        {&m68, 960, 480, false}, {&m68, 1200, 480, true},  {&m68, 360, 120, true},
    };
    // In 6/8 the grid starts anew at the second main beat: for a unit of 480, tick 1200 is on it
    // because 1200 - 720 = 480, while 960 is not. The end of the measure, 1920 in 4/4, does not
    // count as a grid position.
    for (const Grid& g : grids)
        EXPECT_EQ(CSlice::FromTicks(g.t).IsOnMeterGrid(*g.m, g.unit), g.on)
            << Text(*g.m) << " " << g.t << " " << g.unit;
    // The marker simply is not on the grid, while a slice that is not in ticks is an error.
    EXPECT_FALSE(g_sliceAfterEnd90.IsOnMeterGrid(m44, 480));
    ExpectEngineError(1, [&] { CSlice(1, 3).IsOnMeterGrid(m44, 480); });

    // clang-format off
    struct Start { const CMeterDef* m; CSlice s; LONG l; bool ok; };
    // clang-format on
    const Start starts[] = {
        {&m44, CSlice::FromTicks(0), 1920, true},  {&m44, CSlice::FromTicks(480), 960, false},
        {&m44, CSlice::FromTicks(960), 960, true}, {&m44, CSlice::FromTicks(960), 1200, false},
        {&m44, CSlice::FromTicks(240), 240, true}, {&m44, CSlice::FromTicks(160), 160, false},
        {&m44, CSlice::FromTicks(480), 480, true}, {&m44, CSlice(1, 4), 480, true},
        {&m68, CSlice::FromTicks(0), 720, false},  {&m68, CSlice::FromTicks(240), 240, true},
        {&m68, CSlice::FromTicks(120), 120, true},
    };
    // A duration has to fit both the position and the rest of the measure: at 960 in 4/4, 960
    // ticks are allowed but 1200 would run past the end. Unlike the grid check above, this one
    // accepts 1/4 as a slice. The call uses a copy, so the failure text shows the table's own
    // value.
    for (const Start& s : starts) {
        CSlice slice = s.s;
        EXPECT_EQ(slice.CanStartDuration(*s.m, s.l), s.ok)
            << Text(*s.m) << " " << s.s.m_num << "/" << s.s.m_den << " " << s.l;
    }

    // clang-format off
    struct Group { LONG t; LONG pos, start, length; };
    // In 2+2+3/8 the groups begin at 0, 480 and 960. A position exactly on a boundary belongs to
    // the group it ends, so 480 is reported as 480 into the first group. Beyond the measure the
    // last length goes on: 2000 is 320 into a group of 720 that starts at 1680.
    const Group groups[] = {{0, 0, 0, 480}, {480, 480, 0, 480}, {500, 20, 480, 480}, {1000, 40, 960, 720},
                            {2000, 320, 1680, 720}};
    // clang-format on
    for (const Group& g : groups) {
        // Set to values no group can have, to show that both outputs are written.
        LONG start = -1, length = -1;
        const CSlice pos = CSlice::FromTicks(g.t).FindBeatGroup(m78, start, length);
        EXPECT_EQ(pos.m_num, g.pos) << g.t;
        EXPECT_EQ(start, g.start) << g.t;
        EXPECT_EQ(length, g.length) << g.t;
    }
}

TEST(MeterDef, CompareMetricLevelTable) {
    const CMeterDef m44 = M("4", 4), m68 = M("6", 8);
    // clang-format off
    struct Case { const CMeterDef* m; LONG a, b; int result; };
    // clang-format on
    const Case cases[] = {
        {&m44, 480, 480, 0},  {&m44, 480, 0, -1},   {&m44, 0, 480, 0},    {&m44, 960, 240, 1}, {&m44, 240, 960, -1},
        {&m44, 240, 120, 1},  {&m44, 120, 240, -1}, {&m44, 160, 240, -1}, {&m44, 240, 160, 1}, {&m44, 160, 320, 0},
        {&m44, 960, 1440, 0}, {&m68, 720, 240, 1},  {&m68, 240, 720, -1}, {&m68, 240, 480, 0}, {&m44, 60, 180, 0},
    };
    // The sign tells whether the first position is metrically stronger. The result is not
    // symmetric around the measure start: 480 against 0 gives -1, but 0 against 480 gives 0, so
    // this cannot serve as a sort order.
    for (const Case& c : cases)
        EXPECT_EQ(CSlice::FromTicks(c.a).CompareMetricLevel(CSlice::FromTicks(c.b), *c.m), c.result)
            << Text(*c.m) << " " << c.a << " vs " << c.b;
    ExpectEngineError(1, [&] { g_sliceAfterEnd90.CompareMetricLevel(g_sliceZero, m44); });
}

TEST(MeterDef, TupletSpansAndUnits) {
    const CMeterDef m44 = M("4", 4), m68 = M("6", 8), m78 = M("2+2+3", 8);
    // clang-format off
    struct Span { const CMeterDef* m; LONG a, b; bool irregular; };
    // clang-format on
    const Span spans[] = {
        {&m44, 0, 1920, false}, {&m44, 0, 1440, true},  {&m44, 480, 960, false},   {&m44, 480, 1440, false},
        {&m44, 0, 2400, false}, {&m78, 600, 900, true}, {&m78, 1700, 1800, false}, {&m78, 0, 600, false},
    };
    // Spans that run beyond the measure are not called irregular: 0 to 2400 in 4/4, and 1700 to
    // 1800 in 7/8, whose measure ends at 1680.
    for (const Span& s : spans)
        EXPECT_EQ(s.m->IsIrregularTupletSpan(CSlice::FromTicks(s.a), CSlice::FromTicks(s.b)), s.irregular)
            << Text(*s.m) << " " << s.a << ".." << s.b;

    // clang-format off
    struct Unit { const CMeterDef* m; LONG length; LONG unit; };
    // clang-format on
    const Unit units[] = {
        {&m44, 0, 480}, {&m44, 160, 160}, {&m44, 320, 160}, {&m44, 720, 960}, {&m44, 1920, 480},
        {&m68, 80, 80}, {&m68, 7, 240},   {&m44, 96, 48},  // level 2 divides linearly: 480 / (2 x 5)
    };
    // A length without a matching division falls back to a default instead of failing, as 7 ticks
    // in 6/8 give 240. The answer is always in ticks, so the denominator stays 1920.
    for (const Unit& u : units) {
        const CSlice r = u.m->GetTupletUnit(u.length);
        EXPECT_EQ(r.m_num, u.unit) << Text(*u.m) << " " << u.length;
        EXPECT_EQ(r.m_den, 1920);
    }
}
