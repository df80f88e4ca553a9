// The score view on the generated song (the figures of GeneratedScore.h on 4
// tracks): every page to a PDF file, and one page drawn as page view draws it
// on the screen. The engraving benchmarks' 290 measures fill 15 Letter pages
// at four measures a system, so the song here runs on to 32 pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/PrintController.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "app/view/QVView.h"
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
        s->Open();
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

}  // namespace
