// A take of 1,000 notes played into the product view through the loopback
// input: from the stop to the take saved, transcribed and shown again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/Recording.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiEvent.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "undo/UndoManager.h"

namespace {

constexpr int kTakeNotes = 1000;

void EnsureRecordApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_record";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    KE::RegisterEngraveDrawLayer();
    KE::RegisterSymbolsLayer();
    KE::RegisterChordLayer();
}

int CountTakeNotes(KE::CTrack* track) {
    int count = 0;
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) ++count;
    return count;
}

void BM_TakeShownAfterStop(benchmark::State& state) {
    EnsureRecordApplication();
    QTemporaryDir songs;
    for (auto _ : state) {
        state.PauseTiming();
        // An empty song of 4/4 measures long enough for the take (eighth notes at 120).
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        const KE::CMeterDef meter(4, 4);
        song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kTakeNotes / 8 + 2,
                                          KE::FinalBarline::MovesToEnd);
        KE::CTrack* track = song->GetConductor()->CreateTrack(nullptr, true, KE::Placement::After, nullptr);
        auto view = std::make_unique<CX::CCantrixView>(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        view->resize(1000, 800);
        view->show();
        benchview::WaitUntilExposed(*view);
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        KE::SetCurrentUndoManager(song->GetUndoManager());
        CX::CRangeSelection& region = view->Region();
        region.State = KE::CRangeSelectionEngine::kComplete;
        region.FromTrack = region.ToTrack = track;
        region.StartLocation = KE::CLocation(0, KE::CSlice::FromTicks(0));
        region.EndLocation = song->GetConductor()->GetEndLocation();
        CX::CRecording::SSetup setup;
        setup.songsFolder = songs.path();
        if (view->StartRecording(new CX::CRecording(*view, setup)) != 1) {
            state.SkipWithError("the take did not start");
            break;
        }
        KE::CLoopbackMidiPortSystem ports;
        ports.AddInput("Keys");
        KE::CMidiInQueue queue(song->GetConductor());
        std::int32_t ms = 0;
        auto port = ports.OpenInput(
            "Keys", [&](const unsigned char* bytes, std::size_t count) { queue.AddInputMessage(bytes, count, ms); });
        static const unsigned char kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
        for (int i = 0; i < kTakeNotes; ++i) {
            const unsigned char pitch = kScale[i % 8];
            ms = i * 250;
            ports.Feed("Keys", {0x90, pitch, 90});
            ms += 200;
            ports.Feed("Keys", {0x80, pitch, 0});
            if (i % 50 == 49) view->OnTakeInput(queue);
        }
        view->OnTakeInput(queue);
        state.ResumeTiming();

        view->EndRecording();
        view->GetScore()->WaitForLayout();
        view->repaint();

        state.PauseTiming();
        // A take that failed to merge would time only its rollback.
        if (CountTakeNotes(track) != kTakeNotes) {
            const std::string why = "the take was not merged: " + view->LastStatusText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        port.reset();
        view.reset();
        KE::SetCurrentUndoManager(nullptr);
        song.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeShownAfterStop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
