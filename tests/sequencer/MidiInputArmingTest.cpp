// MIDI input armed by the record/play engine: listening without a run, a
// record queue armed for a recording run, kept or dropped, and the set-up of
// the track a take is recorded into. A manual clock and a loopback input.
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"
#include "scrivel/sequencer/RecordingEngine.h"
#include "scrivel/sequencer/RecordingLink.h"

using namespace KE;
using namespace KE::test;

namespace {

// Joins a record input on a loopback port to an engine whose timer is worked by hand. What the
// input echoes and what it posts land in two separate lists, so a test can tell a message that was
// merely passed through from one that was also announced.
class MidiInputArming : public PlaybackFixture {
protected:
    MidiInputArming() {
        Measures(8);
        track = AddTrack("Synth", 5);
        Note(track, 60, 0, 480);
        keys.AddInput("Keys");
        CRecordInput::SProcedures procedures;
        procedures.echo = [this](const unsigned char* bytes, std::size_t count) {
            echoed.emplace_back(bytes, bytes + count);
        };
        procedures.notify = [this](UINT message) { posted.push_back(message); };
        input = std::make_unique<CRecordInput>(conductor, procedures, clock);
        input->OpenPort(keys, "Keys");
        // Without a timer thread nothing moves until a test calls Pump or TimerTick, which keeps
        // the manual clock and the run in step.
        engine.SetTimerThread(false);
        engine.SetRecordInput(input.get());
    }
    // Input is stopped while the engine still knows the record input; only then is the pointer
    // taken away.
    ~MidiInputArming() override {
        engine.StopMidiInput();
        engine.SetRecordInput(nullptr);
    }
    CRecPlayEngine::SStart Run() {
        CRecPlayEngine::SStart start;
        start.tracks = song.GetTrackList();
        start.config = config;
        start.record = true;
        // Nobody receives the notices here, so the procedure itself calls the release function
        // that comes with an lParam.
        start.procedures.notify = [](UINT, WPARAM, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
            if (drop) drop(lParam);
        };
        return start;
    }
    // Starts a recording run and moves it to its first beat.
    void StartRecording() {
        ASSERT_TRUE(engine.Start(Run()));
        // Pump is called until it has no more to do; the timer is expected to run only after that.
        while (engine.Pump()) {
        }
        ASSERT_TRUE(engine.IsTimerRunning());
        // The half second passed here is what puts the first note fed afterwards on tick 480.
        clock.Advance(500);
        engine.TimerTick();
    }
    // Takes the first connection without a check, so the configuration must have at least one.
    CMidiDeviceConnection* Connection() const { return *config->GetConnections()->begin(); }

