// The record/play engine over the loopback ports with a manual clock: runs
// started, fed, timed and stopped; SysEx in chunks; the recording maps; and
// note audition.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordingMaps.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

using namespace KE;

namespace {

using Message = CLoopbackMidiPortSystem::Message;

// The same name registers the loopback output, names the port in the set-up and looks up the sent
// messages, so all three must agree.
const char kPort[] = "Synth Port";

// Wires a complete port manager and its engine to a loopback output. Tests build a song, pass
// Run() to Start, turn the engine with Play or with their own Pump and TimerTick calls, and then
// compare what reached the loopback.
class Engine : public ::testing::Test {
protected:
    Engine() {
        loopback.AddOutput(kPort, EMidiPortKind::softwareSynth);
        auto setup = CMidiDeviceConfigManager::CreateEmpty();
        CWindowsMidiPort* port = CWindowsMidiPort::Create(nullptr, kPort);
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(true);
        setup->GetPorts()->Add(port);
        synth = CMidiDevice::Create(setup->GetDevices(), "Synth", false);
        synth->SetHasOutput(true);
        synth->SetDrumChannels({});
        config = CMidiDeviceConfig::Create(setup->GetConfigs(), "Config", false);
        connection = config->GetConnections()->Connect(port, synth);
        config->SetDefaultOutputDevice(synth);
        setup->SetCurrentConfig(config);
        clock.Set(50000);
        // Moving the set-up hands over the pointer, not the object, so synth, config and
        // connection taken from it above remain usable.
        ports = std::make_unique<CMidiPortManager>(std::move(setup), &loopback, clock);
        ports->SetSleep([this](DWORD ms) {
            // Takes the place of a real sleep: it notes the length and how many messages had left
            // by then, and moves the manual clock so the waiting time can still be measured.
            sleeps.push_back({ms, loopback.GetSent(kPort).size()});
            clock.Advance(ms);
        });
        EXPECT_TRUE(ports->OpenPorts());
        // With the thread off, time passes only when a test calls TimerTick, which makes the order
        // of messages repeatable.
        engine().SetTimerThread(false);
    }
    // Left to member order, the song and the sleeps list would be destroyed before the port
    // manager, although the engine is given the song's tracks and the sleep callback writes to
    // that list.
    ~Engine() override { ports.reset(); }

