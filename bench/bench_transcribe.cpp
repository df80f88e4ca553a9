// The transcription step of the main road: a song of four tracks and ten
// thousand humanised notes (a melody, chords, a bass line and a two-hand
// piano part) turned into its written form, and the piano part split into
// hands.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PlayedBenchSong.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace {

using trbench::benchSong;
using trbench::kNotesPerTrack;
using trbench::SBenchSong;

void BM_TranscribeSong(benchmark::State& state) {
    SBenchSong& s = benchSong();
    KE::CTranscriptionOptions options;
    options.splitVoices = 1;
    for (auto _ : state) {
        int notes = 0;
        for (KE::CTrack* t : s.tracks) notes += KE::TranscribeTrackToWritten(*t, options)->CountLiveNotes();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = 4 * kNotesPerTrack;
}
BENCHMARK(BM_TranscribeSong)->Unit(benchmark::kMillisecond);

void BM_SplitHands(benchmark::State& state) {
    SBenchSong& s = benchSong();
    KE::CTranscriptionOptions options;
    KE::CTrack* piano = s.tracks[3];
    auto written = KE::TranscribeTrackToWritten(*piano, options);
    for (auto _ : state) {
        KE::SHandSplitResult r;
        KE::CHandSplitter::SplitHands(*piano, nullptr, options, *written, r);
        state.PauseTiming();
        s.song->GetTrackList()->DeleteTrack(nullptr, r.leftHand);
        s.song->GetTrackList()->DeleteTrack(nullptr, r.rightHand);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitHands)->Unit(benchmark::kMillisecond);

}  // namespace
