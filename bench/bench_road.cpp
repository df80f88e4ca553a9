// The whole road from a MIDI file to pages, on a generated file of four
// tracks and ten thousand humanised notes (a melody, chords, a bass line and
// a two-hand piano part): the transcription driver writing into the song, each
// step of the road timed on its own (read, transcribe, engrave, lay out, write
// the PDF), and songtool converting the file as a whole process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/EngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "tools/songtool/Road.h"

extern char** environ;

namespace {

constexpr int kNotesPerTrack = 2500;
using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t n) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(n >> s));
}

void putVarlen(Bytes& b, std::uint32_t n) {
    Bytes v{std::uint8_t(n & 0x7F)};
    while (n >>= 7) v.insert(v.begin(), std::uint8_t(0x80 | (n & 0x7F)));
    b.insert(b.end(), v.begin(), v.end());
}

struct SEvent {
    int tick;
    Bytes data;
};

void putChunk(Bytes& file, std::vector<SEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) { return a.tick < b.tick; });
    Bytes body;
    int last = 0;
    for (const SEvent& e : events) {
        putVarlen(body, std::uint32_t(e.tick - last));
        body.insert(body.end(), e.data.begin(), e.data.end());
        last = e.tick;
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32(file, std::uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
}

// Notes on a quarter/eighth grid at 120 bpm, moved by up to 20 ms (19 ticks)
// and lengthened or shortened by up to 15 %.
const Bytes& benchFile() {
    static const Bytes file = [] {
        Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, 0x01, 0xE0};
        putChunk(f, {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}}});
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> jitter(-19, 19), spread(-15, 15), step(0, 3), pick(0, 6);
        const int scale[] = {0, 2, 4, 5, 7, 9, 11};
        const char* names[] = {"Melody", "Chords", "Bass", "Piano"};
        const std::uint8_t programs[] = {73, 48, 32, 0};
        for (int kind = 0; kind < 4; ++kind) {
            const std::uint8_t ch = std::uint8_t(kind);
            std::vector<SEvent> events;
            Bytes name = {0xFF, 0x03, std::uint8_t(std::string(names[kind]).size())};
            name.insert(name.end(), names[kind], names[kind] + std::string(names[kind]).size());
            events.push_back({0, name});
            events.push_back({0, {std::uint8_t(0xC0 | ch), programs[kind]}});
            int made = 0;
            for (int tick = 0; made < kNotesPerTrack;) {
                const int value = kind == 0 ? (step(rng) == 0 ? 240 : 480) : kind == 3 ? 240 : 960;
                const int chord = kind == 1 ? 3 : kind == 3 ? 2 : 1;
                const int on = std::max(0, tick + jitter(rng));
                for (int k = 0; k < chord && made < kNotesPerTrack; ++k, ++made) {
                    int pitch = 60 + scale[pick(rng)] + 4 * k;
                    if (kind == 2) pitch -= 24;
                    if (kind == 3) pitch = k == 0 ? 72 + scale[pick(rng)] : 43 + scale[pick(rng)];
                    const int length = value * (100 + spread(rng)) / 100;
                    events.push_back({on, {std::uint8_t(0x90 | ch), std::uint8_t(pitch), 80}});
                    events.push_back({on + length, {std::uint8_t(0x80 | ch), std::uint8_t(pitch), 0}});
                }
                tick += value;
            }
            putChunk(f, events);
        }
        return f;
    }();
    return file;
}

std::unique_ptr<KE::CSong> readSong() {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    const Bytes& file = benchFile();
    if (!KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, options)) std::abort();
    song->SetUndoEnabled(0);
    return song;
}

// The program's defaults.
KE::CTranscriptionOptions programOptions() {
    KE::CTranscriptionOptions o;
    o.splitVoices = 1;
    o.smallestKeptRest = KE::kNeverRemoveRests;
    return o;
}

void transcribe(KE::CSong& song) {
    if (!KE::TranscribeImportedSong(song, programOptions(), KE::SImportTranscriptionOptions{})) std::abort();
}

// As songtool transcribes with its default flags.
void transcribeForRoad(KE::CSong& song) {
    if (!songtool::TranscribeForRoad(song, songtool::RoadOptions{})) std::abort();
}

