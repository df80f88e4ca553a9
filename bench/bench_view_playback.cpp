// Playback in the score view on the 32-page generated song of bench_view:
// Space to the first note-on that leaves the (loopback) port, a beat's
// highlight and cursor move with the repaint they cause, and a page turn
// while playing. Run it on a core of its own:
// taskset -c 0 build/.../bench_view_playback
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <cstdio>
#include <memory>

#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace {

// The three benchmarks share one view and engine, built on first use, so each meets what the one
// before left behind and calls Stop before it starts playback. The first sends a key to the view,
// pumps the engine itself and polls the loopback port's record of sent messages. The other two
// turn the engine's timer thread off and pass beats straight to the view, so the loop and not the
// clock decides the position. Their repaints run in processEvents, inside the timed part.
const char kBenchPort[] = "Synth Port";

// The song in a page view, playing to the loopback port.
struct CPlayingView {
    // Members are destroyed in reverse order: the manager keeps a pointer to the loopback, and the
    // view is given pointers to the song and the manager, so each is declared after what it uses.
    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<KE::CSong> song;
    std::unique_ptr<CX::CQVView> view;

    CPlayingView() {
        benchview::EnsureApplication();
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        loopback.AddOutput(kBenchPort, KE::EMidiPortKind::softwareSynth);
        auto setup = KE::test::OneSynthSetup(kBenchPort);
        ports = std::make_unique<KE::CMidiPortManager>(std::move(setup), &loopback);
        ports->OpenPorts();
        const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(benchview::MidiFile(), song);
        if (!read.ok || !song) std::fprintf(stderr, "bench_view_playback: %s\n", read.Text().c_str());
        view = std::make_unique<CX::CQVView>(nullptr, song.get());
        view->SetPortManager(ports.get());
        view->resize(1000, 800);
        view->OnInitialUpdate();
        view->SetPageView(false);
        view->WaitForLayoutAndRefresh();
        // Qt paints a widget only once its window is exposed; without the wait the first timed run
        // could take in the window's appearing.
        view->show();
        benchview::WaitUntilExposed(*view);
        (void)view->grab();
    }
    // Queued events are delivered while the view still exists. The player made by Playing() is
    // never deleted, so this does not run for it.
    ~CPlayingView() {
        if (view->IsPlaying()) view->StopPlayback(true, false);
        QCoreApplication::processEvents();
        view.reset();
    }
    // The mask drops the channel, so 0x93 counts as a note-on; one with velocity 0 is a note-off
    // and is passed over. The whole record is searched, so it must be cleared before each wait.
    bool NoteSent() const {
        for (const auto& m : loopback.GetSent(kBenchPort))
            if (m.size() >= 3 && (m[0] & 0xf0) == 0x90 && m[2] != 0) return true;
        return false;
    }
    // PlayOrStop toggles, so playback must be stopped before this is called. Pages count from 0,
    // and layout must be finished before the page can be asked for its first measure.
    void Start(long page) {
        view->WaitForLayoutAndRefresh();
        KE::CLocation at;
        at.InitAtMeasureStart(view->GetScore()->GetPage(page)->GetFirstMeasure());
        view->SetPlaybackLocation(at);
        view->PlayOrStop(false);
    }
    // The record is cleared last, so that messages sent while stopping or by queued events go too.
    void Stop() {
        if (view->IsPlaying()) view->PlayOrStop(false);
        QCoreApplication::processEvents();
        loopback.ClearSent();
    }
    // Calls the view's handler directly; the repaint waits until the caller processes events.
    int Beat(long measure, long offset) {
        auto beat = std::make_unique<KE::SMetronomeBeat>();
        beat->measure = std::int32_t(measure);
        beat->position = std::int32_t(offset);
        return view->OnBeatPosition(0, std::move(beat));
    }
};

CPlayingView& Playing() {
    static CPlayingView* shown = new CPlayingView;
    return *shown;
}