    CRecPlayEngine& engine() { return ports->GetEngine(); }
    void Measures(int count) {
        const CMeterDef meter(4, 4);
        // Passes the new total of measures, so the added ones follow those already there.
        conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), conductor->GetMeasureCount() + count,
                               FinalBarline::MovesToEnd);
    }
    CTrack* AddTrack(int channel = 0) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, "Synth");
        track->SetMidiChannel(nullptr, channel);
        return track;
    }
    // The off argument is a song position as well, not a length.
    static void Note(CTrack* track, int pitch, std::int32_t on, std::int32_t off) {
        auto* note = new CEventNoteOn(nullptr, track->GetEventStream(), nullptr, track, pitch, on, 100, true);
        new CEventNoteOff(nullptr, note, track->GetEventStream(), off, true, 64);
    }
    // Only fills in the start parameters; nothing plays until they are passed to Start. The tempo
    // scale stretches time, so a smaller value plays faster.
    CRecPlayEngine::SStart Run(double tempoScale = 1.0) {
        CRecPlayEngine::SStart start;
        start.tracks = song.GetTrackList();
        start.config = config;
        start.tempoScale = tempoScale;
        start.procedures.notify = [this](UINT message, WPARAM wParam, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
            notices.push_back({message, wParam});
            // The payload behind lParam is not kept, so it is released at once when the sender
            // supplies a way to do it.
            if (drop) drop(lParam);
        };
        return start;
    }
    // The note-ons and note-offs that left the port, as (status & 0xf0, pitch).
    std::vector<std::pair<int, int>> Notes() const {
        std::vector<std::pair<int, int>> out;
        for (const Message& m : loopback.GetSent(kPort)) {
            if (m.size() < 3) continue;
            const int kind = m[0] & 0xf0;
            // Both forms of note-off, 0x80 and 0x90 with velocity 0, come out as 0x80, so the
            // expected lists need not care which one was sent.
            if (kind == 0x90 && m[2] != 0) out.push_back({0x90, m[1]});
            if (kind == 0x80 || (kind == 0x90 && m[2] == 0)) out.push_back({0x80, m[1]});
        }
        return out;
    }
    ::testing::AssertionResult NothingSounds() const {
        std::map<std::pair<int, int>, int> sounding;
        for (const Message& m : loopback.GetSent(kPort)) {
            if (m.size() < 3) continue;
            const auto key = std::make_pair(m[0] & 0x0f, int(m[1]));
            if ((m[0] & 0xf0) == 0x90 && m[2] != 0) ++sounding[key];
            // Count down only while the note sounds, so a surplus note-off cannot hide a later
            // note-on that is left hanging.
            if (((m[0] & 0xf0) == 0x80 || ((m[0] & 0xf0) == 0x90 && m[2] == 0)) && sounding[key] > 0) --sounding[key];
        }
        for (const auto& [key, count] : sounding)
            if (count > 0)
                return ::testing::AssertionFailure()
                       << "note " << key.second << " on channel " << key.first << " left sounding";
        return ::testing::AssertionSuccess();
    }
    // Feeds like the idle loop and moves the clock 1 ms per timer turn.
    void Play(DWORD ms) {
        // Pumping comes before the clock step, so fresh items are queued before the tick that may
        // need them. Play(0) does nothing at all, not even the first Pump that starts the timer.
        for (DWORD t = 0; t < ms; ++t) {
            engine().Pump();
            clock.Advance(1);
            engine().TimerTick();
        }
    }

    // The clock and the loopback are declared before the port manager, which is built on both of
    // them.
    CManualClock clock;
    CLoopbackMidiPortSystem loopback;
    std::unique_ptr<CMidiPortManager> ports;
    CMidiDevice* synth;
    CMidiDeviceConfig* config;
    CMidiDeviceConnection* connection;
    CSong song{nullptr, nullptr, nullptr, 0};
    CConductor* conductor = song.GetConductor();
    std::vector<std::pair<DWORD, std::size_t>> sleeps;  // (ms, messages sent before)
    std::vector<std::pair<UINT, WPARAM>> notices;
};

// Three states are kept apart here: playing begins with Start, the timer with the first Pump, and
// the end of the run leaves the engine playing until Stop.
TEST_F(Engine, IsPlayingFromStartUntilStopAlsoBeforeTheTimerAndAfterTheEnd) {
    Measures(1);
    Note(AddTrack(), 60, 0, 480);
    EXPECT_FALSE(engine().IsPlaying());
    ASSERT_TRUE(engine().Start(Run()));
    EXPECT_TRUE(engine().IsPlaying());
    EXPECT_FALSE(engine().IsTimerRunning());
    engine().Pump();  // primed on the first turn: the timer starts
    EXPECT_TRUE(engine().IsTimerRunning());
    Play(2100);  // past the end of the song's one measure
    EXPECT_TRUE(engine().IsRunOver());
    EXPECT_TRUE(engine().IsPlaying()) << "the program stops the engine when told the run ended";
    engine().Stop();
    EXPECT_FALSE(engine().IsPlaying());
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{0x90, 60}, {0x80, 60}}));
    ASSERT_FALSE(notices.empty());
    // The last notice must be the one about the stop, so a listener hears nothing more from the
    // run after it.
    EXPECT_EQ(notices.back(), (std::pair<UINT, WPARAM>{kMsgPlaybackStopped, 0}));

    // Nothing to play: Start refuses, the engine plays until stopped.
    CSong empty{nullptr, nullptr, nullptr, 0};
    CRecPlayEngine::SStart none = Run();
    none.tracks = empty.GetTrackList();
    EXPECT_FALSE(engine().Start(none));
    EXPECT_TRUE(engine().IsPlaying());
    engine().Stop(false);
    EXPECT_FALSE(engine().IsPlaying());
}

