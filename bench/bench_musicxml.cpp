// MusicXML export of a generated score: 290 measures of 4 staves, eight
// eighth-note chords of two heads in every staff measure, laid out on letter
// pages; the document is written and printed to text. The import reads that
// text back into a new song.
#include <benchmark/benchmark.h>

#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "SymbolScene.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/score/Score.h"

namespace {

using namespace KE;

constexpr int kMeasures = 290;
constexpr int kStaves = 4;

struct Scene {
    Scene() : scene(kStaves, kMeasures) {
        RegisterMusicXmlLayer();
        scene.Engrave(0, kMeasures);
        for (LONG m = 0; m < kMeasures; ++m)
            for (int s = 0; s < kStaves; ++s)
                for (LONG t = 0; t < 1920; t += 240) {
                    const LONG step = 2 + (t / 240 + m + s) % 5;
                    scene.AddChord(m, s, t, 0, {{72 - int(step), step}, {65 - int(step), step + 4}}, 1);
                }
        scene.LayOut();
        // KE_BENCH_MUSICXML_OUT names a file that receives the exported text,
        // so that a change meant to be faster can be shown to write the same bytes.
        if (const char* path = std::getenv("KE_BENCH_MUSICXML_OUT")) {
            tinyxml2::XMLDocument document;
            scene.Score().WriteMusicXml(document, scene.DC());
            std::ofstream(path, std::ios::binary) << PrintMusicXml(document);
        }
    }
    symboltest::SymbolScene scene;
};

Scene& Shared() {
    static Scene s;
    return s;
}

void BM_ExportMusicXml(benchmark::State& state) {
    Scene& s = Shared();
    size_t bytes = 0;
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        const CEngineResult result = s.scene.Score().WriteMusicXml(document, s.scene.DC());
        if (!result.ok) state.SkipWithError(result.Text().c_str());
        const std::string text = PrintMusicXml(document);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["pages"] = double(s.scene.Score().GetPageCount());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExportMusicXml)->Unit(benchmark::kMillisecond);

// The passes alone, without the text.
void BM_WriteDocument(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        const CEngineResult result = s.scene.Score().WriteMusicXml(document, s.scene.DC());
        if (!result.ok) state.SkipWithError(result.Text().c_str());
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

// The text of a written document alone.
void BM_PrintDocument(benchmark::State& state) {
    Scene& s = Shared();
    tinyxml2::XMLDocument document;
    s.scene.Score().WriteMusicXml(document, s.scene.DC());
    for (auto _ : state) {
        const std::string text = PrintMusicXml(document);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PrintDocument)->Unit(benchmark::kMillisecond);

// The exported text read into a new song.
void BM_ImportMusicXml(benchmark::State& state) {
    Scene& s = Shared();
    RegisterEngraveLayer();
    tinyxml2::XMLDocument document;
    s.scene.Score().WriteMusicXml(document, s.scene.DC());
    const std::string text = PrintMusicXml(document);
    for (auto _ : state) {
        std::unique_ptr<CSong> song;
        const CEngineResult result = LoadMusicXmlIntoSong(text.data(), text.size(), song);
        if (!result.ok) state.SkipWithError(result.Text().c_str());
        benchmark::DoNotOptimize(song.get());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ImportMusicXml)->Unit(benchmark::kMillisecond);

}  // namespace
