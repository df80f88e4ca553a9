// The record queue filled from a MIDI input's callback: what enters, the
// full ring, and the ticks input times become.
#include <gtest/gtest.h>

#include <thread>

#include "PlaybackFixture.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/sequencer/MidiInQueue.h"

using namespace KE;
using namespace KE::test;

namespace {

// An input of the loopback system whose messages go into a queue, timed by a
// manual clock from the moment the input was opened.
class QueueInput : public ::testing::Test {
protected:
    // The start time is read just before the input opens, and the callback hands the queue
    // milliseconds since then. As the clock begins at 5000, a note played before the clock is
    // advanced enters at 0, not 5000.
    QueueInput() {
        ports.AddInput("Keys");
        queue.SetTiming(song.GetConductor(), 1.0, 0);
        start = clock.Now();
        input = ports.OpenInput("Keys", [this](const unsigned char* bytes, std::size_t count) {
            queue.AddInputMessage(bytes, count, std::int32_t(clock.Now() - start));
        });
    }
    void Play(int pitch) { ports.Feed("Keys", {0x90, static_cast<unsigned char>(pitch), 100}); }
    // Empties the queue as a side effect: entries are taken out oldest first until RemoveEntry
    // returns false, so a second call gives just what came in between.
    std::vector<CMidiInQueue::SEntry> Drain() {
        std::vector<CMidiInQueue::SEntry> out;
        CMidiInQueue::SEntry e;
        while (queue.RemoveEntry(e.tick, e.message, e.extra)) out.push_back(e);
        return out;
    }