// Reuses one engine for four runs, so each Stop must also leave it fit for the next Start.
TEST_F(Engine, EveryStopLeavesNoNoteSounding) {
    Measures(4);
    CTrack* a = AddTrack(0);
    CTrack* b = AddTrack(1);
    // Each note starts 960 ticks after the one before but lasts 1800, so neighbours overlap by 840
    // and a stop can fall where several sound together.
    for (int i = 0; i < 8; ++i) Note(a, 60 + i, i * 960, i * 960 + 1800);  // overlapping long notes
    Note(b, 40, 0, 7680);
    // The stop at 0 comes before any Pump, and the one at 1 after a single turn; the later two
    // fall in the middle of the music.
    for (DWORD stopAt : {0u, 1u, 700u, 2500u}) {
        // Each run is judged on its own messages, or a note left by one run could be blamed on
        // another.
        loopback.ClearSent();
        ASSERT_TRUE(engine().Start(Run()));
        Play(stopAt);
        engine().Stop();
        EXPECT_TRUE(NothingSounds()) << "stopped after " << stopAt << " ms";
        EXPECT_FALSE(engine().IsPlaying());
    }
}

// Guards against items lost when the queue grows behind a timer that has already run through it.
TEST_F(Engine, ItemsQueuedAfterTheTimerPassedEverythingStillPlay) {
    Measures(12);
    CTrack* track = AddTrack();
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 96; ++i) {
        // Each note ends 40 ticks before the next begins, so the expected list strictly alternates
        // on and off. Pitches run from 40 to 79 and then repeat, note 40 having pitch 40 again.
        Note(track, 40 + i % 40, i * 240, i * 240 + 200);
        expected.push_back({0x90, 40 + i % 40});
        expected.push_back({0x80, 40 + i % 40});
    }
    ASSERT_TRUE(engine().Start(Run()));
    // The idle loop lags: the timer walks past everything queued so far
    // before each further stretch is fed.
    for (int turn = 0; turn < 8; ++turn) {
        // One Pump for 9000 ticks of the timer, where Play would pump before each tick.
        engine().Pump();
        for (int ms = 0; ms < 9000; ++ms) {
            clock.Advance(1);
            engine().TimerTick();
        }
    }
    EXPECT_TRUE(engine().IsRunOver());
    engine().Stop();
    // Comparing the whole list catches late items that are missing, doubled or out of order.
    EXPECT_EQ(Notes(), expected);
}

// Works on the context directly and never calls Pump, so the test alone decides what is queued and
// when.
TEST_F(Engine, AnItemQueuedBesideTheOneTheTimerStandsOnIsNotSkipped) {
    Measures(1);
    CTrack* track = AddTrack();
    ASSERT_TRUE(engine().Start(Run()));
    CPlaybackContext& context = *engine().GetContext();
    // The message is packed with the status in the low byte, then the pitch, then the velocity:
    // 0x90, 60 and 100 give 0x643C90.
    context.QueueChannelMessage(track, 0, nullptr, 0x90 | 60 << 8 | 100 << 16, 0);
    context.StartRun();
    context.SetTimeBase(clock.Now());
    context.OnTimerTick();  // sends it and stays on it: more may come
    // The new item shares the trie slot of the one before, which moves down a level.
    context.QueueChannelMessage(track, 200, nullptr, 0x90 | 62 << 8 | 100 << 16, 0);
    for (int ms = 0; ms < 300; ++ms) {
        clock.Advance(1);
        context.OnTimerTick();
    }
    // Checked before Stop, because no note-off was queued and silencing the two notes could add
    // messages to the list.
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{0x90, 60}, {0x90, 62}}));
    engine().Stop();
}

// Here the real timer thread finds the end of the run by itself; waiting there for its own end
// would hang it.
TEST_F(Engine, TheTimerThreadEndsTheRunWithoutWaitingForItself) {
    Measures(2);
    CTrack* track = AddTrack();
    for (int i = 0; i < 16; ++i) Note(track, 48 + i, i * 240, i * 240 + 200);
    engine().SetTimerThread(true);
    ASSERT_TRUE(engine().Start(Run(0.01)));  // a hundred times as fast
    // Everything is queued before the clock moves, so the thread cannot run ahead of the feeding.
    while (engine().Pump()) {
    }
    ASSERT_TRUE(engine().IsTimerRunning());
    // The clock moves; the thread sends what becomes due and stops at the end.
    for (int i = 0; i < 2000 && !engine().IsRunOver(); ++i) {
        clock.Advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(engine().IsRunOver());
    // Stop is still needed after the thread has ended the run; only then must the timer count as
    // not running.
    engine().Stop();
    EXPECT_FALSE(engine().IsTimerRunning());
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 16; ++i) {
        expected.push_back({0x90, 48 + i});
        expected.push_back({0x80, 48 + i});
    }
    EXPECT_EQ(Notes(), expected);
}

