// The conductor as the song's clock: ticks and locations, slice arithmetic
// across barlines, beat steps, the measure/beat/tick text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ConductorFixture.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using namespace KE::test;

namespace conductor_clock_test {

// Checks a conductor's conversions between song ticks, measure-and-slice locations and
// measure/beat/tick text. Each test starts with the fixture's empty conductor, appends measures of
// chosen meters, then compares the answers with sums worked out by hand from the measure lengths:
// 1920 ticks for 4/4, 1440 for 3/4 and 6/8. The tests look hardest at the edges, such as barlines,
// negative ticks, positions past the last measure, sentinel slices and a conductor with no
// measures. Where a conversion has an inverse, the result is often fed back to show that both
// directions agree.
class Clock : public ConductorFixture {};

// (tick, measure, slice numerator) in a song of 4/4, 3/4, 6/8 (start ticks 0, 1920, 3360, end 4800).
struct TickCase {
    LONG tick;
    int measure;
    // Counted in 1920ths of a whole note whatever the meter, so a 3/4 measure runs from 0 to 1439
    // and not to 1919.
    LONG slice;
};

// Ticks before the song count back in whole notes, dividing toward zero: -3841 is -2 times 1920
// with -1 left over, hence measure -2, slice -1. From tick 4800 on, the 6/8 length of 1440 carries
// on, so 6240 opens measure 4.
TEST_F(Clock, TickToLocationTable) {
    Add(1);
    Add(1, CMeterDef(3, 4));
    Add(1, CMeterDef(6, 8));
    ASSERT_TRUE(StartsChain());
    const TickCase cases[] = {
        {0, 0, 0},         {1919, 0, 1919}, {1920, 1, 0},    {3359, 1, 1439}, {3360, 2, 0},
        {4799, 2, 1439},   {4800, 3, 0},    {6239, 3, 1439}, {6240, 4, 0},    {-1, 0, -1},
        {-1919, 0, -1919}, {-1920, -1, 0},  {-3841, -2, -1}, {2000, 1, 80},
    };
    for (const TickCase& c : cases) {
        const CLocation loc = conductor->GetLocationOfTick(c.tick);
        EXPECT_EQ(loc.m_measure, c.measure) << "tick " << c.tick;
        EXPECT_EQ(loc.m_slice.m_num, c.slice) << "tick " << c.tick;
        EXPECT_EQ(loc.m_slice.m_den, 1920);
        EXPECT_EQ(loc.m_slice.m_offset, 0);
        // Negative ticks are left out of the round trip, since GetTickOfLocation throws for a
        // negative measure.
        if (c.tick >= 0) {
            EXPECT_EQ(conductor->GetTickOfLocation(loc), c.tick) << "round trip of " << c.tick;
        }
    }
}

// With one 4/4 measure, tick 5000 is 3080 past the end; one more length of 1920 leaves 1160, so
// the location is measure 2, slice 1160.
TEST_F(Clock, PastTheEndContinuesInMeasuresOfTheLastLength) {
    Add(1);
    EXPECT_EQ(conductor->GetLocationOfTick(5000), L(2, 1160));
    EXPECT_EQ(conductor->GetTickOfLocation(L(2, 1160)), 5000);
    EXPECT_EQ(conductor->GetSongEndTick(), 1920);
    EXPECT_EQ(conductor->GetMeasureStartTick(1), conductor->GetSongEndTick());
    EXPECT_EQ(conductor->GetMeasureStartTick(3), 1920 + 2 * 1920);

    // A new last measure changes the length used past the end: later measures now count 1440 ticks
    // each instead of 1920.
    Add(1, CMeterDef(3, 4));
    EXPECT_EQ(conductor->GetMeasureStartTick(2), 3360);
    EXPECT_EQ(conductor->GetMeasureStartTick(4), 3360 + 2 * 1440);
    EXPECT_EQ(conductor->GetLocationOfTick(3360 + 1440 + 100), L(3, 100));
}

// An empty conductor still converts, using 1920 ticks per measure: 4000 is two whole notes and
// 160. GetLastMeter falls back to 4/4, but GetMeter has no measure to read and throws, so callers
// can't swap one for the other.
TEST_F(Clock, SongWithoutMeasuresCountsWholeNotes) {
    ASSERT_EQ(conductor->GetMeasureCount(), 0);
    EXPECT_EQ(conductor->GetLocationOfTick(4000), L(2, 160));
    EXPECT_EQ(conductor->GetLocationOfTick(-100), L(0, -100));
    EXPECT_EQ(conductor->GetTickOfLocation(L(3, 10)), 3 * 1920 + 10);
    EXPECT_EQ(conductor->GetSongEndTick(), 0);
    EXPECT_EQ(conductor->GetEndLocation(), L(0, 0));
    EXPECT_EQ(conductor->GetMeasureStartTick(2), 3840);
    EXPECT_EQ(conductor->GetLastMeter(), CMeterDef(4, 4));
    EXPECT_THROW(conductor->GetMeter(0), COndrelException);
}

TEST_F(Clock, SentinelSlicesMeanTheStartOfTheirMeasureOrTheNext) {
    Add(5);
    // The after-end sentinel resolves to the next measure's start, while the before-start sentinel
    // and a default slice both resolve to the start of their own measure.
    EXPECT_EQ(conductor->GetTickOfLocation(CLocation(3, g_sliceAfterEnd90)), conductor->GetMeasureStartTick(4));
    EXPECT_EQ(conductor->GetTickOfLocation(CLocation(3, g_sliceBeforeStart5)), conductor->GetMeasureStartTick(3));
    EXPECT_EQ(conductor->GetTickOfLocation(CLocation(3, CSlice())), conductor->GetMeasureStartTick(3));
    // Other denominators count by the fraction; the tick offset is not added.
    EXPECT_EQ(conductor->GetTickOfLocation(CLocation(1, CSlice(1, 3, 7))), 1920 + 640);
    // A zero denominator must not reach a division; it counts as the end of the measure, here 1920
    // + 1920.
    EXPECT_EQ(conductor->GetTickOfLocation(CLocation(1, CSlice(0, 0, 0))), 1920 + 1920);
    EXPECT_THROW(conductor->GetTickOfLocation(L(-1, 0)), COndrelException);
    // Far past every song: saturates rather than wrapping.
    EXPECT_EQ(conductor->GetTickOfLocation(g_locationEnd), INT32_MAX);
}

TEST_F(Clock, EndLocationAndDistances) {
    Add(2);
    Add(1, CMeterDef(3, 4));
    EXPECT_EQ(conductor->GetEndLocation(), L(2, 1440));
    // Start ticks are 0, 1920 and 3840, so the distance is 3940 - 480 = 3460.
    EXPECT_EQ(conductor->GetTickDistance(L(0, 480), L(2, 100)), 2 * 1920 + 100 - 480);
    CLocation loc = L(1, 100);
    // Tick 2020 less 3000 would fall before the song, so the result stops at its start.
    conductor->OffsetLocation(loc, -3000);
    EXPECT_EQ(loc, L(0, 0));
    loc = L(1, 100);
    conductor->OffsetLocation(loc, 1920 + 1440);
    EXPECT_EQ(loc, L(3, 100 - 1440 + 1440));
    loc = L(1, 0);
    // Stepping back from a barline gives the end of the measure before, slice 1920, and not its
    // last tick 1919. The song start has nothing before it and stays put.
    conductor->StepLocationBack(loc);
    EXPECT_EQ(loc, L(0, 1920));
    loc = L(0, 0);
    conductor->StepLocationBack(loc);
    EXPECT_EQ(loc, L(0, 0));
}

TEST_F(Clock, NormalizeFoldsTheTickOffset) {
    Add(3);
    CLocation out;
    // 1800 + 200 = 2000, which is 80 beyond the 1920 of measure 1. Without clamping the excess
    // carries into measure 2; with clamping the location stays in its own measure, at 1920 or, for
    // a negative sum, at 0.
    conductor->NormalizeLocation(out, CLocation(1, CSlice(1800, 1920, 200)), /*clamp=*/false);
    EXPECT_EQ(out, L(2, 80));
    conductor->NormalizeLocation(out, CLocation(1, CSlice(1800, 1920, 200)), /*clamp=*/true);
    EXPECT_EQ(out, L(1, 1920));
    conductor->NormalizeLocation(out, CLocation(1, CSlice(100, 1920, -200)), /*clamp=*/true);
    EXPECT_EQ(out, L(1, 0));
    // An offset below -3080 stands for the offset plus 5000; -5000 is none.
    conductor->NormalizeLocation(out, CLocation(1, CSlice(100, 1920, -4990)), /*clamp=*/false);
    // -4990 + 5000 = 10, so slice 100 becomes 110.
    EXPECT_EQ(out, L(1, 110));
    conductor->NormalizeLocation(out, CLocation(1, CSlice(100, 1920, -5000)), /*clamp=*/false);
    EXPECT_EQ(out, L(1, 100));
}

TEST_F(Clock, SliceArithmeticAcrossBarlines) {
    Add(1);
    Add(1, CMeterDef(3, 4));
    Add(1);
    CSlice d;
    // The distance adds what is left of the first measure, the whole measures between and the
    // slice in the last: 480 + 1440 + 480 = 2400.
    conductor->GetSliceDistance(d, L(0, 1440), L(2, 480));
    EXPECT_EQ(d, T(480 + 1440 + 480));
    conductor->GetSliceDistance(d, L(1, 100), L(1, 400));
    EXPECT_EQ(d, T(300));
    // Triplet positions stay exact.
    conductor->GetSliceDistance(d, CLocation(0, CSlice(1280, 1920)), CLocation(1, CSlice(1, 3, 0)));
    EXPECT_EQ(d, T(640 + 640));
    // Past the end the last length counts.
    conductor->GetSliceDistance(d, L(2, 0), L(5, 10));
    EXPECT_EQ(d, T(3 * 1920 + 10));
    // The distance is one-way: a second location before the first throws instead of giving a
    // negative slice.
    EXPECT_THROW(conductor->GetSliceDistance(d, L(2, 0), L(1, 0)), COndrelException);

    CLocation out;
    conductor->AddSliceToLocation(out, L(0, 1000), T(920));
    EXPECT_EQ(out, L(0, 1920));  // exactly the length stays at the end
    conductor->AddSliceToLocation(out, L(0, 1000), T(921));
    EXPECT_EQ(out, L(1, 1));
    // 920 fills measure 0, then 1440 and 1920 use up measures 1 and 2, and the last 5 land in
    // measure 3, past the end.
    conductor->AddSliceToLocation(out, L(0, 1000), T(920 + 1440 + 1920 + 5));
    EXPECT_EQ(out, L(3, 5));

    // This call subtracts the slice from the location, borrowing from earlier measures. Taking 101
    // from slice 100 gives 1439 in the 3/4 measure before. Landing exactly on the song start is
    // accepted; one tick further throws.
    conductor->NormalizeSliceOverflow(out, L(2, 100), T(100));
    EXPECT_EQ(out, L(2, 0));
    conductor->NormalizeSliceOverflow(out, L(2, 100), T(101));
    EXPECT_EQ(out, L(1, 1439));
    conductor->NormalizeSliceOverflow(out, L(2, 100), T(100 + 1440 + 1920));
    EXPECT_EQ(out, L(0, 0));
    EXPECT_THROW(conductor->NormalizeSliceOverflow(out, L(2, 100), T(100 + 1440 + 1921)), COndrelException);
}

// Unlike the tick conversions, which treat an empty song as whole notes, adding a slice needs at
// least one measure.
TEST_F(Clock, AddingToAConductorWithoutMeasuresIsRefused) {
    CLocation out;
    EXPECT_THROW(conductor->AddSliceToLocation(out, L(0, 0), T(10)), COndrelException);
}

// A step is one meter denominator, so 6/8 moves by 240 ticks and not by the dotted quarter. From
// inside a beat, a step back goes to that beat's own start (500 to 480); from a beat's start it
// goes to the beat before.
TEST_F(Clock, BeatStepping) {
    Add(1);
    Add(1, CMeterDef(6, 8));
    Add(1, CMeterDef(3, 4));
    struct Step {
        CLocation from;
        // 0 steps forward, 1 steps back.
        int backwards;
        CLocation to;
    };
    const Step steps[] = {
        {L(0, 0), 0, L(0, 480)},   {L(0, 500), 0, L(0, 960)}, {L(0, 1440), 0, L(1, 0)}, {L(1, 1200), 0, L(2, 0)},
        {L(1, 240), 0, L(1, 480)}, {L(0, 500), 1, L(0, 480)}, {L(0, 480), 1, L(0, 0)},  {L(1, 0), 1, L(0, 1440)},
        {L(2, 0), 1, L(1, 1200)},  {L(0, 0), 1, L(0, 0)},     {L(0, 1919), 0, L(1, 0)},
    };
    for (const Step& s : steps) {
        CLocation out;
        conductor->StepLocationByBeat(out, s.from, s.backwards);
        EXPECT_EQ(out, s.to) << "from " << s.from.Format(false) << (s.backwards ? " back" : " on");
    }
}

TEST_F(Clock, MeterLookups) {
    Add(2);
    Add(1, CMeterDef(6, 8));
    Add(1, CMeterDef(3, 4));
    Add(1, CMeterDef(2, 2));
    // Starts at -1, a value neither answer uses, so the check shows that the call wrote it. It
    // becomes 1 when the measure has the meter of the one before; measure 0 has none before it and
    // gives 0.
    int same = -1;
    EXPECT_EQ(conductor->GetMeter(1, &same), CMeterDef(4, 4));
    EXPECT_EQ(same, 1);
    conductor->GetMeter(0, &same);
    EXPECT_EQ(same, 0);
    conductor->GetMeter(2, &same);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(conductor->GetMeter(99), CMeterDef(2, 2));  // clamped to the last
    // 6/8 counts tempo in dotted quarters (720), while the simple meters use their denominator:
    // 480 for 3/4 and 960 for 2/2.
    EXPECT_EQ(conductor->GetTempoBeatTicks(2), 720);
    EXPECT_EQ(conductor->GetTempoBeatTicks(3), 480);
    EXPECT_EQ(conductor->GetTempoBeatTicks(4), 960);
    EXPECT_EQ(conductor->GetTempoBeatTicks(0), 480);
    // The run end is exclusive: measures 0 and 1 share 4/4, so the answer is 2, and the last run
    // ends at the measure count, 5.
    EXPECT_EQ(conductor->FindMeterRunEnd(0), 2);
    EXPECT_EQ(conductor->FindMeterRunEnd(4), 5);
    EXPECT_EQ(conductor->GetMeasureLengthSlice(2), T(1440));
    // The click follows the meter for 1 to 4 beats, else the grouping.
    EXPECT_EQ(conductor->GetClickMeter(0), CMeterDef(4, 4));
    EXPECT_EQ(conductor->GetClickMeter(2), CMeterDef(6, 8).GetDefaultBeatGrouping());
    EXPECT_EQ(conductor->GetMeterVisibility(1), kMeterAuto);
    // The range may reach beyond the last measure; the existing measures in it are changed, and a
    // lookup at 40 still answers auto.
    conductor->SetMeterVisibility(nullptr, 1, 9, kMeterHide);
    EXPECT_EQ(conductor->GetMeterVisibility(0), kMeterAuto);
    EXPECT_EQ(conductor->GetMeterVisibility(4), kMeterHide);
    EXPECT_EQ(conductor->GetMeterVisibility(40), kMeterAuto);
}

TEST_F(Clock, MapLocationsKeepsOneEntryPerLocation) {
    Add(3);
    std::map<CLocation, LONG> set;
    // The repeated location collapses into one key, and the map orders by location whatever the
    // input order. Measure 2 starts at 3840, so its slice 5 gives 3845.
    conductor->MapLocationsToTicks({L(2, 5), L(0, 10), L(2, 5)}, set);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.begin()->second, 10);
    EXPECT_EQ(set.rbegin()->second, 3845);
}

