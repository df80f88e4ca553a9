// A live note played while the staff setup auditions a sound: from the
// moment the loopback keyboard hands it in to the moment the chosen device's
// loopback output sends it. The input runs the program's MIDI-in procedures
// (pitch-to-command keys, note map, recording input); the thru destination is
// set as the staff setup's audition sets it. Median and 99th percentile of
// single notes are reported as counters (microseconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/HostMidiProcedures.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "platform/midi/MidiInPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/sequencer/RecordInput.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThruChannel = 3;

// The program's MIDI set-up over loopback ports: a keyboard input and one
// synthesizer, the engine's thru on the synthesizer as the staff setup's
// audition leaves it.
struct SThruWorld {
    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<CX::CHostMidiProcedures> procedures;
    std::unique_ptr<KE::CMidiInPort> keyboard;
    std::atomic<long long> arrived{0};

    SThruWorld() {
        loopback.AddOutput("Synth Port");
        loopback.AddInput("Keys");
        auto setup = KE::test::OneSynthSetup("Synth Port", true);
        setup->SetPortSystem(&loopback);
        ports = std::make_unique<KE::CMidiPortManager>(std::move(setup), &loopback);
        ports->OpenPorts();
        KE::CMidiDeviceConfig* config = ports->GetConfigManager().GetCurrentConfig();
        KE::CRecPlayEngine& engine = ports->GetEngine();
        engine.SetThruDestination(config->GetOutputPortOfDevice(*config->GetDefaultOutputDevice()), kThruChannel);
        engine.StartMidiInput(config);
        procedures = std::make_unique<CX::CHostMidiProcedures>(&engine, ports.get());
        // As the application opens its inputs.
        CX::CHostMidiProcedures* in = procedures.get();
        keyboard = loopback.OpenInput("Keys",
                                      [in](const unsigned char* bytes, std::size_t n) { in->OnMidiIn(1, bytes, n); });
        loopback.SetSentHook([this](const std::string&, const KE::CLoopbackMidiPortSystem::Message& m) {
            if (!m.empty() && (m[0] & 0xF0) == 0x90)
                arrived.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        });
    }
    ~SThruWorld() {
        loopback.SetSentHook(nullptr);
        keyboard.reset();
    }

    // One note on, in and (if it comes out) out: the time it took, or -1.
    double PlayOne(unsigned char key) {
        arrived.store(0, std::memory_order_relaxed);
        const auto start = Clock::now();
        loopback.Feed("Keys", {0x90, key, 100});
        const long long out = arrived.load(std::memory_order_acquire);
        loopback.Feed("Keys", {0x80, key, 0});
        if (out == 0) return -1;
        return std::chrono::duration<double, std::micro>(Clock::duration(out) - start.time_since_epoch()).count();
    }
};

void ReportSamples(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["max_us"] = samples.back();
}

// The staff setup's audition with no take running.
void BM_StaffSetupThruOutsideTake(benchmark::State& state) {
    SThruWorld world;
    std::vector<double> samples;
    unsigned char key = 48;
    for (auto _ : state) {
        const double us = world.PlayOne(key);
        key = static_cast<unsigned char>(48 + (key - 47) % 24);
        if (us < 0) {
            state.SkipWithError("the note did not reach the chosen device");
            break;
        }
        samples.push_back(us);
    }
    ReportSamples(state, samples);
}
BENCHMARK(BM_StaffSetupThruOutsideTake)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same while a take's recording input hears the notes too.
void BM_StaffSetupThruWithRecordInput(benchmark::State& state) {
    SThruWorld world;
    KE::CRecPlayEngine* engine = &world.ports->GetEngine();
    KE::CMidiPortManager* ports = world.ports.get();
    KE::CRecordInput input(nullptr, KE::CRecordInput::SProcedures{});
    engine->SetRecordInput(&input);
    engine->StartMidiInput(ports->GetConfigManager().GetCurrentConfig());
    std::vector<double> samples;
    unsigned char key = 48;
    for (auto _ : state) {
        const double us = world.PlayOne(key);
        key = static_cast<unsigned char>(48 + (key - 47) % 24);
        if (us < 0) {
            state.SkipWithError("the note did not reach the chosen device");
            break;
        }
        samples.push_back(us);
    }
    engine->StopMidiInput();
    engine->SetRecordInput(nullptr);
    ReportSamples(state, samples);
}
BENCHMARK(BM_StaffSetupThruWithRecordInput)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