    CManualClock clock{5000};
    DWORD start = 0;
    CSong song{nullptr, nullptr, nullptr, 0};
    CLoopbackMidiPortSystem ports;
    CMidiInQueue queue;
    // Declared last so that it is destroyed first: its callback uses the queue, the clock and the
    // start time.
    std::unique_ptr<CMidiInPort> input;
};

// The ring holds 200 entries and a full ring refuses the newest, not the oldest: entry 199 still
// has pitch 199 % 128 = 71, and the note for i = 200 is the one lost.
TEST_F(QueueInput, The201stNoteBeforeReadingIsDroppedAndFlagged) {
    for (int i = 0; i < 201; ++i) Play(i % 128);
    EXPECT_EQ(queue.GetCount(), 200);
    EXPECT_TRUE(queue.HasOverflowed());
    const auto entries = Drain();
    ASSERT_EQ(entries.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(entries[size_t(i)].message, DWORD(0x90 | ((i % 128) << 8) | (100 << 16)));
    // Emptied, the ring takes input again and wraps in order.
    for (int i = 0; i < 150; ++i) Play(i % 100);
    const auto again = Drain();
    ASSERT_EQ(again.size(), 150u);
    // The last of the 150 notes has i = 149, so its pitch is 149 % 100 = 49, in the second byte of
    // the message.
    EXPECT_EQ(again.back().message & 0xff00, DWORD(49 << 8));
}

TEST_F(QueueInput, ClockActiveSensingAndSysExNeverEnter) {
    ports.Feed("Keys", {0xf8});
    ports.Feed("Keys", {0xfe});
    Play(60);
    ports.Feed("Keys", {0xf8});
    ports.Feed("Keys", {0xf0, 0x7e, 0x7f, 0xf7});
    ports.Feed("Keys", {0x80, 60, 0});
    const auto entries = Drain();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message & 0xff, 0x90u);
    EXPECT_EQ(entries[1].message & 0xff, 0x80u);
    // Refusing a message of the wrong kind is not an overflow; the flag is for a message that
    // would have entered had there been room.
    EXPECT_FALSE(queue.HasOverflowed());
    // Only short-message data enters; a real-time byte is refused even when the ring is full.
    EXPECT_FALSE(queue.AddShortMessage(0, 0x90, 0));
    // Exactly 200 notes fill the ring without overflowing it, so a flag set afterwards could come
    // only from the refused 0xfe.
    for (int i = 0; i < 200; ++i) Play(60);
    EXPECT_FALSE(queue.AddShortMessage(CMidiInQueue::kShortData, 0xfe, 0));
    EXPECT_FALSE(queue.HasOverflowed());
}

TEST_F(QueueInput, InputTimesBecomeTicksFromTheRunStart) {
    // The default tempo: 120 quarters a minute, 480 ticks each.
    queue.SetStartMs(1000);
    Play(60);
    clock.Advance(250);
    Play(62);
    clock.Advance(250);
    Play(64);
    const auto entries = Drain();
    ASSERT_EQ(entries.size(), 3u);
    // At 960 ticks a second the start of 1000 ms is tick 960, and each 250 ms on the clock adds
    // 240.
    EXPECT_EQ(entries[0].tick, 960);
    EXPECT_EQ(entries[1].tick, 1200);
    EXPECT_EQ(entries[2].tick, 1440);
}

// One writer and one reader push 20000 messages through a ring of 200, so it wraps many times and
// either side may find it full or empty. Both yield and try again then.
TEST(MidiInQueueThreads, WhatOneThreadWritesTheOtherReadsInOrder) {
    CSong song{nullptr, nullptr, nullptr, 0};
    CMidiInQueue queue(song.GetConductor());
    constexpr int kMessages = 20000;
    std::thread writer([&queue] {
        // The counter moves on only after a successful add, so a message refused by a full ring is
        // offered again and none is skipped.
        for (int i = 0; i < kMessages;) {
            // The counter is spread over the two 7-bit data bytes: i = 200 gives 72 and 1. The
            // pattern repeats after 16384 messages, far more than the ring can hold at once.
            const DWORD message = 0x90 | DWORD(i % 128) << 8 | DWORD(i / 128 % 128) << 16;
            if (queue.AddShortMessage(CMidiInQueue::kShortData, message, i / 10))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int read = 0;
    bool inOrder = true;
    std::int32_t lastTick = 0;
    while (read < kMessages) {
        std::int32_t tick = 0;
        DWORD message = 0, extra = 0;
        if (!queue.RemoveEntry(tick, message, extra)) {
            std::this_thread::yield();
            continue;
        }
        const DWORD expected = 0x90 | DWORD(read % 128) << 8 | DWORD(read / 128 % 128) << 16;
        // Ten messages in a row share a millisecond, so ticks may be equal but must not go back.
        // The result is gathered in a flag because the loop has to read on after a mismatch: with
        // no reader the writer would wait on a full ring and the join would hang.
        inOrder = inOrder && message == expected && tick >= lastTick;
        lastTick = tick;
        ++read;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.GetCount(), 0);
}

// The status goes into the low byte and the data bytes above it, so 0x91, 60, 90 becomes 0x5a3c91.
// Zero means nothing to pack, which cannot be mistaken for a message because a status byte has its
// top bit set.
TEST(MidiInQueuePack, ShortMessagesOnly) {
    const unsigned char note[] = {0x91, 60, 90};
    const unsigned char program[] = {0xc0, 5};
    const unsigned char sysex[] = {0xf0, 0x7e, 0xf7};
    const unsigned char running[] = {60, 90};
    EXPECT_EQ(CMidiInQueue::PackShortMessage(note, 3), DWORD(0x91 | 60 << 8 | 90 << 16));
    EXPECT_EQ(CMidiInQueue::PackShortMessage(program, 2), DWORD(0xc0 | 5 << 8));
    EXPECT_EQ(CMidiInQueue::PackShortMessage(sysex, 3), 0u);
    EXPECT_EQ(CMidiInQueue::PackShortMessage(running, 2), 0u);
    EXPECT_EQ(CMidiInQueue::PackShortMessage(nullptr, 0), 0u);
}

class RecordingRun : public PlaybackFixture {};

TEST_F(RecordingRun, AnAttachedQueueCountsFromTheRunStart) {
    Measures(4);
    Note(AddTrack(), 60, 0, 480);
    CPlaybackContext::SPrepare prepare;
    prepare.record = true;
    prepare.start = 1920;
    prepare.beatOrigin = 1920;
    CPlaybackContext& run = Prepare(prepare);
    CMidiInQueue queue(conductor);
    run.AttachMidiInQueue(&queue);
    EXPECT_EQ(run.GetMidiInQueue(), &queue);
    EXPECT_EQ(queue.GetStartMs(), run.GetStartTimeMs());
    // Tick 1920 is four quarters of 500 ms at the default tempo. The message 500 ms into the run
    // therefore lands on 1920 + 480 = 2400.
    EXPECT_EQ(queue.GetStartMs(), 2000);
    ASSERT_TRUE(queue.AddShortMessage(CMidiInQueue::kShortData, 0x403c90, 500));
    std::int32_t tick = 0;
    DWORD message = 0, extra = 0;
    ASSERT_TRUE(queue.RemoveEntry(tick, message, extra));
    EXPECT_EQ(tick, 2400);
    // The queue is a local of this test while the run belongs to the fixture, so the run has to
    // drop its pointer before the queue goes.
    run.Reset();
    EXPECT_EQ(run.GetMidiInQueue(), nullptr);
}

}  // namespace
