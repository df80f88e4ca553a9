// The note tool on the 32-page generated song of bench_view: a note added at
// the keyboard's insertion point (the Insert key's edit) until the view has
// repainted, and its undo; one move of a selected note's pitch drag with
// the repaint of its ghost. Run it on a core of its own:
// taskset -c 0 build/.../bench_notetool
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "EditingBenchView.h"
#include "GeneratedViewSong.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInSongDocument.h"
#include "app/tools/NoteTool.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolsLayer.h"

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
struct CNoteBenchView {
    std::unique_ptr<KE::CSong> song;
    std::unique_ptr<CX::CCantrixView> view;
    std::unique_ptr<CX::CNoteToolEntry> entry;
    KE::CTrack* track = nullptr;

    CNoteBenchView() {
        view = benchview::OpenEditingView("bench_notetool", song);
        KE::CTrackList* list = song->GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos && !track;) {
            KE::CTrack* t = list->GetNext(pos);
            if (!t->IsConductor()) track = t;
        }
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
    std::vector<std::uint8_t> SongBytes() const {
        std::vector<std::uint8_t> out;
        song->SaveToMemory(out);
        return out;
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
    void Settle() {
        view->GetScore()->WaitForLayout();
        view->repaint();
    }
    void Insert() {
        if (!entry->AddNoteAtInsertionPoint()) std::fprintf(stderr, "bench_notetool: insert refused\n");
        Settle();
    }
    void Undo() {
        view->OnCommand(CX::CEditCycle::kUndoCommand);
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

// The song in the program's frame with the tool manager and the note tool,
// the first note of the page selected and pressed for a pitch drag.
struct CDragBench {
    // The application and the layers come before the frame's widgets.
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
    CX::CNoteTool* noteTool = nullptr;
    QPoint above, below;

    CDragBench() {
        const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(benchview::MidiFile(), song);
        if (!read.ok || !song) std::fprintf(stderr, "bench_notetool: %s\n", read.Text().c_str());
        view = new CX::CCantrixView(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        frame.resize(1000, 800);
        child = frame.AddChild(view);
        child->showMaximized();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        tools = std::make_unique<CX::CToolMgr>(frame, [this](CX::CToolMgr::EKind kind, CX::CToolMgr& manager) {
            std::unique_ptr<CX::CTool> tool;
            if (kind == CX::CToolMgr::kNote) {
                auto note = std::make_unique<CX::CNoteTool>(manager);
                noteTool = note.get();
                tool = std::move(note);
            }
            return tool;
        });
        tools->AttachView(view);
        frame.show();
        benchview::WaitUntilExposed(frame);
        (void)view->grab();
        KE::CDescendentIterator it;
        auto* head = dynamic_cast<KE::CNoteHead*>(
            view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, true));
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
        Send(QEvent::MouseButtonPress, start, Qt::LeftButton);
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
    void Send(QEvent::Type type, QPoint point, Qt::MouseButton button) {
        QMouseEvent event(type, point, view->mapToGlobal(point), button, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    // One move of the drag until the view has repainted.
    void Move(QPoint point) {
        Send(QEvent::MouseMove, point, Qt::NoButton);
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
