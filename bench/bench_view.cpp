// The score view's printing on the generated song (GeneratedScore.h, 290
// measures of 4 staves): every page to a PDF file, and one page drawn as page
// view draws it on the screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include "GeneratedScore.h"
#include "app/view/PrintController.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"

namespace {

void EnsureApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The generated song laid out on letter paper as page view lays it out.
class CBenchTarget : public CX::CPrintTarget {
public:
    CBenchTarget() {
        m_score = std::make_unique<KE::CScore>(m_generated.song.get(), nullptr);
        ReEngraveAndLayOut();
    }
    ~CBenchTarget() override { m_score->WaitForLayout(); }
    KE::CSong* PrintSong() override { return m_generated.song.get(); }
    KE::CScore* PrintScore() override { return m_score.get(); }
    KE::CUndoManager* PrintUndoManager() override { return nullptr; }
    QWidget* PrintWidget() override { return &m_widget; }
    bool IsPageView() const override { return true; }
    void SetPageView(bool) override {}
    void ReEngraveAndLayOut() override {
        KE::CStaffArrangement* part = m_generated.song->GetCurrentStaffArrangement();
        auto dc = KE::CreateMeasuringContext(CX::CPrinterPageSetupMgr::kPdfResolution);
        const KE::CSize size = KE::GetLogicalPageSize(part->GetPageOptions(), *dc);
        m_score->SetPageSize(size.cx, size.cy);
        KE::CRepaginationRequest request;
        request.pageWidth = size.cx;
        request.pageHeight = size.cy;
        static KE::CEngraveLayoutHooks hooks;
        request.hooks = &hooks;
        KE::CDrawnEngravingPass pass;
        KE::EngraveAndRepaginate(*m_generated.song, *m_score, std::move(dc), request, &pass);
        m_score->WaitForLayout();
    }

private:
    enbench::GeneratedSong m_generated;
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
    printer.setOutputFileName(dir.filePath("bench.pdf"));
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

}  // namespace
