// The tempo map: ticks to time and back, scaling, jumps of the repeat
// structure, and the conductor's tempo scaling over a range.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "MidiTestSupport.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace {
struct TempoMap {
    CEventStream stream{nullptr, nullptr};
    void Add(std::int32_t tick, std::int32_t tempo) { new CEventTempo(nullptr, &stream, tick, tempo, true); }
};
}  // namespace

TEST(TempoContext, WithoutTempoEventsAQuarterLastsHalfASecond) {
    TempoMap map;
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToMs(480), 500);
    EXPECT_EQ(context.MsToTicks(500, true, false), 480);
}

TEST(TempoContext, TempoChangeAddsItsSpan) {
    TempoMap map;
    map.Add(0, 500000);
    map.Add(960, 600000);
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToMs(1440), 1600);
    EXPECT_EQ(context.TicksToMs(480), 500);  // going back resets to the start
    EXPECT_EQ(context.MsToTicks(1600, true, false), 1440);
}

TEST(TempoContext, TimeCountsFromTickZeroWhereverTheFirstTempoEventLies) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> tempi;   // tick, microseconds per quarter
        std::vector<std::pair<std::int32_t, std::int32_t>> points;  // tick, milliseconds
    };
    const std::vector<Case> cases = {
        {"no tempo event", {}, {{0, 0}, {480, 500}, {1440, 1500}}},
        {"first at 0", {{0, 500000}, {960, 600000}}, {{0, 0}, {480, 500}, {960, 1000}, {1440, 1600}}},
        {"first at 960", {{960, 600000}}, {{0, 0}, {480, 500}, {960, 1000}, {1440, 1600}, {2400, 2800}}},
        {"first at 960, then another",
         {{960, 250000}, {1920, 1000000}},
         {{480, 500}, {1440, 1250}, {1920, 1500}, {2400, 2500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoMap map;
        for (auto [tick, tempo] : c.tempi) map.Add(tick, tempo);
        // One context forwards and then backwards (which resets it), both ways of converting.
        CTempoContext context(&map.stream, 1.0);
        for (auto [tick, ms] : c.points) EXPECT_EQ(context.TicksToMs(tick), ms) << tick;
        for (auto it = c.points.rbegin(); it != c.points.rend(); ++it) {
            EXPECT_EQ(context.TicksToMs(it->first), it->second) << it->first;
            EXPECT_EQ(context.MsToTicks(it->second, true, false), it->first) << it->second;
        }
        for (auto [tick, ms] : c.points) {
            CTempoContext fresh(&map.stream, 1.0);
            EXPECT_EQ(fresh.MsToTicks(ms, false, false), tick) << ms;
        }
    }
}

TEST(TempoContext, TempoAppendedWhileBuildingCountsFromTickZero) {
    // Import and recording convert times before the first tempo event arrives.
    TempoMap map;
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToMs(480), 500);
    map.Add(960, 600000);
    context.AppendTempo(static_cast<CEventTempo*>(map.stream.GetTail()));
    EXPECT_EQ(context.TicksToMs(1440), 1600);
}

TEST(TempoContext, ScaleStretchesTheDefaultTempoLikeAnyOther) {
    TempoMap none;
    EXPECT_EQ(CTempoContext(&none.stream, 2.0).TicksToMs(480), 1000);
    TempoMap late;
    late.Add(960, 600000);
    CTempoContext context(&late.stream, 2.0);
    EXPECT_EQ(context.TicksToMs(960), 2000);
    EXPECT_EQ(context.TicksToMs(1440), 3200);
    // A scale changed at the start keeps holding after a reset.
    TempoMap again;
    again.Add(960, 600000);
    CTempoContext changed(&again.stream, 1.0);
    changed.ChangeScale(2.0, 0);
    EXPECT_EQ(changed.TicksToMs(1440), 3200);
    EXPECT_EQ(changed.TicksToMs(480), 1000);
}

TEST(TempoContext, JumpBackBeforeTheFirstTempoEventPlaysTheDefaultTempo) {
    TempoMap map;
    map.Add(960, 250000);
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToMs(1920), 1500);
    context.Jump({1920, 0, 1920});
    EXPECT_EQ(context.TicksToMs(2400), 2000);  // song tick 480: the default tempo again
    EXPECT_EQ(context.TicksToMs(3360), 2750);  // song tick 1440: past the tempo event
}

TEST(TempoContext, MsToTicksInvertsTicksToMsUpToTruncation) {
    TempoMap map;
    map.Add(0, 517123);
    map.Add(700, 333333);
    map.Add(5000, 901234);
    for (std::int32_t tick : {0, 1, 479, 700, 701, 4999, 5000, 123457}) {
        CTempoContext context(&map.stream, 1.0);
        std::int32_t ms = context.TicksToMs(tick);
        CTempoContext back(&map.stream, 1.0);
        std::int32_t result = back.MsToTicks(ms, true, false);
        EXPECT_LE(result, tick) << tick;
        EXPECT_GE(result, tick - 2) << tick;
    }
}

TEST(TempoContext, LongSongsNeedSixtyFourBitProducts) {
    // 500000 µs × 2,000,000 ticks overflows 32 bits many times over.
    TempoMap map;
    map.Add(0, 500000);
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToTime(2000000), 208333333);
    EXPECT_EQ(context.TimeToTicks(208333333, true, false), 1999999);
}

