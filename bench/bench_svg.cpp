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
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/view/LayOutOnPaper.h"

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
        TestViews::LayOutOnPaper(song, *score, kDpi);
        double w = 0, h = 0;
        GetPaperInches(song.GetCurrentStaffArrangement()->GetPageOptions(), w, h);
        pixels = QSize(int(std::lround(w * kDpi)), int(std::lround(h * kDpi)));
    }
};

PagedSong& Paged() {
    static PagedSong p;
    return p;
}

const CPageDrawingOptions kOptions{80, 64, false};

// Draws the pages in turn, each into a new document that `write` makes and
// gives the size of in bytes.
template <typename Write>
void writePagesInTurn(benchmark::State& state, Write write) {
    PagedSong& p = Paged();
    const LONG pages = p.score->GetPageCount();
    size_t bytes = 0, drawn = 0;
    LONG page = 0;
    for (auto _ : state) {
        bytes += write(p, page);
        ++drawn;
        page = (page + 1) % pages;
    }
    state.counters["bytes"] = double(bytes) / double(drawn);
    state.counters["pages"] = double(pages);
}

void drawPage(PagedSong& p, LONG page, QPaintDevice& device) {
    QPainter painter(&device);
    DrawPage(*p.score, page, painter, p.pixels.width(), p.pixels.height(), kOptions);
}

void BM_SvgPageGlyphsOnce(benchmark::State& state) {
    writePagesInTurn(state, [](PagedSong& p, LONG page) {
        CSvgPageWriter svg(p.pixels, int(kDpi));
        drawPage(p, page, svg);
        return svg.Document().size();
    });
}
BENCHMARK(BM_SvgPageGlyphsOnce)->Unit(benchmark::kMillisecond);

void BM_SvgPageQtGenerator(benchmark::State& state) {
    writePagesInTurn(state, [](PagedSong& p, LONG page) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(int(kDpi));
        svg.setSize(p.pixels);
        svg.setViewBox(QRect(QPoint(0, 0), p.pixels));
        drawPage(p, page, svg);
        return size_t(out.size());
    });
}
BENCHMARK(BM_SvgPageQtGenerator)->Unit(benchmark::kMillisecond);

}  // namespace
