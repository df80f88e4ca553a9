// The score view on the generated song (the figures of GeneratedScore.h on 4
// tracks): every page to a PDF file, and one page drawn as page view draws it
// on the screen. The engraving benchmarks' 290 measures fill 15 Letter pages
// at four measures a system, so the song here runs on to 32 pages. The
// "ToPaint" benchmarks time from an input event posted to the view to the end
// of the paint that shows what it did, as a user meets it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include "BenchViewSteps.h"
#include "EditingBenchView.h"
#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/PrintController.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/view/LayOutOnPaper.h"

namespace {

using benchview::EnsureApplication;
using benchview::MidiFile;

// The generated song laid out on letter paper as page view lays it out.
class CBenchTarget : public CX::CPrintTarget {
public:
    CBenchTarget() {
        // The drawn symbols, as the program registers them at start.
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        CX::CStandInSongDocument::ReadMidiSong(MidiFile(), m_song);
        m_score = std::make_unique<KE::CScore>(m_song.get(), nullptr);
        ReEngraveAndLayOut();
    }
    ~CBenchTarget() override { m_score->WaitForLayout(); }
    KE::CSong* PrintSong() override { return m_song.get(); }
    KE::CScore* PrintScore() override { return m_score.get(); }
    KE::CUndoManager* PrintUndoManager() override { return nullptr; }
    QWidget* PrintWidget() override { return &m_widget; }
    bool IsPageView() const override { return true; }
    void SetPageView(bool) override {}
    void ReEngraveAndLayOut() override {
        KE::TestViews::LayOutOnPaper(*m_song, *m_score, CX::CPrinterPageSetupMgr::kPdfResolution);
    }

private:
    std::unique_ptr<KE::CSong> m_song;
    std::unique_ptr<KE::CScore> m_score;
    QWidget m_widget;
};

CBenchTarget& Target() {
    EnsureApplication();
    static CBenchTarget* target = new CBenchTarget;
    return *target;
}

void BM_PrintAllPagesToPdf(benchmark::State& state) {
    CBenchTarget& target = Target();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // BENCH_VIEW_PDF keeps the pages for a look.
    const QString keep = qEnvironmentVariable("BENCH_VIEW_PDF");
    printer.setOutputFileName(keep.isEmpty() ? dir.filePath("bench.pdf") : keep);
    CX::CPrintController controller(target);
    controller.SetPrinter(&printer);
    controller.SetDialogHook([](QPrinter&, CX::CPrintController::SPrintRequest&) { return true; });
    for (auto _ : state) controller.PrintAllPages();
    state.counters["pages"] = double(controller.PrintedPages().size());
}
BENCHMARK(BM_PrintAllPagesToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page drawn at screen resolution into the view's page image.
void BM_DrawPageOnScreen(benchmark::State& state) {
    CBenchTarget& target = Target();
    QImage image(816, 1056, QImage::Format_ARGB32_Premultiplied);
    long page = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        target.DrawPrintedPage(int(page), painter, QRectF(0, 0, image.width(), image.height()));
        page = (page + 1) % target.PrintScore()->GetPageCount();
    }
}
BENCHMARK(BM_DrawPageOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A score view of the MIDI file, shown at a window's size.
struct CShownView {
    std::unique_ptr<KE::CSong> song;
    std::unique_ptr<CX::CQVView> view;

    bool Open() {
        EnsureApplication();
        if (!CX::CStandInSongDocument::ReadMidiSong(MidiFile(), song)) return false;
        view = std::make_unique<CX::CQVView>(nullptr, song.get());
        view->resize(1000, 800);
        view->OnInitialUpdate();
        view->SetPageView(false);
        (void)view->grab();
        return true;
    }
    ~CShownView() { view.reset(); }
};

void BM_MidiFileOpenedToFirstPage(benchmark::State& state) {
    if (MidiFile().empty()) return state.SkipWithError("the MIDI file could not be written");
    for (auto _ : state) {
        CShownView shown;
        if (!shown.Open()) return state.SkipWithError("the MIDI file could not be read");
        state.PauseTiming();
        shown.view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MidiFileOpenedToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

CShownView& Shown() {
    static CShownView* shown = [] {
        auto* s = new CShownView;
        // The page benchmarks turn through the whole song, laid out.
        if (s->Open()) s->view->WaitForLayoutAndRefresh();
        return s;
    }();
    return *shown;
}

void BM_PageScrolledAndRedrawn(benchmark::State& state) {
    CX::CQVView& view = *Shown().view;
    bool down = true;
    for (auto _ : state) {
        view.OnVScroll(down ? CX::CQVView::kPageDown : CX::CQVView::kPageUp);
        down = !down;
        (void)view.grab();
    }
}
BENCHMARK(BM_PageScrolledAndRedrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTurn(benchmark::State& state) {
    CX::CQVView& view = *Shown().view;
    int index = 0, count = 0;
    for (auto _ : state) {
        view.GetPageInfo(index, count);
        if (index + 1 < count)
            view.NextPage(false, CX::CQVView::kPageTop);
        else
            view.GoToPage(0, false, CX::CQVView::kPageTop, false);
        (void)view.grab();
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomStepInWindowView(benchmark::State& state) {
    CX::CQVView& view = *Shown().view;
    view.SetWindowView();
    view.WaitForLayoutAndRefresh();
    bool in = true;
    for (auto _ : state) {
        // The repaint follows once the shown page is laid out; the worker
        // lays out the rest of the song outside the timing.
        in ? view.ZoomIn() : view.ZoomOut();
        in = !in;
        (void)view.grab();
        state.PauseTiming();
        view.WaitForLayoutAndRefresh();
        state.ResumeTiming();
    }
    view.SetPageView(false);
}
BENCHMARK(BM_ZoomStepInWindowView)->Unit(benchmark::kMillisecond)->UseRealTime();

// Watches a widget for the end of its next paint.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    ~CPaintWatch() override { m_widget.removeEventFilter(this); }
    // Posts the event to the widget and runs the event loop until the widget
    // has painted after handling it: the seconds from the post to the end of
    // that paint; negative when no paint came.
    double PostAndTimeToPaint(QEvent* event) {
        m_handled = m_painted = false;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::postEvent(&m_widget, event);
        while (!m_painted && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The filter sees the paint before the view draws it: the loop
        // returns once the view has drawn.
        return m_painted ? double(clock.nsecsElapsed()) / 1e9 : -1;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) m_handled = true;
        if (event->type() == QEvent::Paint && m_handled) m_painted = true;
        return false;
    }

private:
    QWidget& m_widget;
    bool m_handled = false;
    bool m_painted = false;
};

// The page keys of the window view: the view's own key handling, its scroll
// and the paint of the page it shows then.
void BM_PageKeyToPaint(benchmark::State& state) {
    CX::CQVView& view = *Shown().view;
    view.show();
    benchview::WaitUntilExposed(view);
    view.WaitForLayoutAndRefresh();
    CPaintWatch watch(view);
    bool down = true;
    for (auto _ : state) {
        const double seconds = watch.PostAndTimeToPaint(
            new QKeyEvent(QEvent::KeyPress, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier));
        if (seconds < 0) return state.SkipWithError("the page key painted nothing");
        state.SetIterationTime(seconds);
        down = !down;
    }
}
BENCHMARK(BM_PageKeyToPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

// A key that raises the page's first note a semitone, handled as the note
// tool's input router handles its keys (an event filter on the view): one
// step of the view's edit cycle around the note's pitch change, then the
// engraving and layout of its measure from the page shown.
class CRaiseNoteKey : public QObject {
public:
    explicit CRaiseNoteKey(CX::CCantrixView& view) : m_view(view) { view.installEventFilter(this); }
    ~CRaiseNoteKey() override { m_view.removeEventFilter(this); }
    bool raised = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Plus) return false;
        KE::CNoteHead* head = benchview::FirstNoteHead(m_view);
        CX::CViewEditLink* link = m_view.EditLink();
        raised = false;
        if (!head || !link || !link->Cycle().BeginEdit("Change Pitch")) return true;
        raised = head->ChangePitch(head->GetPitch() + 1, false);
        if (link->Cycle().EndEdit(-1, raised) && raised) m_view.EngraveAndLayout(m_view.GetCurrentPageMeasure(), true);
        return true;
    }

private:
    CX::CCantrixView& m_view;
};

void BM_OneNoteEditKeyToPaint(benchmark::State& state) {
    static auto* bench = new benchview::CEditingBench("bench_view");
    CX::CCantrixView& view = *bench->view;
    CRaiseNoteKey key(view);
    CPaintWatch watch(view);
    for (auto _ : state) {
        const std::vector<std::uint8_t> before = bench->SongBytes();
        const double seconds = watch.PostAndTimeToPaint(new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier));
        if (seconds < 0 || !key.raised) return state.SkipWithError("the key changed or painted nothing");
        state.SetIterationTime(seconds);
        state.PauseTiming();
        // The worker lays out the rest of the song outside the timing.
        bench->Settle();
        const bool changed = bench->SongBytes() != before;
        bench->Undo();
        state.ResumeTiming();
        if (!changed) return state.SkipWithError("the edit left the song as it was");
    }
}
BENCHMARK(BM_OneNoteEditKeyToPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
