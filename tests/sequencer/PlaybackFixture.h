/*
 * Runs a playback context by hand, with no MIDI hardware or real timer, and keeps what it sends
 * and reports for tests to check. A test fills the song with measures, tracks and notes, then
 * calls Prepare, FeedAll, Start and RunUntil in that order, since the later ones use the context
 * that Prepare creates. Messages leave through ports that append to one shared log, stamped by the
 * same manual clock that paces the ticks, while notices go to a second list. The query helpers
 * afterwards read those two lists.
 */
#pragma once
// A song, a MIDI set-up whose output ports log every message with the time
// of a manual clock, and a playback run driven millisecond by millisecond.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/ManualClock.h"
#include "platform/midi/MidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/PlaybackEngineLink.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE::test {

// One message as it left a port.
struct SSent {
    DWORD ms;
    std::string port;
    std::vector<unsigned char> bytes;
    // Gives 0 for an empty message, so the note tests below need no length check of their own for
    // the status.
    int status() const { return bytes.empty() ? 0 : bytes[0]; }
    // A 0x90 with velocity 0 is a note-off in MIDI, so it must not count as a note-on here;
    // IsNoteOff picks it up instead.
    bool IsNoteOn() const { return (status() & 0xf0) == 0x90 && bytes.size() > 2 && bytes[2] != 0; }
    bool IsNoteOff() const { return (status() & 0xf0) == 0x80 || ((status() & 0xf0) == 0x90 && !IsNoteOn()); }
};

// Keeps references to the clock and the log, so both must outlive it and every port it opened.
class LoggingPorts : public CMidiPortSystem {
public:
    LoggingPorts(const CManualClock& clock, std::vector<SSent>& log) : m_clock(clock), m_log(log) {}
    std::vector<std::string> GetOutputPortNames() override { return {"Port A", "Port B"}; }
    std::unique_ptr<CMidiOutPort> OpenOutput(const std::string& name) override {
        return std::make_unique<Port>(name, *this);
    }

private:
    class Port : public CMidiOutPort {
    public:
        Port(std::string name, LoggingPorts& owner) : m_name(std::move(name)), m_owner(owner) {}
        const std::string& GetName() const override { return m_name; }
        void Send(const unsigned char* bytes, std::size_t count) override {
            // The bytes are copied, so the log stays valid after the caller reuses its buffer.
            m_owner.m_log.push_back({m_owner.m_clock.Now(), m_name, {bytes, bytes + count}});
        }

    private:
        std::string m_name;
        LoggingPorts& m_owner;
    };
    const CManualClock& m_clock;
    std::vector<SSent>& m_log;
};

struct SNotice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    SMetronomeBeat beat;  // for metronome beats
    DWORD ms = 0;
};

// The fixture is itself the engine link handed to the context, so a request to stop the timer ends
// up in StopTimer here.
class PlaybackFixture : public ::testing::Test, public CPlaybackEngineLink {
protected:
    PlaybackFixture() {
        portA = addPort("Port A");
        portB = addPort("Port B");
        synth = addDevice("Synth");
        other = addDevice("Other");
        synth->SetDrumChannels({});
        other->SetDrumChannels({});
        config = CMidiDeviceConfig::Create(manager->GetConfigs(), "Config", false);
        config->SetPortSystem(&ports);
        // Synth leaves through Port A and Other through Port B, which lets a test tell the devices
        // apart by port name in the log.
        config->GetConnections()->Connect(portA, synth);
        config->GetConnections()->Connect(portB, other);
        config->SetDefaultOutputDevice(synth);
        config->SetMetronome(synth, 9, 76, 77, 78, 127, 100, 80, 60);
        manager->SetCurrentConfig(config);
        // Logged times are absolute: a message 250 ms into a run that starts here carries 100250,
        // so compare against startTime.
        clock.Set(100000);
    }
    // The context goes first, while the song, the ports and the link it was given still exist.
    ~PlaybackFixture() override { context.reset(); }

    void StopTimer() override { ++timerStops; }

