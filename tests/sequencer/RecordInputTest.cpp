// The input of a recording run: what is echoed, mapped and recorded, and
// when, with a manual clock and a loopback input.
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/sequencer/RecordInput.h"

using namespace KE;
using namespace KE::test;

namespace {

// Puts a loopback input in front of the playback fixture. The echo and notify procedures write
// into echoed and posted, so a test can compare three results of one key: bytes echoed, messages
// posted and entries queued. The procedures hold a pointer to this fixture, so an input must not
// outlive it.
class RecordInputRun : public PlaybackFixture {
protected:
    RecordInputRun() {
        Measures(8);
        Note(AddTrack(), 60, 0, 480);
        keys.AddInput("Keys");
    }
    std::unique_ptr<CRecordInput> MakeInput() {
        CRecordInput::SProcedures procedures;
        procedures.echo = [this](const unsigned char* bytes, std::size_t count) {
            echoed.emplace_back(bytes, bytes + count);
        };
        // Of all notes only 37 changes, so a 37 in the echo beside a 36 in the queue shows on
        // which side the mapping is applied.
        procedures.mapNote = [](int note) { return note == 37 ? 36 : note; };
        procedures.notify = [this](UINT message) { posted.push_back(message); };
        auto input = std::make_unique<CRecordInput>(conductor, procedures, clock);
        input->OpenPort(keys, "Keys");
        return input;
    }
    // Takes the entries out as it reads them, so a second call on the same queue finds nothing.
    std::vector<CMidiInQueue::SEntry> Drain(CMidiInQueue& queue) {
        std::vector<CMidiInQueue::SEntry> out;
        CMidiInQueue::SEntry e;
        while (queue.RemoveEntry(e.tick, e.message, e.extra)) out.push_back(e);
        return out;
    }

    CLoopbackMidiPortSystem keys;
    std::vector<std::vector<unsigned char>> echoed;
    std::vector<UINT> posted;
};

TEST_F(RecordInputRun, RecordsFromTheRunStartUntilItStops) {
    auto input = MakeInput();
    CPlaybackContext::SPrepare prepare;
    prepare.record = true;
    prepare.openEnd = true;
    prepare.start = 1920;
    prepare.beatOrigin = 1920;
    CPlaybackContext& run = Prepare(prepare);
    input->OnRunPrepared(run, true);
    EXPECT_EQ(run.GetMidiInQueue(), &input->GetQueue());

    keys.Feed("Keys", {0x90, 50, 100});  // before the run starts: echoed only
    FeedAll();
    Start();
    // Input times now count from startTime: 500 ms and 750 ms later are 480 and 720 ticks past the
    // start at 1920, hence 2400 and 2640.
    input->OnRunStarted(startTime);
    clock.Advance(500);
    keys.Feed("Keys", {0x90, 37, 100});
    keys.Feed("Keys", {0xfe});
    clock.Advance(250);
    keys.Feed("Keys", {0x80, 37, 0});
    input->OnRunStopped();
    keys.Feed("Keys", {0x90, 52, 100});

    // All five messages fed are echoed, including the active sensing byte 0xfe and the keys before
    // the start and after the stop. The two for key 37 alone are posted and queued.
    EXPECT_EQ(echoed.size(), 5u);
    EXPECT_EQ(echoed[1][1], 37);  // echoed as played
    EXPECT_EQ(posted, (std::vector<UINT>{kMsgMidiInput, kMsgMidiInput}));
    const auto entries = Drain(input->GetQueue());
    ASSERT_EQ(entries.size(), 2u);
    // The run starts at measure 2 (2000 ms): played 500 ms later is a beat on.
    EXPECT_EQ(entries[0].tick, 2400);
    EXPECT_EQ(entries[0].message, DWORD(0x90 | 36 << 8 | 100 << 16));
    EXPECT_EQ(entries[1].tick, 2640);
    EXPECT_EQ(entries[1].message, DWORD(0x80 | 36 << 8));
}

TEST_F(RecordInputRun, APlaybackRunRecordsNothing) {
    auto input = MakeInput();
    CPlaybackContext& run = Prepare();
    // With false the run gets no input queue, so the key fed below is echoed but neither queued
    // nor posted.
    input->OnRunPrepared(run, false);
    EXPECT_EQ(run.GetMidiInQueue(), nullptr);
    FeedAll();
    Start();
    input->OnRunStarted(startTime);
    keys.Feed("Keys", {0x90, 60, 100});
    EXPECT_FALSE(input->IsRecording());
    EXPECT_EQ(input->GetQueue().GetCount(), 0);
    EXPECT_EQ(echoed.size(), 1u);
    EXPECT_TRUE(posted.empty());
}

}  // namespace