void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_road";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void BM_TranscribeDriver(benchmark::State& state) {
    KE::RegisterEngraveDrawLayer();
    for (auto _ : state) {
        state.PauseTiming();
        auto song = readSong();
        state.ResumeTiming();
        transcribe(*song);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = 4 * kNotesPerTrack;
}
BENCHMARK(BM_TranscribeDriver)->Unit(benchmark::kMillisecond);

// The engraving pass of the road, timed on its own: re-pagination calls it on
// the layout worker before it lays the measures out.
class CTimedEngravingPass : public KE::CEngravingPass {
public:
    void EngraveMeasures(KE::CSong& song, KE::CScore& score, KE::CLayoutDC& dc) override {
        const auto t0 = std::chrono::steady_clock::now();
        m_pass.EngraveMeasures(song, score, dc);
        m_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    double Milliseconds() const { return m_ms; }

private:
    KE::CDrawnEngravingPass m_pass;
    double m_ms = 0;
};

// Each step of songtool's road (PageOutput.cpp) timed alone; the counters give
// milliseconds per step and what the PDF holds.
void BM_RoadSteps(benchmark::State& state) {
    KE::RegisterEngraveDrawLayer();
    KE::RegisterSymbolsLayer();
    ensureGuiApplication();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    static KE::CEngraveLayoutHooks hooks;
    double read = 0, tx = 0, engrave = 0, layout = 0, write = 0, pages = 0, bytesOut = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto song = readSong();
        const auto t1 = Clock::now();
        transcribeForRoad(*song);
        const auto t2 = Clock::now();
        QByteArray bytes;
        {
            KE::CScore score(song.get(), nullptr);
            const KE::CPageOptions& pageOptions = song->GetCurrentStaffArrangement()->GetPageOptions();
            auto dc = KE::CreateMeasuringContext(1200);
            const KE::CSize size = KE::GetLogicalPageSize(pageOptions, *dc);
            score.SetPageSize(size.cx, size.cy);
            KE::CRepaginationRequest request;
            request.pageWidth = size.cx;
            request.pageHeight = size.cy;
            request.hooks = &hooks;
            CTimedEngravingPass pass;
            KE::EngraveAndRepaginate(*song, score, std::move(dc), request, &pass);
            score.WaitForLayout();
            const auto t3 = Clock::now();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            {
                double w = 0, h = 0;
                KE::GetPaperInches(pageOptions, w, h);
                QPdfWriter pdf(&buffer);
                pdf.setResolution(1200);
                pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Inch), QPageLayout::Portrait,
                                              QMarginsF(0, 0, 0, 0)));
                pdf.setCreator("bench_road");
                KE::DrawPages(score, pdf);
            }
            const auto t4 = Clock::now();
            pages = double(score.GetPageCount());
            engrave += pass.Milliseconds();
            layout += ms(t2, t3) - pass.Milliseconds();
            write += ms(t3, t4);
        }
        read += ms(t0, t1);
        tx += ms(t1, t2);
        bytesOut = double(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read / n;
    state.counters["transcribe_ms"] = tx / n;
    state.counters["engrave_ms"] = engrave / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["write_pdf_ms"] = write / n;
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = bytesOut / 1024;
}
BENCHMARK(BM_RoadSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef SONGTOOL_PATH
// `songtool convert bench.mid bench.pdf` as a whole process.
void BM_SongtoolConvertProcess(benchmark::State& state) {
    // A folder of this process: other runs of the benchmark share the temporary folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bench_road-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "bench.mid").string(), out = (dir / "bench.pdf").string();
    {
        const Bytes& file = benchFile();
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>(SONGTOOL_PATH), const_cast<char*>("convert"), const_cast<char*>(in.c_str()),
                        const_cast<char*>(out.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, SONGTOOL_PATH, nullptr, nullptr, argv, environ) != 0) std::abort();
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("songtool failed");
    }
    // BENCH_ROAD_MIDI=path keeps a copy of the file for runs by hand (time, hyperfine).
    if (const char* keep = std::getenv("BENCH_ROAD_MIDI"); keep && *keep)
        std::filesystem::copy_file(in, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SongtoolConvertProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
