// Tempo look-ups and tempo edits of the conductor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ConductorFixture.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/events/TempoContext.h"

using namespace KE;
using namespace KE::test;

namespace conductor_tempo_test {

// Pins down what the conductor answers about tempo and what its tempo edits leave in the event
// stream. Tempo events are planted straight into the stream, a conductor method then reads or
// edits it, and the stream is read back as tick and tempo pairs, so a comparison covers order,
// position and value together. The song has four 4/4 measures of 1920 ticks, and a tempo is the
// microseconds per 480 ticks: at 500000 a measure lasts 2000 ms. Where no tempo event applies,
// 500000 is expected.
class Tempo : public ConductorFixture {
protected:
    void SetUp() override { Add(4); }  // song end 7680
    // The pointer from new is dropped because the constructor itself puts the event into the
    // stream it is given; Events() finds it there again.
    void Put(LONG tick, std::int32_t tempo) {
        new CEventTempo(nullptr, conductor->GetEventStream(), tick, tempo, true);
    }
    // Walks the stream from its head, so the pairs come in stream order. The IsTempo() test has to
    // come before the static_cast, since the stream also holds other kinds of events.
    std::vector<std::pair<LONG, std::int32_t>> Events() {
        std::vector<std::pair<LONG, std::int32_t>> out;
        for (CMidiEvent* e = conductor->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (e->IsTempo()) out.emplace_back(e->GetTick(), static_cast<CEventTempo*>(e)->GetTempo());
        return out;
    }
    using Map = std::vector<std::pair<LONG, std::int32_t>>;
};

TEST_F(Tempo, DefaultOverTheWholeSong) {
    // Both start at -1 so that the 0 below proves the call wrote the value.
    LONG start = -1, end = -1;
    EXPECT_EQ(conductor->GetTempoAtTick(1000, /*includeNext=*/false, &start, &end), 500000);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7680);
}

TEST_F(Tempo, SpansBetweenTempoEvents) {
    Put(0, 600000);
    Put(1920, 400000);
    Put(3840, 300000);
    LONG start = 0, end = 0;
    // A span includes its start tick and excludes its end: 1919 still belongs to the event at 0,
    // while 1920 already belongs to the next.
    EXPECT_EQ(conductor->GetTempoAtTick(1919, /*includeNext=*/false, &start, &end), 600000);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(LONG(0), LONG(1920)));
    EXPECT_EQ(conductor->GetTempoAtTick(1920, /*includeNext=*/false, &start, &end), 400000);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(LONG(1920), LONG(3840)));
    EXPECT_EQ(conductor->GetTempoAtTick(5000, /*includeNext=*/false, &start, &end), 300000);
    // No event follows the one at 3840, so its span runs to the song end, 7680.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(LONG(3840), LONG(7680)));
    // With include-next the first later event is taken as well.
    EXPECT_EQ(conductor->GetTempoAtTick(1000, /*includeNext=*/true, &start, &end), 400000);
    // The span returned is that of the event taken, so the tick asked for, 1000, lies outside it.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(LONG(1920), LONG(3840)));
}

TEST_F(Tempo, AverageWeighsSegmentsByTicks) {
    Put(0, 600000);
    Put(960, 300000);
    int changes = -1;
    // Each tempo counts by the ticks it holds: 960 at 600000 and 960 at 300000 give 450000. The
    // event on the range's first tick is not a change, so the count is 1, not 2.
    EXPECT_DOUBLE_EQ(conductor->GetAverageTempo(L(0, 0), L(1, 0), &changes), (960.0 * 600000 + 960.0 * 300000) / 1920);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(conductor->GetAverageTempo(L(0, 960), L(2, 0), &changes), 300000);
    EXPECT_EQ(changes, 0);
    // The start lies after the end here, so there are no ticks to weigh; the tempo in force,
    // 300000, is expected with no changes.
    EXPECT_DOUBLE_EQ(conductor->GetAverageTempo(L(2, 0), L(1, 0), &changes), 300000);
    EXPECT_EQ(changes, 0);
}

TEST_F(Tempo, SetInRangeRestoresTheTempoAfterTheRange) {
    Put(0, 600000);
    // The edit adds an event at the range end with the tempo that held before, 600000. Without it
    // 400000 would run on to the song end.
    conductor->SetTempoInRange(400000, 1920, 3840, 0);
    EXPECT_EQ(Events(), (Map{{0, 600000}, {1920, 400000}, {3840, 600000}}));
}

TEST_F(Tempo, SetInRangeRestoresTheDefaultWhenNoTempoPrecedes) {
    conductor->SetTempoInRange(400000, 1920, 3840, 0);
    EXPECT_EQ(Events(), (Map{{1920, 400000}, {3840, 500000}}));
    // Null is allowed for both span results when the caller wants just the tempo.
    EXPECT_EQ(conductor->GetTempoAtTick(5000, /*includeNext=*/false, nullptr, nullptr), 500000);
}

