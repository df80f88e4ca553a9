// How the readers and the transcription grow with the size of what they
// read, each at 1x, 4x and 16x: a note tied through every measure of a
// MusicXML score, a score of plain measures, an element with very many
// attributes (refused past the bound), a note held under a melody for
// every measure, and chords of many notes split between the hands.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace {

using namespace KE;

const char* const kHead =
    "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>P</part-name>"
    "</score-part></part-list><part id=\"P1\">";
const char* const kAttributes =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<clef><sign>G</sign><line>2</line></clef></attributes>";

// A C4 whole note in every measure, tied to the next one or not.
std::string Measures(int count, bool tied) {
    std::string xml = kHead;
    for (int i = 1; i <= count; ++i) {
        const bool first = i == 1, last = i == count;
        std::string ties, notations;
        if (tied && !first) ties += "<tie type=\"stop\"/>", notations += "<tied type=\"stop\"/>";
        if (tied && !last) ties += "<tie type=\"start\"/>", notations += "<tied type=\"start\"/>";
        xml += "<measure number=\"" + std::to_string(i) + "\">" + (first ? kAttributes : "") +
               "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>" + ties + "<notations>" +
               notations + "</notations></note></measure>";
    }
    return xml + "</part></score-partwise>";
}

void Import(benchmark::State& state, const std::string& xml) {
    RegisterEngraveLayer();
    for (auto _ : state) {
        std::unique_ptr<CSong> song;
        const CEngineResult result = LoadMusicXmlIntoSong(xml.data(), xml.size(), song);
        if (!result.ok) state.SkipWithError(result.Text().c_str());
        benchmark::DoNotOptimize(song.get());
    }
    state.counters["bytes"] = double(xml.size());
}

void BM_ImportTieChain(benchmark::State& state) { Import(state, Measures(int(state.range(0)), true)); }
BENCHMARK(BM_ImportTieChain)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ImportMeasures(benchmark::State& state) { Import(state, Measures(int(state.range(0)), false)); }
BENCHMARK(BM_ImportMeasures)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// One element with that many attributes: refused, in time linear in the bytes.
void BM_RefuseManyAttributes(benchmark::State& state) {
    std::string attributes;
    for (long i = 0; i < state.range(0); ++i) attributes += " a" + std::to_string(i) + "=\"x\"";
    const std::string xml = std::string(kHead) + "<measure number=\"1\"" + attributes + ">" + kAttributes +
                            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                            "</measure></part></score-partwise>";
    for (auto _ : state) {
        std::unique_ptr<CSong> song;
        const CEngineResult result = LoadMusicXmlIntoSong(xml.data(), xml.size(), song);
        if (result.ok) state.SkipWithError("read");
        benchmark::DoNotOptimize(song.get());
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_RefuseManyAttributes)->Arg(6250)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A bass note held for every measure under four quarter notes a measure.
void BM_TranscribeHeldNote(benchmark::State& state) {
    const int measures = int(state.range(0));
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
    song->SetUndoEnabled(0);
    const CMeterDef meter(4, 4);
    song->GetConductor()->AppendMeasures(measures, FinalBarline::Stays, &meter, nullptr);
    CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    track->CreateNoteOnOffEvents(nullptr, 0, 48, 80, measures * 1920, 64);
    for (int m = 0; m < measures; ++m)
        for (int beat = 0; beat < 4; ++beat)
            track->CreateNoteOnOffEvents(nullptr, m * 1920 + beat * 480, 72 + beat, 80, m * 1920 + beat * 480 + 470,
                                         64);
    CTranscriptionOptions options;
    options.splitVoices = 1;
    for (auto _ : state) benchmark::DoNotOptimize(TranscribeTrackToWritten(*track, options)->CountLiveNotes());
}
BENCHMARK(BM_TranscribeHeldNote)->Arg(62)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// Fifty chords of that many notes, a measure apart.
void BM_SplitHandsChordSize(benchmark::State& state) {
    const int size = int(state.range(0)), chords = 50;
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 0);
    song->SetUndoEnabled(0);
    const CMeterDef meter(4, 4);
    song->GetConductor()->AppendMeasures(chords, FinalBarline::Stays, &meter, nullptr);
    CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    for (int c = 0; c < chords; ++c)
        for (int k = 0; k < size; ++k)
            track->CreateNoteOnOffEvents(nullptr, c * 1920, 127 - k * 128 / size, 80, c * 1920 + 1900, 64);
    CTranscriptionOptions options;
    auto written = TranscribeTrackToWritten(*track, options);
    for (auto _ : state) {
        SHandSplitResult r;
        CHandSplitter::SplitHands(*track, nullptr, options, *written, r);
        state.PauseTiming();
        song->GetTrackList()->DeleteTrack(nullptr, r.leftHand);
        song->GetTrackList()->DeleteTrack(nullptr, r.rightHand);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitHandsChordSize)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