// ---------------------------------------------------------------------------
// Measure/beat/tick

TEST_F(Clock, MeasureBeatTickBothWays) {
    Add(4);
    int m = 0, b = 0, t = 0;
    // Measure and beat are shown from 1, the tick from 0: 600 is one full beat of 480 plus 120, so
    // beat 2, tick 120.
    conductor->LocationToMeasureBeatTick(L(2, 600), m, b, t, /*endFlag=*/false);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({3, 2, 120}));
    // An end position shows as the last tick of its own measure, 4/479, and not as the next
    // measure's first beat.
    conductor->LocationToMeasureBeatTick(CLocation(2, g_sliceAfterEnd90), m, b, t, /*endFlag=*/false);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({3, 4, 479}));
    conductor->LocationToMeasureBeatTick(CLocation(2, g_sliceBeforeStart5), m, b, t, /*endFlag=*/false);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({3, 1, 0}));
    // With the end flag, slice 0 shows as the end of the measure before.
    conductor->LocationToMeasureBeatTick(L(2, 0), m, b, t, /*endFlag=*/true);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({2, 4, 479}));
    // The first measure has no measure before it, so the end flag changes nothing here.
    conductor->LocationToMeasureBeatTick(L(0, 0), m, b, t, /*endFlag=*/true);
    EXPECT_EQ(std::vector<int>({m, b, t}), std::vector<int>({1, 1, 0}));

    EXPECT_EQ(conductor->MeasureBeatTickToLocation(3, 2, 120), L(2, 600));
    // The last tick of a measure reads back as the start of the next, not as slice 1919, so the
    // text shown for an end position leads back to that barline.
    EXPECT_EQ(conductor->MeasureBeatTickToLocation(3, 4, 479), L(3, 0));
    EXPECT_EQ(conductor->MeasureBeatTickToLocation(3, 9, 0), L(2, 1920));  // clamped to the length

    // The first measure number shifts shown numbers in both directions: index 2 was measure 3 and
    // is now measure 2.
    song.SetFirstMeasureNumber(0);
    conductor->LocationToMeasureBeatTick(L(2, 600), m, b, t, /*endFlag=*/false);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(conductor->MeasureBeatTickToLocation(2, 2, 120), L(2, 600));
}

