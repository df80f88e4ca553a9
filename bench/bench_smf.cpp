// The first step of the main road on large files: 64 tracks, half a million
// events (2 MB) and five million events (20 MB, some 2.2 million notes).
// Reading the bytes, importing them into a song and writing the song back,
// each reported per megabyte of MIDI file.
//
// Every figure comes from at least a second of repeated runs after a warm-up.
// The cold import (the first one of a fresh process: fresh heap, pages not yet
// touched) is reported apart; it is registered first so that it runs first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/LargeMidiFile.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"

namespace {

using bench::Bytes;

constexpr int kTracks = 64;

const Bytes& fileOf(std::int64_t events) {
    static const Bytes small = bench::MakeLargeMidiFile(kTracks, 500000);
    static const Bytes large = bench::MakeLargeMidiFile(kTracks, 5000000);
    return events == 500000 ? small : large;
}

// The byte-level reader alone: every event through its callback, nothing kept.
class CountingReader : public KE::CMidiFile {
public:
    std::int64_t notes = 0;
    void OnHeader(int, int, int d) override { division = d; }
    void OnNoteOn(int, int, int) override { ++notes; }
};

// As songtool reads files: the conductor's score, no part per track.
KE::CMidiImportOptions importOptions() {
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    return options;
}

std::unique_ptr<KE::CSong> import(benchmark::State& state, const Bytes& file) {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, importOptions());
    if (!result) state.SkipWithError(result.Text().c_str());
    return song;
}

void BM_ImportMidiFileCold(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    for (auto _ : state) {
        auto song = import(state, file);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ImportMidiFileCold)->Arg(5000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadMidiFile(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    for (auto _ : state) {
        CountingReader r;
        r.SetInput(file.data(), file.size());
        r.ReadHeader();
        while (r.ReadTrack()) {
        }
        benchmark::DoNotOptimize(r.notes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadMidiFile)->Arg(500000)->Arg(5000000)->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_ImportMidiFile(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    for (auto _ : state) {
        auto song = import(state, file);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
// clang-format off
BENCHMARK(BM_ImportMidiFile)->Arg(500000)->Arg(5000000)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond);
// clang-format on

// As songtool imports: from a file on disk, read in blocks.
void BM_ImportMidiFileFromPath(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_smf_" + std::to_string(::getpid()) + ".mid");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    for (auto _ : state) {
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
        KE::CEngineResult result = KE::LoadMidiFileIntoSong(path.string(), *song, importOptions());
        if (!result) state.SkipWithError(result.Text().c_str());
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
// clang-format off
BENCHMARK(BM_ImportMidiFileFromPath)->Arg(500000)->Arg(5000000)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond);
// clang-format on

// Closing the imported song: every event freed.
void BM_FreeImportedSong(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto song = import(state, file);
        state.ResumeTiming();
        song.reset();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_FreeImportedSong)->Arg(5000000)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_WriteMidiFile(benchmark::State& state) {
    const Bytes& file = fileOf(state.range(0));
    auto song = import(state, file);
    std::size_t written = 0;
    for (auto _ : state) {
        Bytes out;
        out.reserve(file.size() * 2);
        KE::SaveSongAsMidiFile(*song, out, KE::CMidiExportOptions{});
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
}
BENCHMARK(BM_WriteMidiFile)->Arg(500000)->Arg(5000000)->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
