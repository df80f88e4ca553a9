// The drawn symbols of the generated song (GeneratedScore.h): building the
// chord cells, chords, heads, beams, ties and tuplets of every staff measure
// from the engraving results, and rebuilding one dirty measure.
#include <benchmark/benchmark.h>

#include <memory>

#include <QGuiApplication>

#include "GeneratedScore.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace {

using namespace KE;
using enbench::GeneratedSong;
using enbench::kMeasures;
using enbench::Song;

// Qt's font engines need a GUI application (offscreen).
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_drawn";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
    BuildMusicFontCharClasses();
    RegisterSymbolsLayer();
}

void BM_BuildDrawnMeasures(benchmark::State& state) {
    EnsureGuiApplication();
    GeneratedSong& g = Song();
    auto dc = CreateMeasuringContext(100);
    for (auto _ : state) {
        state.PauseTiming();
        auto score = std::make_unique<CScore>(g.song.get(), nullptr);
        CDrawnEngravingPass pass;
        g.song->MarkAllMeasuresDirty(true);
        pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
        state.ResumeTiming();
        // Nothing is dirty any more: the call makes the engraving system and
        // builds the drawn measures in it.
        pass.EngraveMeasures(*g.song, *score, *dc);
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = g.notes;
}
BENCHMARK(BM_BuildDrawnMeasures)->Unit(benchmark::kMillisecond);

void BM_EngraveAndBuildOneDirtyMeasure(benchmark::State& state) {
    EnsureGuiApplication();
    GeneratedSong& g = Song();
    auto dc = CreateMeasuringContext(100);
    auto score = std::make_unique<CScore>(g.song.get(), nullptr);
    CDrawnEngravingPass pass;
    g.song->MarkAllMeasuresDirty(true);
    pass.EngraveMeasures(*g.song, *score, *dc);
    for (auto _ : state) {
        g.tracks[1]->GetMeasure(kMeasures / 2, nullptr, CreateMissing::No)->SetDirtyFlag(true);
        pass.EngraveMeasures(*g.song, *score, *dc);
    }
}
BENCHMARK(BM_EngraveAndBuildOneDirtyMeasure)->Unit(benchmark::kMicrosecond);

}  // namespace
