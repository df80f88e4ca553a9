// The bar family's tools on the 32-page generated song of bench_view: a
// click adding a clef until the view has repainted, a meter change over all
// measures and bars per line over the whole song, each with its step undone
// between runs. Run it on a core of its own: taskset -c 0 build/.../bench_bartools
#include <benchmark/benchmark.h>

#include <QPoint>
#include <QRect>

#include <cstdio>

#include "BenchViewSteps.h"
#include "ToolBenchWorld.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/ClefTool.h"
#include "app/tools/LayoutTool.h"
#include "app/tools/MeterTool.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Page.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "undo/UndoManager.h"

namespace {

// The song in the program's frame with the bar family's tools and scripted dialogs.
struct CBarBench : benchview::CToolBenchWorld {
    CX::CBarToolDialogs dialogs;
    // The base constructor has read the song by the time this initialiser runs.
    KE::CTrack* track = benchview::FirstStaffTrack(*song);
    bool threeFour = true;

    // Prepares the tools once, outside any timing, and proves with a trial click that the clef
    // tool really edits the song. The trial is undone, so the first benchmark starts from the song
    // as read.
    CBarBench() : CToolBenchWorld("bench_bartools", &CX::MakeBarFamilyTool) {
        (void)view->grab();
        CX::CBarToolDialogs::Install(&dialogs);
        // Answers in place of a user. The grouping is taken from the meter just chosen, so the two
        // always agree. The callback captures this object, which must therefore stay alive and in
        // place.
        dialogs.meter = [this](CX::CBarToolDialogs::SMeter& m) {
            m.meter = threeFour ? KE::CMeterDef(3, 4) : KE::CMeterDef(2, 4);
            m.grouping = m.meter.GetDefaultBeatGrouping();
            return true;
        };
        dialogs.barsPerLine = [this](int& count, CX::CBarToolDialogs::SMeasureRange& range) {
            count = 4;
            range.from = 1;
            // The range counts measures from 1, while SetTimeSignature below is given indexes from
            // 0: a song of 620 measures is 1 to 620 here and 0 to 619 there.
            range.to = song->GetConductor()->GetMeasureCount();
            return true;
        };
        auto* clef = dynamic_cast<CX::CClefTool*>(tools->Tool(CX::CToolMgr::kClef));
        tools->MouseModes().OnAddMode();
        tools->SwitchToTool(clef);
        clef->clefCommand = 9001;  // bass
        // Exactly one new undo step is expected. Anything else is reported on stderr, and the run
        // goes on.
        const int steps = Steps();
        ClickClef();
        if (Steps() != steps + 1) std::fprintf(stderr, "bench_bartools: the clef click made no step\n");
        Undo();
    }
    int Steps() { return song->GetActiveUndoManager()->GetCount(); }
    // Turns a song location into a point in the view. PageToDevice is given a rectangle, so the
    // page point travels as one of size 1 by 1. The offset of 2 right and 8 down is added after
    // the conversion, in device units.
    QPoint StaffPoint(long measure, long ticks) const {
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        KE::CPoint p;
        if (!page || !page->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p))
            std::fprintf(stderr, "bench_bartools: no staff point\n");
        return view->PageToDevice(QRect(int(p.x), int(p.y), 1, 1)).topLeft() + QPoint(2, 8);
    }
    // Clicks one quarter into the second measure: measure index 1, tick 480. The point is looked
    // up anew each time, from the page as it is then laid out. Settle belongs to the step, so
    // callers time the layout and repaint too.
    void ClickClef() {
        benchview::Click(*view, StaffPoint(1, 480));
        Settle();
    }
};

// The benchmarks share this one object, built on first use, so each must undo its edit before the
// next run. It is never deleted, so its widgets are not destroyed at exit.
CBarBench& Bench() {
    static CBarBench* bench = new CBarBench;
    return *bench;
}

void BM_ClefClickToRepaint(benchmark::State& state) {
    CBarBench& b = Bench();
    for (auto _ : state) {
        b.ClickClef();
        state.PauseTiming();
        // Undo settles the view as well, so no leftover layout falls into the next timed click.
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClefClickToRepaint)->Unit(benchmark::kMillisecond);

void BM_MeterOfAllMeasures(benchmark::State& state) {
    CBarBench& b = Bench();
    auto* meter = dynamic_cast<CX::CMeterTool*>(b.tools->Tool(CX::CToolMgr::kMeter));
    // Index of the last measure, as the range includes both ends.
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
        // The command's own return does not end the timing: the new layout and its repaint are
        // waited for before the clock pauses.
        b.Settle();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarsPerLineOverTheSong)->Unit(benchmark::kMillisecond);

}  // namespace
