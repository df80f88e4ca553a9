// Re-engraving one dirty measure of the generated song (GeneratedScore.h)
// with two chord symbols in every measure: the engraving pass and the chord
// symbols' respelling and display pass after it, whose root choice is made
// again each time for a new symbol in the dirty measure.
#include <benchmark/benchmark.h>

#include <string>

#include "GeneratedScore.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/SliceObjects.h"

namespace {

using namespace KE;
using enbench::GeneratedSong;
using enbench::kMeasures;
using enbench::Song;

// Every measure gets a minor seventh chord and a dominant seventh, spelled
// as read from a file (their roots stay); the options write minor as "m".
GeneratedSong& SongWithChordSymbols() {
    static bool added = false;
    GeneratedSong& g = Song();
    if (!added) {
        added = true;
        RegisterChordLayer();
        static const char* const kNames[] = {"Dmin7", "G7", "Cmaj7", "Ebmin7", "Ab7", "F#m7b5", "B7"};
        CConductor* conductor = g.song->GetConductor();
        for (int m = 0; m < kMeasures; ++m)
            for (int half = 0; half < 2; ++half) {
                CEngraveChordName* name = FindOrAddEngraveChordNameAt(conductor, m, CSlice::FromTicks(half * 960),
                                                                      nullptr, 1);
                name->SetText(nullptr, kNames[(2 * m + half) % 7]);
                name->SetSpellingFixed(nullptr, 1);
            }
        SChordNameDisplayOptions options;
        options.values[0] = 1;
        g.song->SetChordNameDisplayOptions(options);
    }
    return g;
}

void BM_EngraveOneDirtyMeasureWithChordSymbols(benchmark::State& state) {
    GeneratedSong& g = SongWithChordSymbols();
    CMeasureEngravingPass pass;
    g.song->MarkAllMeasuresDirty(true);
    pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
    const int dirty = kMeasures / 2;
    CEngraveChordName* fresh = FindOrAddEngraveChordNameAt(g.song->GetConductor(), dirty, CSlice::FromTicks(0), nullptr,
                                                           1);
    for (auto _ : state) {
        // A symbol typed anew: its root is open again.
        fresh->SetText(nullptr, "C#min7");
        fresh->SetSpellingFixed(nullptr, 0);
        g.tracks[1]->GetMeasure(dirty, nullptr, CreateMissing::No)->SetDirtyFlag(true);
        SEngravingPassResult r = pass.EngraveMeasureRange(*g.song, nullptr, 0, kMeasures - 1, nullptr);
        benchmark::DoNotOptimize(r.engraved);
        state.counters["measures"] = r.engraved;
    }
    state.counters["symbols"] = 2 * kMeasures;
    state.SetLabel(fresh->GetTextValue());
}
BENCHMARK(BM_EngraveOneDirtyMeasureWithChordSymbols)->Unit(benchmark::kMicrosecond);

// The same measure dirty with its symbols unchanged: what the chord pass
// adds to the engraving pass alone.
void BM_EngraveOneDirtyMeasureWithSettledChordSymbols(benchmark::State& state) {
    enbench::EngraveOneDirtyMeasure(state, SongWithChordSymbols(), 2);
}
BENCHMARK(BM_EngraveOneDirtyMeasureWithSettledChordSymbols)->Unit(benchmark::kMicrosecond);

}  // namespace