TEST(TempoContext, HoursAfterATempoChangeKeepSixtyFourBits) {
    // 2000 quarters of the slowest tempo a file can give last over nine hours:
    // 3.4e9 units of 10 µs, past what 32 bits hold.
    TempoMap map;
    map.Add(0, 500000);
    map.Add(960, 16777215);
    CTempoContext context(&map.stream, 1.0);
    EXPECT_EQ(context.TicksToTime(960960), 3355543000);
    EXPECT_EQ(context.TicksToMs(960960), 33555430);
    EXPECT_EQ(context.MsToTicks(33555430, true, false), 960960);
    // The last tick: the time is exact, its milliseconds no longer fit 32 bits.
    EXPECT_EQ(context.TicksToTime(INT32_MAX), 7505995672620);
    try {
        context.TicksToMs(INT32_MAX);
        ADD_FAILURE() << "no error";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kTimeOutOfRangeError);
    }
    // Ticks past 32 bits (the fastest tempo, the longest time) are clamped.
    TempoMap fast;
    fast.Add(0, 1);
    EXPECT_EQ(CTempoContext(&fast.stream, 1.0).MsToTicks(INT32_MAX, false, false), INT32_MAX);
    EXPECT_EQ(CTempoContext(&fast.stream, 1.0).MsToTicks(INT32_MIN, false, false), INT32_MIN);
}

TEST(TempoContext, ChangeScaleKeepsThePastAndStretchesTheFuture) {
    TempoMap map;
    map.Add(0, 500000);
    map.Add(1920, 400000);
    CTempoContext context(&map.stream, 1.0);
    const std::int32_t before = context.TicksToMs(960);
    context.ChangeScale(2.0, 960);
    EXPECT_EQ(context.TicksToMs(960), before);
    EXPECT_EQ(context.TicksToMs(1440) - before, 1000);                  // 480 ticks at 1,000,000 µs
    EXPECT_EQ(context.TicksToMs(2400) - context.TicksToMs(1920), 800);  // the later tempo is scaled too
}

TEST(TempoContext, JumpKeepsTimeContinuous) {
    TempoMap map;
    map.Add(0, 500000);
    map.Add(960, 250000);
    CTempoContext context(&map.stream, 1.0);
    // Played up to 1920 (a repeat end), then back to the song's start.
    const std::int32_t atJump = context.TicksToTime(1920);
    context.Jump({1920, 0, 1920});
    EXPECT_EQ(context.TicksToTime(1920), atJump);
    // The stretch from song tick 0 plays at the first tempo again: 480 ticks = 500 ms.
    EXPECT_EQ(context.TicksToMs(2400) - atJump / 100, 500);
    EXPECT_EQ(context.MsToTicks(atJump / 100 + 500, false, true), 2400);
}

TEST(TempoContext, ScaleTempoInRangeWithOneEvent) {
    CUndoManager undo;
    TempoMap map;
    map.Add(0, 500000);
    undo.BeginTransaction("Scale");
    ScaleTempoInRange(&undo, &map.stream, 2.0f, 960, 1920);
    undo.EndTransaction();
    EXPECT_EQ(Describe(map.stream), "0:tempo500000 960:tempo250000 1920:tempo500000");
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(Describe(map.stream), "0:tempo500000");
}

TEST(TempoContext, ScaleTempoInRangeCases) {
    {
        TempoMap map;
        ScaleTempoInRange(nullptr, &map.stream, 2.0f, 0, 960);
        EXPECT_EQ(Describe(map.stream), "0:tempo250000");
    }
    {
        // Events inside the range are scaled; the one after it restores nothing new.
        TempoMap map;
        map.Add(0, 500000);
        map.Add(960, 400000);
        map.Add(3000, 300000);
        ScaleTempoInRange(nullptr, &map.stream, 2.0f, 0, 1920);
        EXPECT_EQ(Describe(map.stream), "0:tempo250000 960:tempo200000 1920:tempo400000 3000:tempo300000");
    }
    {
        // No event after the range: the tempo after it is still restored.
        TempoMap map;
        map.Add(0, 500000);
        map.Add(960, 400000);
        ScaleTempoInRange(nullptr, &map.stream, 0.5f, 480, 1920);
        EXPECT_EQ(Describe(map.stream), "0:tempo500000 480:tempo1000000 960:tempo800000 1920:tempo400000");
    }
    {
        TempoMap map;
        map.Add(0, 500000);
        ScaleTempoInRange(nullptr, &map.stream, 1.0f, 0, 960);
        EXPECT_EQ(Describe(map.stream), "0:tempo500000");
    }
}

TEST(TempoContext, ConductorLocationsAndMilliseconds) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CConductor* conductor = song.GetConductor();
    conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 4, FinalBarline::MovesToEnd);
    new CEventTempo(nullptr, conductor->GetEventStream(), 0, 500000, true);
    CLocation second(1, CSlice(0, kSliceDenominator));
    EXPECT_EQ(GetTimeMsAt(conductor, second), 2000);
    EXPECT_EQ(GetLocationAtMs(conductor, 2000), second);
    EXPECT_EQ(GetLocationAtMs(conductor, -50), CLocation(0, CSlice(0, kSliceDenominator)));
    EXPECT_EQ(OffsetLocationByMs(conductor, second, -1000), CLocation(0, CSlice(960, kSliceDenominator)));
    EXPECT_TRUE(OffsetLocationByMs(conductor, second, -3000).m_slice.IsBeforeStart());
}