TEST_F(Engine, SysExLeavesInChunksOfTheDeviceBufferAfterItsDelays) {
    synth->SetSysExSettings(false, true, 4, 256, 60);
    // The settings changed after the ports were opened, so the ports are attached again before
    // sending, and once more after the change further down.
    ports->AttachPortsToConfig();
    std::vector<BYTE> bytes(600, 0x11);
    // 0xF0 opens and 0xF7 closes a SysEx message, and they must survive the split at the outer
    // ends only.
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    CMidiOutPort* port = config->GetOutputPortOfDevice(*synth);
    ASSERT_NE(port, nullptr);
    const DWORD before = clock.Now();
    EXPECT_TRUE(ports->SendSysEx(port, bytes, false));
    std::vector<std::size_t> sizes;
    std::vector<BYTE> whole;
    for (const Message& m : loopback.GetSent(kPort)) {
        sizes.push_back(m.size());
        whole.insert(whole.end(), m.begin(), m.end());
    }
    // 600 bytes in pieces of at most 256 make 256 + 256 + 88, and joined together they must give
    // the original again.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 88}));
    EXPECT_EQ(whole, bytes);
    // Each chunk waits the device's delay, and goes only after the one before.
    EXPECT_EQ(sleeps, (std::vector<std::pair<DWORD, std::size_t>>{{60, 0}, {60, 1}, {60, 2}}));
    EXPECT_EQ(clock.Now() - before, 180u);

    // During a run there are no pauses; a device that sends no SysEx gets none.
    sleeps.clear();
    loopback.ClearSent();
    // The last argument says that a run is on: the message is still split into three chunks, but
    // without the waits.
    EXPECT_TRUE(ports->SendSysEx(port, bytes, true));
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(loopback.GetSent(kPort).size(), 3u);
    synth->SetSysExSettings(false, false, 4, 256, 60);
    ports->AttachPortsToConfig();
    loopback.ClearSent();
    // With sending switched off for the device the call reports false, and not even a first chunk
    // leaves.
    EXPECT_FALSE(ports->SendSysEx(port, bytes, false));
    EXPECT_TRUE(loopback.GetSent(kPort).empty());
}

// No Pump follows Start here, so the batch must have been sent by Start itself.
TEST_F(Engine, AutomaticSysExBatchesGoToTheirDeviceBeforeTheRun) {
    synth->SetSysExSettings(false, true, 4, 256, 0);
    Measures(2);
    Note(AddTrack(), 60, 0, 480);
    const std::vector<BYTE> reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<BYTE> other = {0xF0, 0x43, 0x10, 0xF7};
    CNamedSysExList* batches = song.GetNamedSysExList();
    ASSERT_NE(batches, nullptr);
    // Builds one named batch; the device is given by name, so it may be one that the configuration
    // lacks.
    const auto add = [&](const char* device, const std::vector<BYTE>& bytes, bool automatic) {
        CNamedSysEx* batch = batches->AddNew(nullptr);
        batch->SetDevice(nullptr, device);
        batch->SetData(nullptr, bytes.data(), std::int32_t(bytes.size()));
        batch->SetSendAutomatically(nullptr, automatic);
    };
    add("Synth", reset, true);
    add("Synth", other, false);     // not automatic
    add("Elsewhere", other, true);  // no such device here
    ASSERT_TRUE(engine().Start(Run()));
    const std::vector<Message> sent = loopback.GetSent(kPort);
    ASSERT_FALSE(sent.empty());
    // The automatic batch must be the very first message, ahead of anything the run sends.
    EXPECT_EQ(sent.front(), Message(reset.begin(), reset.end()));
    // Both batches that must stay away carry the same bytes, so this one count covers the
    // non-automatic one and the one for an absent device.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Message(other.begin(), other.end())), 0);
    engine().Stop();
}

