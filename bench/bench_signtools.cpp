// The sign tools on the 32-page generated song of bench_view, in the
// program's frame with the tool manager: a click adding an eighth rest and a
// click adding an accent, each until the view has repainted, with their
// undo outside the timing. Run it on a core of its own:
// taskset -c 0 build/.../bench_signtools
#include <benchmark/benchmark.h>

#include <QPoint>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchViewSteps.h"
#include "ToolBenchWorld.h"
#include "app/tools/AccentTool.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/RestTool.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/symbols/NoteHead.h"

namespace {

struct CSignBench : benchview::CToolBenchWorld {
    QPoint restPoint, accentPoint;

    CSignBench() : CToolBenchWorld("bench_signtools") {
        (void)view->grab();
        // The page's first note head: the accent goes on it, the rest replaces its chord.
        KE::CNoteHead* head = benchview::FirstNoteHead(*view);
        if (!head) {
            std::fprintf(stderr, "bench_signtools: no note head\n");
            return;
        }
        accentPoint = benchview::HitCentre(*view, head);
        restPoint = accentPoint;
        Rest().entryValue = 240;
        Check([this] { return Click(CX::CToolMgr::kRest, restPoint); }, "rest");
        Check([this] { return Click(CX::CToolMgr::kAccent, accentPoint); }, "accent");
    }
    CX::CRestTool& Rest() { return *dynamic_cast<CX::CRestTool*>(tools->Tool(CX::CToolMgr::kRest)); }
    // The timed edit must really change the song and its undo give it back.
    template <class F>
    void Check(F edit, const char* what) {
        const std::vector<std::uint8_t> before = SongBytes();
        edit();
        const bool changed = SongBytes() != before;
        Undo();
        if (!changed || SongBytes() != before)
            std::fprintf(stderr, "bench_signtools: %s or its undo did nothing\n", what);
    }
    bool Click(CX::CToolMgr::EKind kind, QPoint point) {
        tools->MouseModes().OnAddMode();
        tools->SetCurrentTool(tools->Tool(kind));
        const bool handled = tools->Tool(kind)->OnLButtonDown(view, Qt::NoModifier, point);
        Settle();
        return handled;
    }
};

CSignBench& Bench() {
    static CSignBench* bench = new CSignBench;
    return *bench;
}

void BM_ClickAddRestToRepaint(benchmark::State& state) {
    CSignBench& b = Bench();
    for (auto _ : state) {
        b.Click(CX::CToolMgr::kRest, b.restPoint);
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickAddRestToRepaint)->Unit(benchmark::kMillisecond);

void BM_ClickAddAccentToRepaint(benchmark::State& state) {
    CSignBench& b = Bench();
    for (auto _ : state) {
        b.Click(CX::CToolMgr::kAccent, b.accentPoint);
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickAddAccentToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
