// The graph tool on the 32-page generated song of bench_view, in the
// program's frame with the tool manager and the volume graph shown: each
// mouse move of a curve drawing, until the view has repainted. The drag's
// release and undo run outside the timing. Run it on a core of its own:
// taskset -c 0 build/.../bench_graphtool
#include <benchmark/benchmark.h>

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ToolBenchWorld.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/tools/ContinuousEventTool.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/ControllerGraph.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"

namespace {

struct CGraphBench : benchview::CToolBenchWorld {
    // The drag's path across the first system of the page, a point every 60 ticks.
    std::vector<QPoint> path;
    std::size_t next = 0;

    CGraphBench() : CToolBenchWorld("bench_graphtool") {
        frame.OnCmdMsg(CX::CCantrixMainFrame::kGraphVolume);
        tools->MouseModes().OnAddMode();
        tools->SetCurrentTool(&Graph());
        Graph().SelectGraphKind(CX::CContinuousEventTool::kVolume);
        Graph().SetDrawMode(CX::CContinuousEventTool::kCurve);
        (void)view->grab();
        MakePath();
        if (path.size() < 8) {
            std::fprintf(stderr, "bench_graphtool: no path on the page\n");
            return;
        }
        const std::vector<std::uint8_t> before = SongBytes();
        Press();
        for (std::size_t i = 1; i < path.size(); ++i) Move();
        Release();
        const bool changed = SongBytes() != before;
        Undo();
        if (!changed || SongBytes() != before)
            std::fprintf(stderr, "bench_graphtool: the drag or its undo did nothing\n");
    }
    CX::CContinuousEventTool& Graph() {
        return *dynamic_cast<CX::CContinuousEventTool*>(tools->Tool(CX::CToolMgr::kGraph));
    }
    void MakePath() {
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        if (!page || page->GetSystems().empty()) return;
        KE::CSystem* system = page->GetSystems().front();
        KE::CStaff* staff = system->GetFirstVisibleStaff();
        if (!staff) return;
        auto dc = view->ClientContextForRegion();
        const KE::CGraphBand band = KE::GetGraphBand(*staff, dc.get());
        const long top = system->GetAbsoluteOrigin().y + staff->GetTopLine();
        int i = 0;
        for (long m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m)
            for (long t = 0; t < 1920; t += 60, ++i) {
                KE::CPoint p;
                if (!page->GetStaffPointOfLocation(staff->GetTrack(), KE::CLocation(m, KE::CSlice::FromTicks(t)), p))
                    continue;
                const long y = top + band.bottom - band.Height() * (10 + (i * 7) % 80) / 100;
                path.push_back(view->PageToDevice(QRect(int(p.x), int(y), 1, 1)).topLeft());
            }
    }
    void Press() {
        next = 0;
        Graph().OnLButtonDown(view, Qt::NoModifier, path[next++]);
        Settle();
    }
    void Move() {
        Graph().OnMouseMove(view, Qt::NoModifier, path[next++]);
        Settle();
    }
    void Release() {
        Graph().OnLButtonUp(view, Qt::NoModifier, path[next - 1]);
        Settle();
    }
};

CGraphBench& Bench() {
    static CGraphBench* bench = new CGraphBench;
    return *bench;
}

void BM_CurveDrawingMouseMoveToRepaint(benchmark::State& state) {
    CGraphBench& b = Bench();
    if (b.path.size() < 8) {
        state.SkipWithError("no path");
        return;
    }
    b.next = 0;
    for (auto _ : state) {
        // A new drag at the start and whenever the path is done, the old one undone.
        if (b.next == 0 || b.next >= b.path.size()) {
            state.PauseTiming();
            if (b.next != 0) {
                b.Release();
                b.Undo();
            }
            b.Press();
            state.ResumeTiming();
        }
        b.Move();
    }
    b.Release();
    b.Undo();
}
BENCHMARK(BM_CurveDrawingMouseMoveToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