    CLoopbackMidiPortSystem keys;
    std::vector<std::vector<unsigned char>> echoed;
    std::vector<UINT> posted;
    // Declared after the port system and the two lists, so it is destroyed before them; its
    // procedures write into those lists.
    std::unique_ptr<CRecordInput> input;
    CRecPlayEngine engine{nullptr, clock};
    CTrack* track = nullptr;
};

TEST_F(MidiInputArming, ListeningWithoutARunTellsTheWindowButQueuesNothing) {
    keys.Feed("Keys", {0x90, 60, 100});  // not armed: echoed only
    EXPECT_TRUE(posted.empty());

    engine.StartMidiInput(config);
    EXPECT_TRUE(engine.IsInputArmed());
    EXPECT_EQ(engine.GetRecordQueue(), nullptr);
    keys.Feed("Keys", {0x90, 62, 100});
    EXPECT_EQ(echoed.size(), 2u);
    // Two notes were echoed but just the one played while listening was posted, so echoing does
    // not depend on arming and posting does.
    EXPECT_EQ(posted, std::vector<UINT>{kMsgMidiInput});
    EXPECT_EQ(input->GetQueue().GetCount(), 0);

    engine.StopMidiInput();
    EXPECT_FALSE(engine.IsInputArmed());
    // After the stop the input port is still open: the echo count rises to 3 while the posted
    // count stays at 1.
    keys.Feed("Keys", {0x80, 62, 0});
    EXPECT_EQ(echoed.size(), 3u);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(MidiInputArming, ARecordingRunQueuesIntoTheArmedQueueUntilItIsDeleted) {
    engine.StartMidiInput(config);
    // Arming needs the configuration given to StartMidiInput, so that call comes first. The engine
    // then holds the queue and the input is switched over to it.
    engine.ArmRecordQueue(conductor, false);
    CMidiInQueue* queue = engine.GetRecordQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(engine.IsQueueArmed());
    EXPECT_EQ(&input->GetQueue(), queue);

    keys.Feed("Keys", {0x90, 50, 100});  // armed, but no run records yet
    EXPECT_EQ(queue->GetCount(), 0);
    StartRecording();
    // Starting the run is what attaches the armed queue to the playback context; the note fed
    // before it was not recorded.
    EXPECT_EQ(engine.GetContext()->GetMidiInQueue(), queue);
    keys.Feed("Keys", {0x90, 64, 100});
    ASSERT_EQ(queue->GetCount(), 1);
    std::int32_t tick = 0;
    DWORD message = 0, extra = 0;
    ASSERT_TRUE(queue->RemoveEntry(tick, message, extra));
    EXPECT_EQ(message, DWORD(0x90 | 64 << 8 | 100 << 16));
    EXPECT_EQ(tick, 480);  // half a second at 120 bpm

    // Deleted while the run still goes: the run and the input let go of it.
    engine.StopMidiInput();
    // From here on the local queue pointer may dangle, so the checks ask the engine, the run and
    // the input instead of using it.
    EXPECT_EQ(engine.GetRecordQueue(), nullptr);
    EXPECT_EQ(engine.GetContext()->GetMidiInQueue(), nullptr);
    EXPECT_FALSE(engine.IsQueueArmed());
    keys.Feed("Keys", {0x80, 64, 0});
    // The input can still be asked for a queue after the armed one is gone, and the note-off has
    // not entered it.
    EXPECT_EQ(input->GetQueue().GetCount(), 0);
    engine.Stop();
}

TEST_F(MidiInputArming, KeepQueueKeepsWhatTheQueueHolds) {
    CRecPlayEngine idle(nullptr, clock);
    idle.ArmRecordQueue(conductor, false);  // no configuration: nothing
    EXPECT_EQ(idle.GetRecordQueue(), nullptr);

    engine.StartMidiInput(config);
    engine.ArmRecordQueue(conductor, false);
    CMidiInQueue* queue = engine.GetRecordQueue();
    ASSERT_NE(queue, nullptr);
    // Puts one entry straight into the queue, with no run needed, so that keeping and starting
    // afresh can be told apart by the count.
    ASSERT_TRUE(queue->AddLongMessage(0x403c90, 0, 0));

    // With true the same queue object stays armed, contents included; with false, as further down,
    // the count is back to 0.
    engine.ArmRecordQueue(conductor, true);
    EXPECT_EQ(engine.GetRecordQueue(), queue);
    EXPECT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(&input->GetQueue(), queue);

    engine.ArmRecordQueue(conductor, false);  // a new take starts empty
    // The queue is fetched from the engine again because the pointer from before the new arming
    // may no longer be valid.
    ASSERT_NE(engine.GetRecordQueue(), nullptr);
    EXPECT_EQ(engine.GetRecordQueue()->GetCount(), 0);
    EXPECT_EQ(&input->GetQueue(), engine.GetRecordQueue());
}

TEST_F(MidiInputArming, PreparingTheRecordTrackSetsUpItsSoundOnTheChannel) {
    track->SetInstrumentSound(nullptr, 5, 19, false);
    // Activity is counted up first; otherwise the zeros after the call would not show that
    // preparing the track resets it.
    Connection()->CountActivity(true, true, 3);
    Connection()->CountActivity(false, true, 3);
    ASSERT_GT(Connection()->GetChannelActivity(3), 0);

    // An arbitrary non-null handle that this test does nothing with but compare.
    const auto window = reinterpret_cast<HWND>(std::uintptr_t(0x1234));
    engine.PrepareRecordTrack(track, window, conductor, config, 3);

    EXPECT_EQ(Connection()->GetChannelActivity(3), 0);
    EXPECT_EQ(Connection()->GetInputActivity(), 0);
    EXPECT_EQ(engine.GetNotifyWindow(), window);
    EXPECT_TRUE(engine.IsQueueArmed());
    EXPECT_EQ(&input->GetQueue(), engine.GetRecordQueue());
    // Bank 5 (MSB, LSB) and program 19 on the record channel, not the track's own.
    std::vector<std::vector<BYTE>> sent;
    for (const SSent& s : log) sent.push_back(s.bytes);
    // The bank goes out before the program because a synthesizer applies a bank select with the
    // next program change. Bank 5 splits into 0 * 128 + 5, and the 3 in 0xb3 and 0xc3 is the
    // record channel, where the track itself has 5.
    EXPECT_EQ(sent, (std::vector<std::vector<BYTE>>{{0xb3, 0, 0}, {0xb3, 32, 5}, {0xc3, 19}}));
    ASSERT_NE(engine.GetThruPort(), nullptr);
    EXPECT_EQ(engine.GetThruPort()->GetName(), "Port A");
    EXPECT_EQ(engine.GetThruChannel(), 3);
}

// The link of a take that only starts its run.
class RunOnlyLink : public CRecordingLink {
public:
    void WaitForLayout() override {}
    void PrepareView() override {}
    void SelectTrack(CTrack*) override {}
    void SelectSongEnd() override {}
    void ShowMessage(const std::string&) override {}
    // Returning true lets Begin succeed although no run exists; the channel is kept for the test
    // to look at.
    bool StartRun(CTrack*, int channel) override {
        runChannel = channel;
        return true;
    }
    void StopRun() override {}
    bool HasDrumTrack() const override { return false; }
    void SaveTake(CSong&) override {}
    void TranscribeTake(CSong&, bool, bool) override {}
    void SplitHands(CTrack*, CTrack*&, CTrack*&) override {}
    void SplitDrums(CUndoManager*, CTrack*, const std::vector<CTrack*>&) override {}
    void CopyKeySignatures(CUndoManager*, CTrack*, const CTrack*) override {}
    void RebuildSoundChanges(CUndoManager*, CTrack*) override {}
    // Starts at -1 because 0 is a real channel, the one the take is expected to get.
    int runChannel = -1;
};

// As the link's StartRun starts nothing, what the log holds after Begin was sent by the take's own
// preparation: the armed queue, the program on channel 0 and the thru channel do not come from a
// running song.
TEST_F(MidiInputArming, ATakeArmsTheQueueAndSoundsItsTrackBeforeItsRunStarts) {
    track->SetInstrumentSound(nullptr, 0, 40, false);
    CSong takeSong{nullptr, nullptr, nullptr, 0};
    const CMeterDef meter(4, 4);
    takeSong.GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 8, FinalBarline::MovesToEnd);
    // The take's track names the same output device as the reference track, so its sound goes to a
    // port the log records.
    takeSong.GetConductor()
        ->CreateTrack(nullptr, false, Placement::After, nullptr)
        ->SetOutputDeviceName(nullptr, "Synth");
    RunOnlyLink link;
    CRecordingEngine::SSetup setup;
    setup.song = &song;
    setup.part = song.GetCurrentStaffArrangement();
    setup.take = &takeSong;
    setup.reference = track;
    setup.range.start = CLocation(0, CSlice(0, 1));
    setup.range.end = CLocation(4, CSlice(0, 1));
    setup.engine = &engine;
    setup.config = config;
    {
        // The inner block ends the take while the link, the take's song and the set-up it was
        // given still exist.
        CRecordingEngine take(link, setup);
        ASSERT_TRUE(take.Begin());
        EXPECT_EQ(link.runChannel, 0);  // channel 5 is the track's
        EXPECT_TRUE(engine.IsQueueArmed());
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().bytes, (std::vector<BYTE>{0xc0, 40}));
        EXPECT_EQ(engine.GetThruChannel(), 0);
    }
}

}  // namespace
