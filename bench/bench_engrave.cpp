// The measure engraving pass on the generated song (GeneratedScore.h):
// engraving every measure from scratch, and engraving again after one
// measure changed.
#include <benchmark/benchmark.h>

#include "GeneratedScore.h"
#include "scrivel/engrave/MeasureEngravingPass.h"

namespace {

using namespace KE;
using enbench::GeneratedSong;
using enbench::kMeasures;
using enbench::Song;

void BM_EngraveFromScratch(benchmark::State& state) {
    GeneratedSong& g = Song();
    for (auto _ : state) {
        CMeasureEngravingPass pass;
        g.song->MarkAllMeasuresDirty(true);
        SEngravingPassResult r = pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
        benchmark::DoNotOptimize(r.engraved);
        state.counters["measures"] = r.engraved;
    }
    state.counters["notes"] = g.notes;
}
BENCHMARK(BM_EngraveFromScratch)->Unit(benchmark::kMillisecond);

void BM_EngraveOneDirtyMeasure(benchmark::State& state) { enbench::EngraveOneDirtyMeasure(state, Song()); }
BENCHMARK(BM_EngraveOneDirtyMeasure)->Unit(benchmark::kMicrosecond);

}  // namespace