// Note 37 is 1 away from 36 and 3 from 40, so it goes to 36. Note 38 is 2 away from both, and the
// tie goes to the higher drum. Notes below the lowest drum take the lowest, those above the
// highest take the highest.
TEST(RecordingMaps, DrumGapsTakeTheNearerDrum) {
    std::array<int, 128> map;
    map.fill(CRecordingMaps::kUnmapped);
    map[36] = 36;
    map[40] = 40;
    CRecordingMaps::FillGaps(map);
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{
             {37, 36}, {38, 40}, {39, 40}, {10, 36}, {90, 40}, {0, 36}, {127, 40}, {36, 36}, {40, 40}})
        EXPECT_EQ(map[size_t(in)], out) << "note " << in;
}

// With one track all notes go to it unchanged. With two, the first takes note 60 and up and the
// second the rest, so middle C itself belongs to the first.
TEST_F(Engine, RecordingMapsSendEveryNoteToOneTrackOrSplitAtMiddleC) {
    CTrack* right = AddTrack(0);
    CTrack* left = AddTrack(1);
    CRecordingMaps& maps = engine().GetRecordingMaps();
    maps.Build({right});
    for (int note : {0, 59, 60, 127}) {
        EXPECT_EQ(maps.GetTrack(note), right) << note;
        EXPECT_EQ(maps.MapNote(note), note);
    }
    // A new Build replaces the previous assignment; no Reset is needed in between.
    maps.Build({right, left});
    EXPECT_EQ(maps.GetTrack(60), right);
    EXPECT_EQ(maps.GetTrack(127), right);
    EXPECT_EQ(maps.GetTrack(59), left);
    EXPECT_EQ(maps.GetTrack(0), left);
    EXPECT_FALSE(maps.HasDrumTrack());
    maps.Reset();
    // After Reset no note has a track, while MapNote still hands each note back unchanged.
    EXPECT_EQ(maps.GetTrack(60), nullptr);
    EXPECT_EQ(maps.MapNote(61), 61);
}

TEST_F(Engine, RecordingMapsFillTheGapsBetweenDrumTracks) {
    synth->GetGeneralMidiBank();
    // Channels count from 0 here, so 9 is MIDI channel 10, the usual drum channel of General MIDI.
    CTrack* kick = AddTrack(9);
    CTrack* snare = AddTrack(9);
    kick->SetDrumSettings(nullptr, true, 1, false, 36);
    snare->SetDrumSettings(nullptr, true, 1, false, 40);
    // The tracks must know their output device before Build looks at them as drum tracks.
    for (CTrack* track : {kick, snare}) ASSERT_TRUE(track->ResolveOutputDevice(*config, false));
    CRecordingMaps& maps = engine().GetRecordingMaps();
    maps.Build({kick, snare});
    EXPECT_TRUE(maps.HasDrumTrack());
    // The same rule as in the gap test, now reached through tracks: the tie at 38 again goes up to
    // 40.
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{{36, 36}, {37, 36}, {38, 40}, {10, 36}, {90, 40}})
        EXPECT_EQ(maps.MapNote(in), out) << "note " << in;
    EXPECT_EQ(maps.GetTrack(36), kick);
    EXPECT_EQ(maps.GetTrack(40), snare);
}

// ---- note audition