TEST_F(Tempo, TimeBeforeTheFirstTempoEventRunsAtTheDefault) {
    conductor->SetTempoInRange(250000, 1920, 3840, 0);
    EXPECT_EQ(GetTimeMsAt(conductor, L(0, 0)), 0);
    // 1920 ticks at the default 500000 are 4 x 500 ms = 2000 ms. The next measure runs at 250000
    // and adds 1000 ms, and the one after it is back at the default and adds 2000 ms, which gives
    // 3000 and 5000 below.
    EXPECT_EQ(GetTimeMsAt(conductor, L(1, 0)), 2000);
    EXPECT_EQ(GetTimeMsAt(conductor, L(2, 0)), 3000);
    EXPECT_EQ(GetTimeMsAt(conductor, L(3, 0)), 5000);
    EXPECT_EQ(GetLocationAtMs(conductor, 3000), L(2, 0));
    // 5000 - 4000 = 1000 ms from the start, which at the default tempo is 960 ticks into measure
    // 0.
    EXPECT_EQ(OffsetLocationByMs(conductor, L(3, 0), -4000), L(0, 960));
}

TEST_F(Tempo, SetInRangeReplacesTheEventsInside) {
    Put(0, 600000);
    Put(2000, 550000);
    Put(3840, 450000);
    Put(5000, 350000);
    // The event at 2000 lies inside the range and goes. The one at 3840 sits on the range end and
    // stays, so no restoring event is added there.
    conductor->SetTempoInRange(400000, 1920, 3840, 0);
    EXPECT_EQ(Events(), (Map{{0, 600000}, {1920, 400000}, {3840, 450000}, {5000, 350000}}));
}

TEST_F(Tempo, SetOverTheWholeSongLeavesOneEvent) {
    Put(0, 600000);
    Put(2000, 550000);
    // The range ends with the song, so there is nothing after it to restore, and the event at tick
    // 0 is replaced rather than doubled.
    conductor->SetTempoInRange(400000, 0, conductor->GetSongEndTick(), 0);
    EXPECT_EQ(Events(), (Map{{0, 400000}}));
}

TEST_F(Tempo, SetInRangeIsOneUndoStep) {
    Put(0, 600000);
    // The event at tick 0 is put in before the transaction opens, so Undo() leaves it in place and
    // takes back just the two events of the edit.
    song.BeginTransaction("Tempo", 0);
    conductor->SetTempoInRange(400000, 1920, 3840, 0);
    song.EndTransaction(0, /*setModified=*/false);
    ASSERT_EQ(Events().size(), 3u);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(Events(), (Map{{0, 600000}}));
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(Events(), (Map{{0, 600000}, {1920, 400000}, {3840, 600000}}));
}

TEST_F(Tempo, EnsureInitialTempo) {
    conductor->EnsureInitialTempo(nullptr);
    EXPECT_EQ(Events(), (Map{{0, 500000}}));

    conductor->ClearTempoAndMeterEvents(nullptr, /*tempo=*/true, /*other=*/false, /*measures=*/false);
    Put(960, 450000);
    // The first event comes late, at 960, so the initial event copies its tempo, 450000, and not
    // the default. A second call finds an event at tick 0 and adds nothing.
    conductor->EnsureInitialTempo(nullptr);
    EXPECT_EQ(Events(), (Map{{0, 450000}, {960, 450000}}));
    conductor->EnsureInitialTempo(nullptr);
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(Tempo, ClearTempoAndMeterEvents) {
    Put(0, 600000);
    const BYTE text[] = {'h', 'i'};
    new CEventPassThrough(nullptr, conductor->GetEventStream(), 10, 1, 2, text, true);
    // The three flags choose independently what goes: here the tempo goes, while the text event
    // and the four measures stay.
    conductor->ClearTempoAndMeterEvents(nullptr, /*tempo=*/true, /*other=*/false, /*measures=*/false);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(conductor->GetEventStream()->CountEvents(), 1);
    EXPECT_EQ(conductor->GetMeasureCount(), 4);

    Put(0, 600000);
    conductor->ClearTempoAndMeterEvents(nullptr, /*tempo=*/false, /*other=*/true, /*measures=*/true);
    EXPECT_EQ(Events(), (Map{{0, 600000}}));
    EXPECT_EQ(conductor->GetEventStream()->CountEvents(), 1);
    EXPECT_EQ(conductor->GetMeasureCount(), 0);
    // Clearing the measures empties the array but keeps the array object itself.
    EXPECT_NE(conductor->GetConductorMeasures(), nullptr);
}

}  // namespace conductor_tempo_test