// From the key to the first note-on sent, the idle loop feeding the engine.
void BM_SpaceToFirstNote(benchmark::State& state) {
    CPlayingView& p = Playing();
    const long pages = p.view->GetScore()->GetPageCount();
    long page = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, the last run's notes would end the wait below at once.
        p.Stop();
        p.view->GoToPage(0, false, CX::CQVView::kPageTop, false);
        KE::CLocation at;
        at.InitAtMeasureStart(p.view->GetScore()->GetPage(page)->GetFirstMeasure());
        p.view->SetPlaybackLocation(at);
        // Steps of 7 spread the starts over the song: with 32 pages 1, 8, 15, 22, 29, then 36 % 32
        // = 4.
        page = (page + 7) % pages;
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(p.view.get(), &press);
        const auto started = std::chrono::steady_clock::now();
        while (!p.NoteSent()) {
            p.ports->GetEngine().Pump();
            QCoreApplication::processEvents();
            if (!p.view->IsPlaying() || std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) {
                state.SkipWithError(p.view->IsPlaying() ? "no note within 5 s" : "playback did not start");
                return;
            }
        }
    }
    // The loop stops playback only at the start of a run, so the last run is still playing here.
    p.Stop();
    state.counters["pages"] = double(pages);
}
// Wall time, so that waiting and work on other threads count as well.
BENCHMARK(BM_SpaceToFirstNote)->Unit(benchmark::kMillisecond)->UseRealTime();

// A note lit and a beat that moves the cursor on the shown page, painted.
void BM_BeatHighlightAndCursor(benchmark::State& state) {
    CPlayingView& p = Playing();
    p.Stop();
    p.Start(3);
    p.ports->GetEngine().SetTimerThread(false);
    // The cast gives null both for no page and for a page of another type; the first system is
    // used below, so an empty page is refused too.
    auto* page = dynamic_cast<KE::CPage*>(p.view->GetCurrentPage());
    if (!page || page->GetSystems().empty()) {
        state.SkipWithError("no page shown");
        return;
    }
    const long first = page->GetFirstMeasure(), count = page->GetLastMeasure() - first + 1;
    // What is lit is the page's first system, passed as a COndrel pointer.
    KE::COndrel* note = page->GetSystems()[0];
    long beat = 0;
    bool on = true;
    for (auto _ : state) {
        p.view->OnNoteHighlight(on ? 1 : 0, reinterpret_cast<LPARAM>(note));
        // Four beats of 480 to a measure, wrapping at the page's last so that no page turn is
        // timed: with 5 measures, beat 6 is first + 1 at 960 and beat 20 is back at first.
        p.Beat(first + (beat / 4) % count, (beat % 4) * 480);
        QCoreApplication::processEvents();  // the paint of what changed
        on = !on;
        ++beat;
    }
    p.Stop();
    p.ports->GetEngine().SetTimerThread(true);
}
BENCHMARK(BM_BeatHighlightAndCursor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The beat that turns to the next page while playing, painted.
void BM_PageTurnWhilePlaying(benchmark::State& state) {
    CPlayingView& p = Playing();
    p.Stop();
    p.Start(0);
    p.ports->GetEngine().SetTimerThread(false);
    const long pages = p.view->GetScore()->GetPageCount();
    // Playback starts on page 0, so the first beat already turns the page. After the last page the
    // count wraps, and that jump back to page 0 is timed as well.
    long page = 1;
    for (auto _ : state) {
        KE::CScorePage* next = p.view->GetScore()->GetPage(page);
        if (!next) {
            state.SkipWithError("a page is missing");
            // Leaves the loop only, so that playback is still stopped and the timer thread turned
            // on again for later users of the shared engine.
            break;
        }
        p.Beat(next->GetFirstMeasure(), 0);
        QCoreApplication::processEvents();
        page = (page + 1) % pages;
    }
    p.Stop();
    p.ports->GetEngine().SetTimerThread(true);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PageTurnWhilePlaying)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
