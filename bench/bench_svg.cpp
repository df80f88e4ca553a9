// SVG pages of the generated song laid out on letter paper at the vector
// pages' 1200 dpi, as songtool writes them: our writer, which writes each
// glyph once per page, beside Qt's SVG generator, which writes every glyph's
// outline where it stands. Counters: bytes per page.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>
#include <memory>

#include "GeneratedScore.h"
#include "scrivel/draw/SvgPageWriter.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"

namespace {

using namespace KE;

constexpr LONG kDpi = 1200;

struct PagedSong {
    std::unique_ptr<CScore> score;
    QSize pixels;

    PagedSong() {
        static int argc = 1;
        static char name[] = "bench_svg";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        CSong& song = *enbench::Song().song;
        score = std::make_unique<CScore>(&song, nullptr);
        auto dc = CreateMeasuringContext(kDpi);
        const CPageOptions& paper = song.GetCurrentStaffArrangement()->GetPageOptions();
        const CSize size = GetLogicalPageSize(paper, *dc);
        CRepaginationRequest request;
        request.pageWidth = size.cx;
        request.pageHeight = size.cy;
        static CEngraveLayoutHooks hooks;
        request.hooks = &hooks;
        CDrawnEngravingPass pass;
        EngraveAndRepaginate(song, *score, std::move(dc), request, &pass);
        score->WaitForLayout();
        double w = 0, h = 0;
        GetPaperInches(paper, w, h);
        pixels = QSize(int(std::lround(w * kDpi)), int(std::lround(h * kDpi)));
    }
};

PagedSong& Paged() {
    static PagedSong p;
    return p;
}

const CPageDrawingOptions kOptions{80, 64, false};

void BM_SvgPageGlyphsOnce(benchmark::State& state) {
    PagedSong& p = Paged();
    const LONG pages = p.score->GetPageCount();
    size_t bytes = 0, drawn = 0;
    LONG page = 0;
    for (auto _ : state) {
        CSvgPageWriter svg(p.pixels, int(kDpi));
        QPainter painter(&svg);
        DrawPage(*p.score, page, painter, p.pixels.width(), p.pixels.height(), kOptions);
        painter.end();
        bytes += svg.Document().size();
        ++drawn;
        page = (page + 1) % pages;
    }
    state.counters["bytes"] = double(bytes) / double(drawn);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_SvgPageGlyphsOnce)->Unit(benchmark::kMillisecond);

void BM_SvgPageQtGenerator(benchmark::State& state) {
    PagedSong& p = Paged();
    const LONG pages = p.score->GetPageCount();
    size_t bytes = 0, drawn = 0;
    LONG page = 0;
    for (auto _ : state) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(int(kDpi));
        svg.setSize(p.pixels);
        svg.setViewBox(QRect(QPoint(0, 0), p.pixels));
        QPainter painter(&svg);
        DrawPage(*p.score, page, painter, p.pixels.width(), p.pixels.height(), kOptions);
        painter.end();
        bytes += size_t(out.size());
        ++drawn;
        page = (page + 1) % pages;
    }
    state.counters["bytes"] = double(bytes) / double(drawn);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_SvgPageQtGenerator)->Unit(benchmark::kMillisecond);

}  // namespace
