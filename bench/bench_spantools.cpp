// The slur tool on the 32-page generated song of bench_view, in the
// program's frame with the tool manager: a click on the page's first note
// starts a slur whose end follows the mouse; each timed step is one mouse
// move of that drag until the view has repainted. Run it on a core of its own:
// taskset -c 0 build/.../bench_spantools
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <memory>

#include "GeneratedViewSong.h"
#include "ToolBenchWorld.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInSongDocument.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/SlurTool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace {

struct CSpanBench : benchview::CToolBenchWorld {
    QPoint press, near, far;

    CSpanBench() : CToolBenchWorld("bench_spantools") {
        (void)view->grab();
        // The slur starts on the page's first note and its end goes to and fro
        // over the next two beats.
        KE::CDescendentIterator it;
        auto* head = dynamic_cast<KE::CNoteHead*>(
            view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, true));
        if (!head || !head->GetChord()) {
            std::fprintf(stderr, "bench_spantools: no note head\n");
            return;
        }
        auto dc = view->ClientContextForRegion();
        const KE::CRect b = head->GetAbsoluteHitBounds(dc.get());
        press = view->PageToDevice(QRect(int(b.left), int(b.top), int(b.Width()), int(b.Height()))).center();
        const int beat = view->PageToDevice(QRect(0, 0, 400, 1)).width();
        near = press + QPoint(beat, 0);
        far = press + QPoint(2 * beat, 0);
        tools->MouseModes().OnAddMode();
        tools->SetCurrentTool(tools->Tool(CX::CToolMgr::kSlur));
        Send(QEvent::MouseButtonPress, press, Qt::LeftButton);
        if (!view->IsHandleDragging()) std::fprintf(stderr, "bench_spantools: the slur drag did not start\n");
    }
    void Send(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, view->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    // One move of the drag, until the view has repainted.
    void Move(QPoint point) {
        Send(QEvent::MouseMove, point, Qt::LeftButton);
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
