// The bar family's tools on the 32-page generated song of bench_view: a
// click adding a clef until the view has repainted, a meter change over all
// measures and bars per line over the whole song, each with its step undone
// between runs. Run it on a core of its own: taskset -c 0 build/.../bench_bartools
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <memory>

#include "EditingBenchView.h"
#include "GeneratedViewSong.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInSongDocument.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/ClefTool.h"
#include "app/tools/LayoutTool.h"
#include "app/tools/MeterTool.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace {

// The song in the program's frame with the bar family's tools and scripted dialogs.
struct CBarBench {
    bool prepared = [] {
        benchview::EnsureApplication();
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        return true;
    }();
    std::unique_ptr<KE::CSong> song;
    CX::CQVApp app;
    CX::CCantrixMainFrame frame;
    CX::CCantrixView* view = nullptr;
    CX::CChildFrame* child = nullptr;
    std::unique_ptr<CX::CToolMgr> tools;
    CX::CBarToolDialogs dialogs;
    KE::CTrack* track = nullptr;
    bool threeFour = true;

    CBarBench() {
        const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(benchview::MidiFile(), song);
        if (!read.ok || !song) std::fprintf(stderr, "bench_bartools: %s\n", read.Text().c_str());
        view = new CX::CCantrixView(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        frame.resize(1000, 800);
        child = frame.AddChild(view);
        child->showMaximized();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        tools = std::make_unique<CX::CToolMgr>(frame, &CX::MakeBarFamilyTool);
        tools->AttachView(view);
        frame.show();
        benchview::WaitUntilExposed(frame);
        (void)view->grab();
        KE::CTrackList* list = song->GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos && !track;)
            if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor()) track = t;
        CX::CBarToolDialogs::Install(&dialogs);
        dialogs.meter = [this](CX::CBarToolDialogs::SMeter& m) {
            m.meter = threeFour ? KE::CMeterDef(3, 4) : KE::CMeterDef(2, 4);
            m.grouping = m.meter.GetDefaultBeatGrouping();
            return true;
        };
        dialogs.barsPerLine = [this](int& count, CX::CBarToolDialogs::SMeasureRange& range) {
            count = 4;
            range.from = 1;
            range.to = song->GetConductor()->GetMeasureCount();
            return true;
        };
        auto* clef = dynamic_cast<CX::CClefTool*>(tools->Tool(CX::CToolMgr::kClef));
        tools->MouseModes().OnAddMode();
        tools->SwitchToTool(clef);
        clef->clefCommand = 9001;  // bass
        const int steps = Steps();
        ClickClef();
        if (Steps() != steps + 1) std::fprintf(stderr, "bench_bartools: the clef click made no step\n");
        Undo();
    }
    int Steps() { return song->GetActiveUndoManager()->GetCount(); }
    QPoint StaffPoint(long measure, long ticks) const {
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        KE::CPoint p;
        if (!page || !page->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p))
            std::fprintf(stderr, "bench_bartools: no staff point\n");
        return view->PageToDevice(QRect(int(p.x), int(p.y), 1, 1)).topLeft() + QPoint(2, 8);
    }
    void Settle() {
        view->GetScore()->WaitForLayout();
        view->repaint();
    }
    void ClickClef() {
        const QPoint at = StaffPoint(1, 480);
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        Settle();
    }
    void Undo() {
        view->OnCommand(CX::CEditCycle::kUndoCommand);
        Settle();
    }
};

CBarBench& Bench() {
    static CBarBench* bench = new CBarBench;
    return *bench;
}

void BM_ClefClickToRepaint(benchmark::State& state) {
    CBarBench& b = Bench();
    for (auto _ : state) {
        b.ClickClef();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClefClickToRepaint)->Unit(benchmark::kMillisecond);

void BM_MeterOfAllMeasures(benchmark::State& state) {
    CBarBench& b = Bench();
    auto* meter = dynamic_cast<CX::CMeterTool*>(b.tools->Tool(CX::CToolMgr::kMeter));
    const long last = b.song->GetConductor()->GetMeasureCount() - 1;
    for (auto _ : state) {
        if (!meter->SetTimeSignature(0, last)) state.SkipWithError("meter refused");
        b.Settle();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MeterOfAllMeasures)->Unit(benchmark::kMillisecond);

void BM_BarsPerLineOverTheSong(benchmark::State& state) {
    CBarBench& b = Bench();
    auto* layout = dynamic_cast<CX::CLayoutTool*>(b.tools->Tool(CX::CToolMgr::kLayout));
    for (auto _ : state) {
        if (!layout->BarsPerLine()) state.SkipWithError("bars per line refused");
        b.Settle();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarsPerLineOverTheSong)->Unit(benchmark::kMillisecond);

}  // namespace
