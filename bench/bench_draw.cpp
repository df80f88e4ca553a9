// Drawing a page's worth of music into a 96-dpi image, and measuring the same
// without a painter: about 3,000 glyphs, 500 lines and 50 curves. The
// context's metrics are warm (its prototype exists), as they are while a
// score is shown.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "scrivel/draw/ScrivelDC.h"

using namespace KE;

namespace {

void EnsureApplication() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_draw";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

constexpr int kStaves = 12;
constexpr int kNotesPerStaff = 50;  // 600 notes: head, accidental or dot, flag ... per note

// One page: 12 staves of 50 notes. Per note about 5 glyphs (head, accidental
// or dot, flag, and every other note an articulation or rest), 4 glyphs of
// clef, key and meter per staff; a stem per note in lines, staff lines and
// barlines; a tie or slur every 12 notes.
struct PageCounts {
    int glyphs = 0;
    int lines = 0;
    int curves = 0;
};

template <bool kDraw>
PageCounts Page(CScrivelDC& dc, CRect* sink) {
    PageCounts n;
    const LONG staffGap = 12 * 64;
    const EDrawMode previous = dc.SetDrawMode(EDrawMode::MusicText);
    for (int s = 0; s < kStaves; ++s) {
        const LONG top = 80 + s * staffGap;
        dc.SetViewportOrigin(CPoint(40, dc.LogToDevY(top)));
        if constexpr (kDraw) dc.DrawStaffLines(0, 0, 5, 0, 700, nullptr);
        n.lines += 5;
        if constexpr (kDraw) {
            dc.DrawClef(1377, 5, false, nullptr);
            dc.SetViewportOrigin(CPoint(40 + 40, dc.LogToDevY(top)));
            dc.DrawKeySignature(2, 1, 0, 1, 1377, nullptr);
            dc.SetViewportOrigin(CPoint(40 + 70, dc.LogToDevY(top)));
            dc.DrawMeter(CMeterDef(4, 4), 5, nullptr);
        } else {
            *sink |= dc.GetClefBounds(1377, 5, false);
            *sink |= dc.GetKeySignatureBounds(2, 1, 0, 1, 1377);
            *sink |= dc.MeasureMeter(CMeterDef(4, 4), 5);
        }
        n.glyphs += 6;
        for (int i = 0; i < kNotesPerStaff; ++i) {
            const LONG x = 100 + i * 11;
            const LONG step = (i * 5 + s) % 11 - 1;
            const bool up = step >= 4;
            const EStemDirection dir = up ? EStemDirection::Up : EStemDirection::Down;
            const LONG end = up ? step * 32 - 224 : step * 32 + 256;
            dc.SetViewportOrigin(CPoint(40 + x, dc.LogToDevY(top)));
            const LONG centre = dc.Metrics().noteheadLeftHalf;
            if constexpr (kDraw) {
                dc.DrawNoteheadGlyph(71, false, step, centre, EStemSide::Left, false, 0, nullptr, -1);
                dc.DrawAccidental(i % 3 == 0 ? 1 : 4, false, step, false, -80, nullptr);
                dc.DrawDots(1, step | 1, 80, 0, nullptr);
                dc.DrawStem(dir, false, false, 1, centre, step, end, nullptr);
                dc.DrawFlags(1, dir, false, centre, end, nullptr);
                if (i % 2 == 0)
                    dc.DrawArticulation(0, CScrivelDC::kNoArticulation, up, 32, up ? 320 : -100, nullptr);
                else
                    dc.DrawRest(i % 6, 3, 0, nullptr);
                if (i % 12 == 0) dc.DrawTieCurve(0, 600, step, up ? 40 : -40, 0, nullptr);
            } else {
                *sink |= dc.GetNoteheadBounds(71, false, step, centre, EStemSide::Left, false);
                *sink |= dc.GetSymbolBounds(i % 3 == 0 ? 1 : 4, false, step, false, -80);
                *sink |= dc.GetAugmentationDotBounds(1, step | 1, 80, 0);
                *sink |= dc.GetStemBounds(dir, false, centre, step, end);
                *sink |= dc.GetFlagsBounds(1, dir, false, centre, end);
                if (i % 2 == 0)
                    *sink |= dc.GetArticulationBounds(0, CScrivelDC::kNoArticulation, up, 32, up ? 320 : -100);
                else
                    *sink |= dc.GetRestBounds(i % 6, 3, 0);
                if (i % 12 == 0) *sink |= dc.GetCurveHitRect(0, 600, step, up ? 40 : -40, 0);
            }
            n.glyphs += 5;
            n.lines += 1;
            if (i % 12 == 0) ++n.curves;
            if (i % 25 == 24) {
                if constexpr (kDraw)
                    dc.DrawBarline(60, 0, 256, 0, false, false, {}, false, nullptr);
                else
                    *sink |= dc.GetBarlineExtent(60, 0, 256, 0, false, false);
                ++n.lines;
            }
        }
    }
    dc.SetDrawMode(previous);
    return n;
}

void BM_DrawPage(benchmark::State& state) {
    EnsureApplication();
    QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);  // A4 at 96 dpi
    image.fill(Qt::white);
    QPainter painter(&image);
    CScrivelDC::COptions o;
    { CScrivelDC warm(&painter, o); }
    PageCounts n;
    for (auto _ : state) {
        CScrivelDC dc(&painter, o);
        n = Page<true>(dc, nullptr);
    }
    state.counters["glyphs"] = n.glyphs;
    state.counters["lines"] = n.lines;
    state.counters["curves"] = n.curves;
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_MeasurePage(benchmark::State& state) {
    EnsureApplication();
    CScrivelDC::COptions o;
    // clang-format off
    { CScrivelDC warm(96, 96, o); warm.CueMetrics(); }
    // clang-format on
    CRect sink;
    for (auto _ : state) {
        CScrivelDC dc(96, 96, o);
        Page<false>(dc, &sink);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_MeasurePage)->Unit(benchmark::kMillisecond);

}  // namespace