class Audition : public Engine {
protected:
    Audition() {
        // The track has no channel of its own, so the player must choose one. Only 3 and 5 are
        // enabled, which makes 3 the first candidate.
        track = AddTrack(kNoDeviceChannel);
        for (int c = 0; c < 16; ++c) connection->SetChannelEnabled(c, c == 3 || c == 5);
    }
    // (ms after the first, status, note) of the note messages.
    std::vector<std::tuple<DWORD, int, int>> Timeline() const { return timeline; }
    // The send callback notes each message and then forwards it, so a test can check times in the
    // timeline and full bytes in the loopback. Time passes for the player when the test calls
    // OnTimer.
    std::unique_ptr<CNoteAuditionPlayer> Player() {
        return std::make_unique<CNoteAuditionPlayer>(
            [this](CMidiOutPort* port, BYTE status, BYTE d1, BYTE d2) {
                // The mask 0xe0 keeps the top three bits, so 0x80 to 0x9F match: note-offs and
                // note-ons on all 16 channels. A program change such as 0xC3 gives 0xC0 and is
                // left out. 50000 is the clock value set by the base fixture.
                if ((status & 0xe0) == 0x80) timeline.emplace_back(clock.Now() - 50000, status, d1);
                ports->Send(port, status, d1, d2);
            },
            clock, false);
    }
    CTrack* track;
    std::vector<std::tuple<DWORD, int, int>> timeline;
};

TEST_F(Audition, AnAutomaticChannelSoundsOnTheFirstEnabledOne) {
    auto player = Player();
    player->SetConfiguration(config);
    ASSERT_TRUE(player->PlayNote(track, 0, 64, 100, 50, 500));
    // Status 0x93 is a note-on (0x90) on channel 3.
    EXPECT_EQ(Timeline(), (std::vector<std::tuple<DWORD, int, int>>{{0, 0x93, 64}}));
    // Its sound went first, on the same channel.
    const std::vector<Message> sent = loopback.GetSent(kPort);
    ASSERT_GE(sent.size(), 2u);
    // 0xC3 is a program change on channel 3; it must directly precede the note-on, or the note
    // would start with the wrong sound.
    EXPECT_EQ(sent[sent.size() - 2], (Message{0xC3, 0}));
}

// Without a configuration the player must refuse the note and keep nothing counted as sounding.
TEST_F(Audition, NoConfigurationNoSound) {
    auto player = Player();
    EXPECT_FALSE(player->PlayNote(track, 0, 64, 100, 50, 500));
    EXPECT_EQ(player->GetSoundingCount(), 0);
    EXPECT_TRUE(loopback.GetSent(kPort).empty());
}

// If the old end time survived, a second note-off for 60 would appear at 500, or the new note
// would be cut short there. The new note must end at 100 + 500 = 600 instead.
TEST_F(Audition, ANewAuditionCancelsTheTimeOfTheOneBefore) {
    auto player = Player();
    player->SetConfiguration(config);
    ASSERT_TRUE(player->PlayNote(track, 0, 60, 100, 50, 500));
    for (int ms = 0; ms < 100; ++ms) {
        clock.Advance(1);
        player->OnTimer();
    }
    // The old note is ended before the new one begins, both in the same millisecond.
    ASSERT_TRUE(player->PlayNote(track, 0, 62, 100, 50, 500));
    for (int ms = 0; ms < 1000; ++ms) {
        clock.Advance(1);
        player->OnTimer();
    }
    // The first sounds 100 ms, the second its whole 500 ms.
    EXPECT_EQ(Timeline(), (std::vector<std::tuple<DWORD, int, int>>{
                              {0, 0x93, 60}, {100, 0x83, 60}, {100, 0x93, 62}, {600, 0x83, 62}}));
    EXPECT_EQ(player->GetSoundingCount(), 0);
}

// The switch to channel 7 stands at position 100: a note at 50 still uses channel 3, one at 200
// uses 7, although 7 is not among the enabled channels.
TEST_F(Audition, TheChannelSwitchInEffectWins) {
    new CEventInstrumentSoundChange(nullptr, track->GetEventStream(), 100, CEventInstrumentSoundChange::kChannelSwitch,
                                    7, 0, nullptr, nullptr);
    auto player = Player();
    player->SetConfiguration(config);
    ASSERT_TRUE(player->PlayNote(track, 50, 60, 100, 50, 500));
    ASSERT_TRUE(player->PlayNote(track, 200, 61, 100, 50, 500));
    // The first note ends with 0x83, on the channel where it began, not on the new one. All times
    // are 0 because the clock does not move.
    EXPECT_EQ(Timeline(), (std::vector<std::tuple<DWORD, int, int>>{{0, 0x93, 60}, {0, 0x83, 60}, {0, 0x97, 61}}));
}

}  // namespace
