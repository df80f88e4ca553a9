// The note tool on the 32-page generated song of bench_view: a note added at
// the keyboard's insertion point (the Insert key's edit) until the view has
// repainted, and its undo; one move of a selected note's pitch drag with
// the repaint of its ghost. Run it on a core of its own:
// taskset -c 0 build/.../bench_notetool
#include <benchmark/benchmark.h>

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchViewSteps.h"
#include "EditingBenchView.h"
#include "ToolBenchWorld.h"
#include "app/tools/NoteTool.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace {

// Counts the paint events a widget gets.
struct CPaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The song in a window view that edits through the edit cycle, with the
// note tool's entry on it and its insertion point in the second measure.
struct CNoteBenchView : benchview::CEditingBench {
    std::unique_ptr<CX::CNoteToolEntry> entry;
    KE::CTrack* track = benchview::FirstStaffTrack(*song);

    CNoteBenchView() : CEditingBench("bench_notetool") {
        entry = std::make_unique<CX::CNoteToolEntry>(*view);
        entry->OnEntryCommand(10240);  // eighths
        CX::CNoteToolEntry::SHit hit;
        if (!entry->HitTest(StaffPoint(1, 240, 3), hit)) std::fprintf(stderr, "bench_notetool: no staff hit\n");
        entry->SetInsertionFromHit(hit);
        (void)view->grab();
        // The timed edit must really add a note and its undo take it away.
        const std::vector<std::uint8_t> before = SongBytes();
        CPaintCounter counter;
        view->installEventFilter(&counter);
        Insert();
        view->removeEventFilter(&counter);
        if (counter.paints == 0) std::fprintf(stderr, "bench_notetool: the insert repainted nothing\n");
        const bool added = SongBytes() != before;
        Undo();
        if (!added || SongBytes() != before) std::fprintf(stderr, "bench_notetool: insert or undo did nothing\n");
    }
    // A device point on the first track's staff, `steps` staff steps below its top line.
    QPoint StaffPoint(long measure, long ticks, int steps) const {
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        KE::CPoint p;
        if (!page || !page->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p))
            std::fprintf(stderr, "bench_notetool: no staff point\n");
        const QRect one = view->PageToDevice(QRect(int(p.x), int(p.y), 1, 1));
        const QRect step = view->PageToDevice(QRect(int(p.x), int(p.y), 1, 16));
        return one.topLeft() + QPoint(2, steps * step.height());
    }
    void Insert() {
        if (!entry->AddNoteAtInsertionPoint()) std::fprintf(stderr, "bench_notetool: insert refused\n");
        Settle();
    }
};

CNoteBenchView& Bench() {
    static CNoteBenchView* bench = new CNoteBenchView;
    return *bench;
}

void BM_InsertNoteToRepaint(benchmark::State& state) {
    CNoteBenchView& b = Bench();
    for (auto _ : state) {
        b.Insert();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertNoteToRepaint)->Unit(benchmark::kMillisecond);

void BM_UndoInsertToRepaint(benchmark::State& state) {
    CNoteBenchView& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.Insert();
        state.ResumeTiming();
        b.Undo();
    }
}
BENCHMARK(BM_UndoInsertToRepaint)->Unit(benchmark::kMillisecond);

// The tool manager's note tool, its other tools stand-ins.
std::unique_ptr<CX::CTool> MakeNoteToolOnly(CX::CToolMgr::EKind kind, CX::CToolMgr& manager) {
    if (kind != CX::CToolMgr::kNote) return nullptr;
    return std::make_unique<CX::CNoteTool>(manager);
}

// The song in the program's frame with the tool manager and the note tool,
// the first note of the page selected and pressed for a pitch drag.
struct CDragBench : benchview::CToolBenchWorld {
    CX::CNoteTool* noteTool = dynamic_cast<CX::CNoteTool*>(tools->Tool(CX::CToolMgr::kNote));
    QPoint above, below;

    CDragBench() : CToolBenchWorld("bench_notetool", &MakeNoteToolOnly) {
        (void)view->grab();
        KE::CNoteHead* head = benchview::FirstNoteHead(*view);
        if (!head || !noteTool) {
            std::fprintf(stderr, "bench_notetool: no note to drag\n");
            return;
        }
        const KE::CLocation at = head->GetChord()->GetChordLocation();
        KE::CTrack* track = head->GetChord()->GetTrack();
        const QPoint start = PointOfStep(track, at, head->m_step);
        above = PointOfStep(track, at, head->m_step - 1);
        below = PointOfStep(track, at, head->m_step + 1);
        view->GetScore()->ClearSelection(false);
        view->GetScore()->SelectObject(head, 1);
        noteTool->dragNotePitches = true;
        benchview::SendMouse(*view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        Move(above);
        const int up = noteTool->DragPitch();
        Move(below);
        CPaintCounter counter;
        view->installEventFilter(&counter);
        Move(above);
        view->removeEventFilter(&counter);
        if (!noteTool->IsPitchDragActive() || up != noteTool->DragPitch() || counter.paints == 0)
            std::fprintf(stderr, "bench_notetool: the drag does not follow\n");
    }
    // The middle of the points the hit test puts on a staff step at the time.
    QPoint PointOfStep(KE::CTrack* track, const KE::CLocation& at, long step) {
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        KE::CPoint p;
        CX::CNoteToolEntry& entry = noteTool->Entry();
        if (!page || !page->GetStaffPointOfLocation(track, at, p)) return {};
        const QPoint top = view->PageToDevice(QRect(int(p.x), int(p.y) - 400, 1, 1)).topLeft() + QPoint(2, 0);
        int first = -1, last = -1;
        for (int dy = 0; dy < 600; ++dy) {
            CX::CNoteToolEntry::SHit hit;
            const bool on = entry.HitTest(top + QPoint(0, dy), hit) && hit.track == track && hit.staffStep == step;
            if (on && first < 0) first = dy;
            if (on) last = dy;
            if (!on && first >= 0) break;
        }
        return top + QPoint(0, (first + last) / 2);
    }
    // One move of the drag until the view has repainted.
    void Move(QPoint point) {
        benchview::SendMouse(*view, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
        view->repaint();
    }
};

CDragBench& Drag() {
    static CDragBench* drag = new CDragBench;
    return *drag;
}

void BM_PitchDragMoveToRepaint(benchmark::State& state) {
    CDragBench& d = Drag();
    bool up = true;
    for (auto _ : state) {
        d.Move(up ? d.above : d.below);
        up = !up;
    }
}
BENCHMARK(BM_PitchDragMoveToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
