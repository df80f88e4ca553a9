// Chord recognition over the transcription benchmarks' song (four tracks,
// ten thousand humanised notes), once it is written: weighing the notes,
// the search for the best chord sequence, and writing its chord symbols.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlayedBenchSong.h"
#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/score/Score.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace {

using namespace KE;

// Answers 1 to a progress request and 0 to every other code.
int keepGoing(int code, void*) { return code == CChordAnalysisOptions::kProgressRequest ? 1 : 0; }

// The played song written into its track measures, once.
trbench::SBenchSong& writtenSong() {
    // The static reference makes the lambda run on the first call only, so both benchmarks share
    // one written song. The explicit return type is needed: without it the lambda would return a
    // copy, which the song's unique_ptr forbids.
    static trbench::SBenchSong& s = []() -> trbench::SBenchSong& {
        RegisterEngraveLayer();
        RegisterChordLayer();
        trbench::SBenchSong& b = trbench::benchSong();
        CTranscriptionOptions options;
        options.splitVoices = 1;
        SImportTranscriptionOptions road;
        road.splitHands = false;
        // Stops the whole program, since chord timings on an unwritten song would mean nothing.
        if (!TranscribeImportedSong(*b.song, options, road)) std::abort();
        return b;
    }();
    return s;
}

void recognise(benchmark::State& state, const char* styleName) {
    trbench::SBenchSong& s = writtenSong();
    CScore score(s.song.get(), nullptr);
    CConductor* conductor = s.song->GetConductor();
    score.SetCurrentLocation(conductor->GetEndLocation());
    ChordStyle style;
    // A name that matches no built-in style leaves the default-constructed one in use, without an
    // error.
    for (const ChordStyle& builtIn : BuiltInChordStyles)
        if (builtIn.m_strName == styleName) style = builtIn;
    // Installed for the loop only and taken out again after it.
    SetEngineHostCallback(&keepGoing);
    for (auto _ : state) {
        CChordAnalysisOptions options;
        options.chordStyle = style;
        // Starts empty in each run, so a text reported below belongs to that run.
        std::string message;
        if (!CChordTranscription::TranscribeChordNames(score, s.tracks, CLocation(0, CSlice::FromTicks(0)),
                                                       conductor->GetEndLocation(), options, message))
            state.SkipWithError(message.empty() ? "no chord found" : message.c_str());
        // Makes the compiler treat the results in memory as used, so their writes are not
        // optimised away.
        benchmark::ClobberMemory();
    }
    SetEngineHostCallback(nullptr);
    // 4 * 2500 = 10,000. The count is exact because the song's builder cuts a track's last chord
    // short: 2500 is 833 chords of three and one note more.
    state.counters["notes"] = 4 * trbench::kNotesPerTrack;
}

void BM_RecogniseChordsDefault(benchmark::State& state) { recognise(state, ""); }
BENCHMARK(BM_RecogniseChordsDefault)->Unit(benchmark::kMillisecond);

// The name must equal the built-in style's exactly, or this would time the default style.
void BM_RecogniseChordsJazz(benchmark::State& state) { recognise(state, "Jazz"); }
BENCHMARK(BM_RecogniseChordsJazz)->Unit(benchmark::kMillisecond);

}  // namespace
