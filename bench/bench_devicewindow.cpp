// The MIDI set-up's diagram: a large set-up repainted at the highest zoom,
// and a frame's worth of live notes (1000 a second at 60 frames a second)
// lighting channels and repainting.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/devicewindow/MidiDeviceConfigView.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace {

// Widgets need an application object first, so each benchmark here calls this before it builds a
// view; an application that already exists is kept.
void EnsureApplication() {
    if (QApplication::instance()) return;
    // Qt reads the platform name while the application is constructed, so this must come before
    // the constructor below.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps referring to argc and argv as long as the application lives, and this one is never
    // deleted, hence the statics.
    static int argc = 1;
    static char name[] = "bench_devicewindow";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// 16 ports with two devices each, every channel enabled.
struct SLargeSetUp {
    // Declared before the view, which is built on it: members are destroyed in reverse order, so
    // the view goes first.
    std::unique_ptr<KE::CMidiDeviceConfigManager> manager = KE::CMidiDeviceConfigManager::CreateEmpty();
    std::unique_ptr<CX::CMidiDeviceConfigView> view;

    SLargeSetUp() {
        KE::CMidiDeviceConfig* config = KE::CMidiDeviceConfig::Create(manager->GetConfigs(), "Studio", false);
        // Gives 32 devices, 32 connections and 512 enabled channels in all; port index 3 with d =
        // 1 makes "Sound Module 8".
        for (int p = 0; p < 16; ++p) {
            KE::CWindowsMidiPort* port = KE::CWindowsMidiPort::Create(nullptr, "MIDI Port " + std::to_string(p + 1));
            port->SetHasOutput(true);
            port->SetHasInput(true);
            port->SetDetected(true);
            port->SetNew(false);
            port->SetExternal(true);
            manager->GetPorts()->Add(port);
            for (int d = 0; d < 2; ++d) {
                KE::CMidiDevice* device = KE::CMidiDevice::Create(
                    manager->GetDevices(), "Sound Module " + std::to_string(p * 2 + d + 1), false);
                device->SetExternal(true);
                device->SetHasOutput(true);
                device->SetHasInput(d == 0);
                KE::CMidiDeviceConnection* row = config->GetConnections()->Connect(port, device);
                for (int ch = 0; ch < 16; ++ch) row->SetChannelEnabled(ch, true);
            }
        }
        manager->SetCurrentConfig(config);
        view = std::make_unique<CX::CMidiDeviceConfigView>(*manager);
        view->resize(1280, 900);
        view->show();
        // Lets the show and resize events arrive before the zoom is set and timing starts.
        QCoreApplication::processEvents();
        view->SetZoom(1875);
    }
};

void BM_DiagramRepaintAtZoom1875(benchmark::State& state) {
    EnsureApplication();
    SLargeSetUp s;
    // repaint() paints at once, where update() would only queue a paint, so each iteration holds
    // one whole paint.
    for (auto _ : state) s.view->viewport()->repaint();
}
BENCHMARK(BM_DiagramRepaintAtZoom1875)->Unit(benchmark::kMillisecond);

// 17 notes on and off (1000 a second over one frame) on unopened ports, then the repaint.
void BM_LiveNotesFrame(benchmark::State& state) {
    EnsureApplication();
    SLargeSetUp s;
    s.view->SetZoom(1000);
    // Kept across frames, so the channels rotate: the first frame lights 0 to 15 and then 0 again,
    // the next one starts at 1.
    int channel = 0;
    for (auto _ : state) {
        // 1000 notes over 60 frames is 16.7 a frame, rounded up.
        for (int n = 0; n < 17; ++n) {
            const int ch = channel++ % 16;
            s.view->OnMidiNote(1, 0, 0x90, ch, 60, 100);
            // A note-on status with velocity 0 is MIDI's other form of note-off.
            s.view->OnMidiNote(1, 0, 0x90, ch, 60, 0);
        }
        s.view->viewport()->repaint();
    }
}
BENCHMARK(BM_LiveNotesFrame)->Unit(benchmark::kMillisecond);

}  // namespace
