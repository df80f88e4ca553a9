// The song file on a large song: 400 measures, 32 tracks, some 50 000 events
// with repeats, tuplet zones and page breaks; and on songs imported from
// generated MIDI files whose song files are about 1, 4, 16 and 120 MB (the
// last from the 20 MB MIDI file), to show that the time grows linearly with
// the size. Writing and reading, each reported per megabyte of song file.
//
// Every figure comes from repeated runs after a warm-up; the first read of
// the process (cold) is reported apart and registered first to run first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/LargeMidiFile.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kMeasures = 400;
constexpr int kTracks = 32;
constexpr int kNotesPerTrack = 800;  // note-on and note-off: 1600 events a track

std::unique_ptr<KE::CSong> largeSong() {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    song->SetUndoEnabled(0);
    KE::CConductor* conductor = song->GetConductor();
    const KE::CMeterDef meter(4, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kMeasures, KE::FinalBarline::MovesToEnd);
    for (int m = 0; m + 8 < kMeasures; m += 32) {
        conductor->SetRepeatStartAt(m, true, /*recompile=*/false);
        conductor->SetRepeatEndAt(m + 7, true, /*recompile=*/false);
    }
    conductor->CompileBranchInstructions(nullptr, /*copyToActive=*/true);
    KE::CStaffArrangement* score = song->GetCurrentStaffArrangement();
    score->SetName(nullptr, "Score", /*unique=*/false);
    for (int m = 4; m < kMeasures; m += 4)
        conductor->GetMeasureAt(m)->SetSystemBreak(nullptr, score, true, /*frozen=*/false);
    KE::CTrack* previous = conductor;
    for (int t = 0; t < kTracks; ++t) {
        KE::CTrack* track = conductor->CreateTrack(nullptr, /*addToPart=*/true, KE::Placement::After, previous);
        track->SetName(nullptr, ("Track " + std::to_string(t + 1)).c_str());
        track->SetMidiChannel(nullptr, t % 16);
        for (int n = 0; n < kNotesPerTrack; ++n) {
            const std::int32_t tick = n * 960 + (t % 4) * 120;
            track->CreateNoteOnOffEvents(nullptr, tick, 40 + (n * 7 + t) % 48, 64 + n % 60, tick + 700, 64);
        }
        for (int m = 1; m < kMeasures; m += 16)
            track->GetMeasure(m, nullptr, KE::CreateMissing::No)
                ->ClipTupletZones(nullptr, KE::kVoiceSingle, 3, KE::CSlice::FromTicks(960), KE::CSlice::FromTicks(1440),
                                  /*makeSlices=*/false, /*fitAllNotes=*/false);
        previous = track;
    }
    song->GetPartList()->CreatePartPerTrack(nullptr, song.get(), score, /*onlySounding=*/false);
    return song;
}

const Bytes& largeFile() {
    static const Bytes file = [] {
        Bytes out;
        largeSong()->SaveToMemory(out);
        return out;
    }();
    return file;
}

// A song imported from a generated MIDI file of `events` events in 64 tracks.
std::unique_ptr<KE::CSong> importedSong(std::int64_t events) {
    const Bytes midi = bench::MakeLargeMidiFile(64, int(events));
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    if (!KE::LoadMidiFileIntoSong(midi.data(), midi.size(), *song, options)) return nullptr;
    return song;
}

// The saved file of that song, made once per size.
const Bytes& importedFile(std::int64_t events) {
    static std::map<std::int64_t, Bytes> files;
    Bytes& file = files[events];
    if (file.empty()) {
        auto song = importedSong(events);
        if (song) song->SaveToMemory(file);
    }
    return file;
}

void readOnce(benchmark::State& state, const Bytes& file) {
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = KE::CSong::LoadFromMemory(file.data(), file.size(), KE::CSongLoadOptions{}, song);
    if (!result) state.SkipWithError(result.Text().c_str());
    benchmark::DoNotOptimize(song.get());
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
}

void setFigures(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["MB"] = double(bytes) / 1e6;
}

// Sizes in MIDI events: song files of about 1, 4, 16 and 120 MB.
constexpr std::int64_t kOneMB = 60000, kFourMB = 170000, kSixteenMB = 670000, kLargest = 5000000;

void BM_ReadSongFileCold(benchmark::State& state) {
    const Bytes& file = importedFile(state.range(0));
    for (auto _ : state) readOnce(state, file);
    setFigures(state, file.size());
}
BENCHMARK(BM_ReadSongFileCold)->Arg(kLargest)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WriteSongFile(benchmark::State& state) {
    auto song = largeSong();
    Bytes out;
    for (auto _ : state) {
        song->SaveToMemory(out);
        benchmark::DoNotOptimize(out.data());
    }
    setFigures(state, out.size());
}
BENCHMARK(BM_WriteSongFile)->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_ReadSongFile(benchmark::State& state) {
    const Bytes& file = largeFile();
    for (auto _ : state) readOnce(state, file);
    setFigures(state, file.size());
}
BENCHMARK(BM_ReadSongFile)->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_WriteImportedSong(benchmark::State& state) {
    auto song = importedSong(state.range(0));
    if (!song) {
        state.SkipWithError("the MIDI file was refused");
        return;
    }
    Bytes out;
    // The largest size runs a fixed count, which takes no warm-up time of its own: one untimed run first.
    if (state.range(0) == kLargest) song->SaveToMemory(out);
    for (auto _ : state) {
        song->SaveToMemory(out);
        benchmark::DoNotOptimize(out.data());
    }
    setFigures(state, out.size());
}
BENCHMARK(BM_WriteImportedSong)
    // clang-format off
    ->Arg(kOneMB)->Arg(kFourMB)->Arg(kSixteenMB)
    ->MinWarmUpTime(0.2)->MinTime(2.0)->Unit(benchmark::kMillisecond);
    // clang-format on
// Seconds a run: a fixed count after one warm-up run.
BENCHMARK(BM_WriteImportedSong)->Arg(kLargest)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadImportedSong(benchmark::State& state) {
    const Bytes& file = importedFile(state.range(0));
    // The largest size runs a fixed count, which takes no warm-up time of its own: one untimed run first.
    if (state.range(0) == kLargest) {
        std::unique_ptr<KE::CSong> song;
        KE::CSong::LoadFromMemory(file.data(), file.size(), KE::CSongLoadOptions{}, song);
    }
    for (auto _ : state) readOnce(state, file);
    setFigures(state, file.size());
}
BENCHMARK(BM_ReadImportedSong)
    // clang-format off
    ->Arg(kOneMB)->Arg(kFourMB)->Arg(kSixteenMB)
    ->MinWarmUpTime(0.2)->MinTime(2.0)->Unit(benchmark::kMillisecond);
    // clang-format on
// Seconds a run: a fixed count after one warm-up run.
BENCHMARK(BM_ReadImportedSong)->Arg(kLargest)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
