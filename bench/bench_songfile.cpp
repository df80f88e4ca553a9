// The song file on a large song: 400 measures, 32 tracks, some 50 000 events
// with repeats, tuplet zones and page breaks. Writing it and reading it back,
// each reported per megabyte of song file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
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

void BM_WriteSongFile(benchmark::State& state) {
    auto song = largeSong();
    Bytes out;
    for (auto _ : state) {
        song->SaveToMemory(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}
BENCHMARK(BM_WriteSongFile)->Unit(benchmark::kMillisecond);

void BM_ReadSongFile(benchmark::State& state) {
    const Bytes& file = largeFile();
    for (auto _ : state) {
        std::unique_ptr<KE::CSong> song;
        KE::CEngineResult result = KE::CSong::LoadFromMemory(file.data(), file.size(), KE::CSongLoadOptions{}, song);
        if (!result) state.SkipWithError(result.Text().c_str());
        benchmark::DoNotOptimize(song.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadSongFile)->Unit(benchmark::kMillisecond);

}  // namespace
