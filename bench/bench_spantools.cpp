// The slur tool on the 32-page generated song of bench_view, in the
// program's frame with the tool manager: a click on the page's first note
// starts a slur whose end follows the mouse; each timed step is one mouse
// move of that drag until the view has repainted. Run it on a core of its own:
// taskset -c 0 build/.../bench_spantools
#include <benchmark/benchmark.h>

#include <QEvent>
#include <QPoint>
#include <QRect>

#include <cstdio>

#include "BenchViewSteps.h"
#include "ToolBenchWorld.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/SlurTool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/symbols/NoteHead.h"

namespace {

struct CSpanBench : benchview::CToolBenchWorld {
    QPoint press, near, far;

    CSpanBench() : CToolBenchWorld("bench_spantools") {
        (void)view->grab();
        // The slur starts on the page's first note and its end goes to and fro
        // over the next two beats.
        KE::CNoteHead* head = benchview::FirstNoteHead(*view);
        if (!head || !head->GetChord()) {
            std::fprintf(stderr, "bench_spantools: no note head\n");
            return;
        }
        press = benchview::HitCentre(*view, head);
        const int beat = view->PageToDevice(QRect(0, 0, 400, 1)).width();
        near = press + QPoint(beat, 0);
        far = press + QPoint(2 * beat, 0);
        tools->MouseModes().OnAddMode();
        tools->SetCurrentTool(tools->Tool(CX::CToolMgr::kSlur));
        benchview::SendMouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        if (!view->IsHandleDragging()) std::fprintf(stderr, "bench_spantools: the slur drag did not start\n");
    }
    // One move of the drag, until the view has repainted.
    void Move(QPoint point) {
        benchview::SendMouse(*view, QEvent::MouseMove, point, Qt::LeftButton, Qt::LeftButton);
        view->repaint();
    }
};

CSpanBench& Bench() {
    static CSpanBench* bench = new CSpanBench;
    return *bench;
}

void BM_SlurEndDragMoveToRepaint(benchmark::State& state) {
    CSpanBench& b = Bench();
    bool toFar = true;
    for (auto _ : state) {
        b.Move(toFar ? b.far : b.near);
        toFar = !toFar;
    }
    if (!b.view->IsHandleDragging()) state.SkipWithError("the drag ended");
}
BENCHMARK(BM_SlurEndDragMoveToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
