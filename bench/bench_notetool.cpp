// The note tool on the 32-page generated song of bench_view: a note added at
// the keyboard's insertion point (the Insert key's edit) until the view has
// repainted, and its undo. Run it on a core of its own:
// taskset -c 0 build/.../bench_notetool
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/tools/NoteToolEntry.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/layout/Page.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace {

// The song in a window view that edits through the edit cycle, with the
// note tool's entry on it and its insertion point in the second measure.
struct CNoteBenchView {
    std::unique_ptr<KE::CSong> song;
    std::unique_ptr<CX::CCantrixView> view;
    std::unique_ptr<CX::CNoteToolEntry> entry;
    KE::CTrack* track = nullptr;

    CNoteBenchView() {
        benchview::EnsureApplication();
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(benchview::MidiFile(), song);
        if (!read.ok || !song) std::fprintf(stderr, "bench_notetool: %s\n", read.Text().c_str());
        view = std::make_unique<CX::CCantrixView>(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        view->resize(1000, 800);
        view->show();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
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
        Insert();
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

}  // namespace