    // Measures of a meter appended to the song.
    void Measures(int count, const CMeterDef& meter = CMeterDef(4, 4)) {
        // The call takes the new total, not the number to add: with 2 measures present and a count
        // of 3 it passes 5.
        conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), conductor->GetMeasureCount() + count,
                               FinalBarline::MovesToEnd);
    }
    CTrack* AddTrack(const std::string& device = "Synth", int channel = 0) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, device);
        track->SetMidiChannel(nullptr, channel);
        return track;
    }
    // Both on and off are positions in the song, not a start and a length. The note-off is tied to
    // its note through the constructor argument.
    static CEventNoteOn* Note(CTrack* track, int pitch, std::int32_t on, std::int32_t off,
                              CEventEngraving* engraved = nullptr) {
        auto* note = new CEventNoteOn(nullptr, track->GetEventStream(), engraved, track, pitch, on, 100, true);
        new CEventNoteOff(nullptr, note, track->GetEventStream(), off, true, 64);
        return note;
    }

    // A run from start (played tick), prepared and queued to the end.
    CPlaybackContext& Prepare(CPlaybackContext::SPrepare prepare = {}, bool metronome = false) {
        // Replaces the context of any earlier run; the log and the notices are not cleared, so
        // they carry on across runs.
        context = std::make_unique<CPlaybackContext>(this, clock);
        CPlaybackContext::SProcedures procedures;
        procedures.sendSysEx = [this](CMidiOutPort* port, const std::vector<BYTE>& bytes) {
            // SysEx joins the same log as the channel messages, so their relative order can be
            // checked; a null port is logged with an empty name.
            log.push_back({clock.Now(), port ? port->GetName() : "", bytes});
        };
        procedures.notify = [this](UINT message, WPARAM wParam, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
            SNotice notice{message, wParam, lParam, {}, clock.Now()};
            // The beat is copied out now because lParam may no longer point to it once drop has
            // run below.
            if (message == kMsgMetronomeBeat) notice.beat = *reinterpret_cast<SMetronomeBeat*>(lParam);
            notices.push_back(notice);
            if (drop) drop(lParam);
        };
        context->Setup(song.GetTrackList(), procedures, 10);
        context->SetMetronome(metronome);
        if (!prepare.config) prepare.config = config;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(context->Prepare(prepare));
        return *context;
    }
    void FeedAll() {
        while (context->Feed(7680)) {
        }
    }
    // The time base is set before the first tick, and that tick comes before the clock moves, so
    // items due at time 0 go out at startTime itself.
    void Start() {
        context->StartRun();
        startTime = clock.Now();
        context->SetTimeBase(startTime);
        context->OnTimerTick();
    }
    // Moves the clock 1 ms at a time up to `ms` after the start; false when the run ended.
    bool RunUntil(DWORD ms) {
        // The limit counts from the start of the run, not from the last call: RunUntil(200)
        // followed by RunUntil(500) moves the clock 300 ms the second time.
        while (clock.Now() - startTime < ms) {
            clock.Advance(1);
            if (!context->OnTimerTick()) return false;
        }
        return true;
    }
    // An empty port name selects the note-ons of both ports.
    std::vector<SSent> NoteOns(const std::string& port = "") const {
        std::vector<SSent> out;
        for (const SSent& s : log)
            if (s.IsNoteOn() && (port.empty() || s.port == port)) out.push_back(s);
        return out;
    }
    int Count(UINT message) const {
        int n = 0;
        for (const SNotice& notice : notices) n += notice.message == message;
        return n;
    }
    // Every (port, channel, pitch) that got a note-on got as many note-offs after it.
    ::testing::AssertionResult AllNotesOff() const {
        std::map<std::tuple<std::string, int, int>, int> sounding;
        for (const SSent& s : log) {
            if (s.bytes.size() < 3) continue;
            const auto key = std::make_tuple(s.port, s.status() & 0x0f, int(s.bytes[1]));
            if (s.IsNoteOn()) ++sounding[key];
            // A note-off with nothing sounding is ignored, so an early stray one cannot make up
            // for a note-on that comes later.
            if (s.IsNoteOff() && sounding[key] > 0) --sounding[key];
        }
        for (const auto& [key, count] : sounding)
            if (count > 0)
                return ::testing::AssertionFailure()
                       << "note " << std::get<2>(key) << " on channel " << std::get<1>(key) << " of "
                       << std::get<0>(key) << " left sounding";
        return ::testing::AssertionSuccess();
    }

    // Declaration order matters: the clock and the log come before the ports that bind to them,
    // and the song before the conductor taken from it.
    CManualClock clock;
    std::vector<SSent> log;
    std::vector<SNotice> notices;
    int timerStops = 0;
    DWORD startTime = 0;
    LoggingPorts ports{clock, log};
    std::unique_ptr<CMidiDeviceConfigManager> manager = CMidiDeviceConfigManager::CreateEmpty();
    CWindowsMidiPort* portA;
    CWindowsMidiPort* portB;
    CMidiDevice* synth;
    CMidiDevice* other;
    CMidiDeviceConfig* config;
    CSong song{nullptr, nullptr, nullptr, 0};
    CConductor* conductor = song.GetConductor();
    std::unique_ptr<CPlaybackContext> context;

private:
    CWindowsMidiPort* addPort(const std::string& name) {
        CWindowsMidiPort* port = CWindowsMidiPort::Create(nullptr, name);
        port->SetHasInput(false);
        port->SetHasOutput(true);
        port->SetDetected(true);
        port->SetNew(false);
        port->SetExternal(true);
        return manager->GetPorts()->Add(port);
    }
    CMidiDevice* addDevice(const std::string& name) {
        CMidiDevice* device = CMidiDevice::Create(manager->GetDevices(), name, false);
        device->SetHasOutput(true);
        return device;
    }
};

}  // namespace KE::test
