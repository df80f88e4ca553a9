// The score view's clipboard edits on the 32-page generated song of
// bench_view: a one-measure cut to its repaint, its undo, a paste of 16
// measures of the 4 staves to its repaint, and the in-place text editor's
// opening. Run it on a core of its own:
// taskset -c 0 build/.../bench_clip
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <vector>

#include "EditingBenchView.h"
#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/CantrixView.h"
#include "app/view/ClipboardCommands.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/RangeSelection.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace {

// The song in a window view that edits through the edit cycle.
struct CClipView : benchview::CEditingBench {
    std::vector<KE::CTrack*> tracks;

    CClipView() : CEditingBench("bench_clip") {
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false))
            if (!s->GetTrack()->IsConductor()) tracks.push_back(s->GetTrack());
    }
    void Region(KE::CTrack* first, KE::CTrack* last, int from, int to) {
        CX::CRangeSelection& r = view->Region();
        r.State = KE::CRangeSelectionEngine::kComplete;
        r.FromTrack = first;
        r.ToTrack = last;
        r.StartLocation = KE::CLocation(from, KE::g_sliceZero);
        r.EndLocation = KE::CLocation(to, KE::g_sliceZero);
    }
    // The command's edit, its layout and the repaint it causes.
    void RunAndRepaint(int command) {
        view->OnCommand(command);
        Settle();
    }
};

CClipView& Clip() {
    static CClipView* clip = new CClipView;
    return *clip;
}

void BM_CutOneMeasureToRepaint(benchmark::State& state) {
    CClipView& c = Clip();
    for (auto _ : state) {
        c.Region(c.tracks.front(), c.tracks.front(), 2, 3);
        c.RunAndRepaint(CX::CClipboardCommands::kCmdCut);
        state.PauseTiming();
        c.RunAndRepaint(CX::CEditCycle::kUndoCommand);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutOneMeasureToRepaint)->Unit(benchmark::kMillisecond);

void BM_UndoCutToRepaint(benchmark::State& state) {
    CClipView& c = Clip();
    for (auto _ : state) {
        state.PauseTiming();
        c.Region(c.tracks.front(), c.tracks.front(), 2, 3);
        c.RunAndRepaint(CX::CClipboardCommands::kCmdCut);
        state.ResumeTiming();
        c.RunAndRepaint(CX::CEditCycle::kUndoCommand);
    }
}
BENCHMARK(BM_UndoCutToRepaint)->Unit(benchmark::kMillisecond);

void BM_Paste16MeasuresOf4StavesToRepaint(benchmark::State& state) {
    CClipView& c = Clip();
    c.Region(c.tracks.front(), c.tracks.back(), 20, 36);
    c.view->OnCommand(CX::CClipboardCommands::kCmdCopy);
    for (auto _ : state) {
        c.Region(c.tracks.front(), c.tracks.back(), 0, 16);
        c.RunAndRepaint(CX::CClipboardCommands::kCmdPaste);
        state.PauseTiming();
        c.RunAndRepaint(CX::CEditCycle::kUndoCommand);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste16MeasuresOf4StavesToRepaint)->Unit(benchmark::kMillisecond);

void BM_InPlaceEditorOpens(benchmark::State& state) {
    CClipView& c = Clip();
    // Lyrics on the first measures; the editor opens on the first object of
    // the page that holds text.
    c.Region(c.tracks.front(), c.tracks.front(), 0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("la li lo lu"));
    c.RunAndRepaint(CX::CClipboardCommands::kCmdPasteLyrics);
    KE::CDescendentIterator it;
    KE::COndrel* text = c.view->GetCurrentPage()->GetFirstDescendentOfClass(it, &KE::CLyric::classCLyric, true, 1,
                                                                            true);
    if (!text) {
        state.SkipWithError("no text on the first page");
        return;
    }
    CX::CEditTextCtl& editor = CX::CEditTextCtl::For(*c.view);
    for (auto _ : state) {
        editor.BeginTextEdit(text, false, Qt::black, 0, 0);
        QApplication::processEvents();
        state.PauseTiming();
        editor.CommitEdit(true);
        c.view->GetScore()->WaitForLayout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InPlaceEditorOpens)->Unit(benchmark::kMillisecond);

}  // namespace
