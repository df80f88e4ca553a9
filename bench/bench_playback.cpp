// How late playback sends: the time from a message's due time to its send
// call over a minute of a dense generated song (16 tracks of sixteenth
// notes, 256 messages a second), as median and 99th percentile in ms. The
// record/play engine sends to the loopback port and through RtMidi to a
// JACK server; a bare loop that sleeps until each due time and sends
// through RtMidi runs the same schedule as the floor the system allows.
//
// The JACK runs start their own server (jackd with the dummy driver) and are
// skipped without one. BENCH_PLAYBACK_SECONDS shortens the minute. Run it
// on a core of its own: taskset -c 0 build/.../bench_playback
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/LoopbackMidiPortSystem.h"
#include "platform/midi/RtMidiPortSystem.h"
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
#include "scrivel/events/TempoContext.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/JackTestServer.h"
#include "tests/sequencer/OneSynthSetup.h"

using namespace KE;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kTracks = 16;

int Seconds() {
    const char* text = std::getenv("BENCH_PLAYBACK_SECONDS");
    const int seconds = text ? std::atoi(text) : 60;
    return std::max(1, seconds);
}

// The song at 120 quarters a minute (the default tempo): every track plays
// sixteenths, a few ticks after the track before.
std::unique_ptr<CSong> DenseSong(int seconds, std::vector<std::int32_t>& dueMs) {
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
    CConductor* conductor = song->GetConductor();
    const int measures = (seconds + 1) / 2;
    const CMeterDef meter(4, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), measures, FinalBarline::MovesToEnd);
    std::vector<std::int32_t> ticks;
    for (int t = 0; t < kTracks; ++t) {
        CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetOutputDeviceName(nullptr, "Synth");
        track->SetMidiChannel(nullptr, t % 16);
        for (std::int32_t on = t * 5; on + 100 < measures * 1920; on += 120) {
            auto* note = new CEventNoteOn(nullptr, track->GetEventStream(), nullptr, track, 40 + t, on, 90, true);
            new CEventNoteOff(nullptr, note, track->GetEventStream(), on + 100, true, 0);
            ticks.push_back(on);
            ticks.push_back(on + 100);
        }
    }
    std::sort(ticks.begin(), ticks.end());
    CTempoContext timing(conductor, 1.0);
    dueMs.clear();
    for (std::int32_t tick : ticks) dueMs.push_back(timing.TicksToMs(tick));
    return song;
}

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now().time_since_epoch()).count();
}

void Report(benchmark::State& state, std::vector<double> late) {
    if (late.empty()) {
        state.SkipWithError("nothing was sent");
        return;
    }
    std::sort(late.begin(), late.end());
    state.counters["median_ms"] = late[late.size() / 2];
    state.counters["p99_ms"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    state.counters["max_ms"] = late.back();
    state.counters["messages"] = double(late.size());
}

// A set-up of one device on the port of that name.
std::unique_ptr<CMidiDeviceConfigManager> SetUp(const std::string& portName) { return test::OneSynthSetup(portName); }

// The engine plays the song through the port; how late each note message
// reached the send call, in ms.
std::vector<double> PlayThroughEngine(CMidiPortSystem& system, const std::string& portName) {
    std::vector<std::int32_t> due;
    std::unique_ptr<CSong> song = DenseSong(Seconds(), due);
    CMidiPortManager ports(SetUp(portName), &system);
    ports.OpenPorts();
    CMidiDeviceConfig* config = ports.GetConfigManager().GetCurrentConfig();
    std::vector<std::int64_t> sent;
    sent.reserve(due.size() + 64);
    CRecPlayEngine::SStart run;
    run.tracks = song->GetTrackList();
    run.config = config;
    run.countInMetronome = false;
    run.procedures.send = [&](CMidiOutPort* port, BYTE status, BYTE d1, BYTE d2) {
        if ((status & 0xe0) == 0x80 && sent.size() < due.size()) sent.push_back(NowUs());
        ports.Send(port, status, d1, d2);
    };
    run.procedures.notify = [](UINT, WPARAM, LPARAM lParam, HWND, void (*drop)(LPARAM)) {
        if (drop) drop(lParam);
    };
    CRecPlayEngine& engine = ports.GetEngine();
    if (!engine.Start(run)) return {};
    while (!engine.IsRunOver()) {
        engine.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engine.Stop(false);
    // The system clock keeps the low 32 bits of the monotonic clock's ms.
    const DWORD nowMs = CClock::System().Now();
    const std::int64_t baseUs = (NowUs() / 1000 - std::int64_t(DWORD(nowMs - engine.GetRunStartTime()))) * 1000;
    std::vector<double> late;
    for (std::size_t i = 0; i < sent.size(); ++i)
        late.push_back(double(sent[i] - (baseUs + std::int64_t(due[i]) * 1000)) / 1000.0);
    return late;
}

void BM_EngineLoopback(benchmark::State& state) {
    for (auto _ : state) {
        CLoopbackMidiPortSystem loopback;
        loopback.AddOutput("Loopback");
        Report(state, PlayThroughEngine(loopback, "Loopback"));
    }
}

struct SJack {
    KE::test::CJackTestServer server;
    std::unique_ptr<KE::test::CJackTestClient> client;
    SJack() {
        server.Start();
        if (server.Skip().empty()) client = std::make_unique<KE::test::CJackTestClient>();
    }
    ~SJack() {
        client.reset();
        server.Stop();
    }
};

void BM_EngineJack(benchmark::State& state) {
    for (auto _ : state) {
        SJack jack;
        if (!jack.client || !jack.client->IsOpen()) {
            state.SkipWithError(("no JACK server: " + jack.server.Skip()).c_str());
            return;
        }
        CRtMidiPortSystem system;
        Report(state, PlayThroughEngine(system, "ketest:synth_in"));
    }
}

// The floor: a thread that sleeps until each due time and sends.
void BM_SleepUntilLoopJack(benchmark::State& state) {
    for (auto _ : state) {
        SJack jack;
        if (!jack.client || !jack.client->IsOpen()) {
            state.SkipWithError(("no JACK server: " + jack.server.Skip()).c_str());
            return;
        }
        std::vector<std::int32_t> due;
        std::unique_ptr<CSong> song = DenseSong(Seconds(), due);
        CRtMidiPortSystem system;
        std::unique_ptr<CMidiOutPort> port = system.OpenOutput("ketest:synth_in");
        std::vector<double> late;
        late.reserve(due.size());
        const auto start = SteadyClock::now() + std::chrono::milliseconds(100);
        for (std::size_t i = 0; i < due.size(); ++i) {
            const auto at = start + std::chrono::milliseconds(due[i] - due.front());
            std::this_thread::sleep_until(at);
            const auto now = SteadyClock::now();
            port->Send(BYTE(0x90 | (i % 16)), BYTE(40 + i % 16), BYTE(i % 2 ? 0 : 90));
            late.push_back(std::chrono::duration<double, std::milli>(now - at).count());
        }
        Report(state, late);
    }
}

BENCHMARK(BM_EngineLoopback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_EngineJack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SleepUntilLoopJack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
