// The lyric tool on the 32-page generated song of bench_view, in the
// program's frame with the tool manager: with the in-place editor open on a
// lyric, a syllable typed and Space to the next note (which adds its lyric
// and opens the editor there), until the view has repainted; the undo runs
// outside the timing. Run it on a core of its own:
// taskset -c 0 build/.../bench_texttools
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchViewSteps.h"
#include "ToolBenchWorld.h"
#include "app/tools/LyricTool.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "scrivel/layout/Page.h"
#include "scrivel/symbols/NoteHead.h"

namespace {

struct CTextToolBench : benchview::CToolBenchWorld {
    QPoint lyricPoint;

    CTextToolBench() : CToolBenchWorld("bench_texttools") {
        (void)view->grab();
        // Under the page's first note head, in its staff's lyric row.
        KE::CNoteHead* head = benchview::FirstNoteHead(*view);
        KE::CLocation at;
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        KE::CPoint staff;
        if (!head || !page || !head->GetOwnLocation(at) ||
            !page->GetStaffPointOfLocation(head->GetTrack(), at, staff)) {
            std::fprintf(stderr, "bench_texttools: no note head\n");
            return;
        }
        lyricPoint = view->PageToDevice(QRect(int(staff.x), int(staff.y) + 14 * 16, 1, 1)).topLeft() + QPoint(2, 0);
        const std::vector<std::uint8_t> before = SongBytes();
        Open();
        TypeSyllableAndSpace();
        const bool changed = SongBytes() != before;
        Close();
        if (!changed || SongBytes() != before)
            std::fprintf(stderr, "bench_texttools: the lyric (%s) or its undo did nothing\n",
                         changed ? "typed" : "not typed");
    }
    CX::CEditTextCtl* Editor() const {
        CX::CEditTextCtl* editor = CX::CEditTextCtl::Find(*view);
        return editor && editor->IsActive() ? editor : nullptr;
    }
    // The lyric tool's editor on a new lyric under the first note.
    void Open() {
        tools->MouseModes().OnAddMode();
        tools->SwitchToTool(tools->Tool(CX::CToolMgr::kLyric));
        tools->Tool(CX::CToolMgr::kLyric)->OnLButtonDown(view, Qt::NoModifier, lyricPoint);
        Settle();
        if (!Editor()) std::fprintf(stderr, "bench_texttools: no editor\n");
    }
    static void Key(QWidget* target, Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    }
    void TypeSyllableAndSpace() {
        if (CX::CEditTextCtl* editor = Editor()) {
            Key(editor, Qt::Key_L, QStringLiteral("l"));
            Key(editor, Qt::Key_A, QStringLiteral("a"));
            Key(editor, Qt::Key_Space, QStringLiteral(" "));
        }
        Settle();
    }
    // Esc takes back the empty next lyric's add; the first add and its
    // syllable go by undo.
    void Close() {
        if (CX::CEditTextCtl* editor = Editor()) Key(editor, Qt::Key_Escape, QString());
        Settle();
        for (int i = 0; i < 2; ++i) view->OnCommand(CX::CEditCycle::kUndoCommand);
        Settle();
    }
};

CTextToolBench& Bench() {
    static CTextToolBench* bench = new CTextToolBench;
    return *bench;
}

void BM_LyricSyllableAndSpaceToRepaint(benchmark::State& state) {
    CTextToolBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.Open();
        state.ResumeTiming();
        b.TypeSyllableAndSpace();
        state.PauseTiming();
        b.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LyricSyllableAndSpaceToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