TEST_F(Clock, FormatLocationFillsOnlyIntegerPlaceholders) {
    Add(4);
    std::string text;
    conductor->FormatLocation(text, L(1, 1000), "%i/%i/%i");
    EXPECT_EQ(text, "2/3/40");
    // The three values fill %d or %i in turn, 1000 being two beats and 40. %% becomes one percent
    // sign, %s is copied unchanged, and a fourth integer placeholder finds no value left and
    // yields nothing.
    conductor->FormatLocation(text, L(1, 1000), "m%d b%d t%d %% %s%i");
    EXPECT_EQ(text, "m2 b3 t40 % %s");
}

// Fields are split at '/', ':' or a backslash, and exactly three are needed. A measure past the
// song's four is accepted: octal 010 is 8, hence index 7.
TEST_F(Clock, ParseLocationAcceptsAndRefuses) {
    Add(4);
    struct Case {
        const char* text;
        bool ok;
        CLocation expected;
    };
    const Case cases[] = {
        {"3/2/120", true, L(2, 600)},
        {"3/4/479", true, L(3, 0)},
        {"1 / 1 / 0", true, L(0, 0)},
        {"3:2\\120", true, L(2, 600)},
        {" 2 :1: 10 ", true, L(1, 10)},
        {"010/1/0", true, L(7, 0)},   // a leading 0 reads octal
        {"0x3/1/0", true, L(2, 0)},   // 0x reads hexadecimal
        {"08/1/0", false, L(0, 0)},   // "0" then junk: measure 0
        {"3x/2/1", true, L(2, 481)},  // characters after the number are ignored
        {"3/2", false, L(0, 0)},
        {"3/2/120/5", false, L(0, 0)},
        {"3/2/120/", false, L(0, 0)},
        {"3/0/0", false, L(0, 0)},
        {"0/1/0", false, L(0, 0)},
        {"3/1/-1", false, L(0, 0)},
        {"x/1/0", false, L(0, 0)},
        {"3//0", false, L(0, 0)},
        {"1234567/1/0", false, L(0, 0)},  // seven characters in a field
        {"123456/1/0", true, L(123455, 0)},
        {"", false, L(0, 0)},
    };
    for (const Case& c : cases) {
        // Filled with a location that no case expects, so a successful parse must have written its
        // result.
        CLocation loc(99, T(99));
        std::string message;
        const int ok = conductor->ParseLocation(c.text, loc, message);
        EXPECT_EQ(ok != 0, c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(loc, c.expected) << "'" << c.text << "'";
            EXPECT_TRUE(message.empty());
        } else {
            // The same full text comes back whatever the reason for refusal; success leaves the
            // message empty.
            EXPECT_EQ(message,
                      "Expecting location in format 'measure/beat/tick'.\n\n"
                      "Colon ':' or backslash (\\) can be used instead of '/'.\n\n"
                      "Spaces are ignored.\n\n"
                      "The measure number and beat must be greater than 0.\n\n"
                      "The beat is based on the meter of the measure.\n\n"
                      "The tick is relative to the beat, starting at tick 0.\n\n"
                      "There are 480 ticks per quarter note.")
                << "'" << c.text << "'";
        }
    }
}

TEST_F(Clock, ParseLocationNeverRaisesWithoutMeasures) {
    CLocation loc;
    std::string message;
    // With no measure to take a meter from, beat 2 is placed by quarter notes at slice 480, and
    // the call returns 1 instead of throwing.
    EXPECT_EQ(conductor->ParseLocation("2/2/0", loc, message), 1);
    EXPECT_EQ(loc, L(1, 480));
}

}  // namespace conductor_clock_test
