// Building the events of a large multi-track performance through the message
// builder, and walking the streams it makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/events/TempoContext.h"

using namespace KE;

namespace {

// One track's messages: running notes with controller sweeps and pitch bends,
// as a dense piano or synth part of a MIDI file gives them.
void FillTrack(CEventStream& stream, int track, int notes) {
    CMidiMessageBuilder builder(&stream, 1, 1.0);
    builder.AddProgramChange(0, track % 128);
    builder.AddControlChange(0, 7, 100);
    for (int i = 0; i < notes; ++i) {
        const std::int32_t tick = i * 120;
        const int pitch = 36 + (i * 7 + track) % 48;
        builder.AddNoteOn(tick, pitch, 64 + i % 60);
        if (i % 8 == 0) builder.AddControlChange(tick, 1, i % 128);
        if (i % 16 == 0) builder.AddPitchBend(tick, 0, 64 + i % 8);
        builder.AddNoteOff(tick + 100, pitch, 64);
    }
    builder.CloseAllNotes(notes * 120);
}

void BM_BuildMultiTrackEvents(benchmark::State& state) {
    const int tracks = int(state.range(0));
    const int notes = int(state.range(1));
    std::int64_t events = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CEventStream>> streams;
        for (int t = 0; t < tracks; ++t) {
            streams.push_back(std::make_unique<CEventStream>(nullptr, nullptr));
            FillTrack(*streams.back(), t, notes);
        }
        events = 0;
        for (auto& s : streams) events += s->CountEvents();
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_BuildMultiTrackEvents)->Args({16, 5000})->Args({64, 8000})->Unit(benchmark::kMillisecond);

// Freeing those streams, as closing a song does: every event back to its arena.
void BM_FreeMultiTrackEvents(benchmark::State& state) {
    const int tracks = int(state.range(0));
    const int notes = int(state.range(1));
    std::int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<CEventStream>> streams;
        events = 0;
        for (int t = 0; t < tracks; ++t) {
            streams.push_back(std::make_unique<CEventStream>(nullptr, nullptr));
            FillTrack(*streams.back(), t, notes);
            events += streams.back()->CountEvents();
        }
        state.ResumeTiming();
        streams.clear();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_FreeMultiTrackEvents)->Args({64, 8000})->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_WalkStream(benchmark::State& state) {
    CEventStream stream(nullptr, nullptr);
    FillTrack(stream, 0, int(state.range(0)));
    std::int64_t events = 0;
    for (auto _ : state) {
        std::int64_t sum = 0;
        events = 0;
        for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
            if (p->IsNoteOn()) sum += static_cast<CEventNoteOn*>(p)->GetDurationOrZero();
            ++events;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_WalkStream)->Arg(100000);

void BM_TempoMapConversions(benchmark::State& state) {
    CEventStream conductor(nullptr, nullptr);
    for (int i = 0; i < 1000; ++i) new CEventTempo(nullptr, &conductor, i * 1920, 400000 + (i % 50) * 4000, true);
    for (auto _ : state) {
        CTempoContext context(&conductor, 1.0);
        std::int64_t sum = 0;
        for (std::int32_t tick = 0; tick < 1920 * 1000; tick += 60) sum += context.TicksToMs(tick);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (1920 * 1000 / 60));
}
BENCHMARK(BM_TempoMapConversions);

// Lyric or text events that all fall on one tick join into one event; each
// syllable must cost the same however long the joined text already is.
void BM_LyricsAtOneTick(benchmark::State& state) {
    const int syllables = int(state.range(0));
    for (auto _ : state) {
        CEventStream stream(nullptr, nullptr);
        CMidiMessageBuilder builder(&stream, 1, 1.0);
        CMidiEvent* last = nullptr;
        for (int i = 0; i < syllables; ++i)
            if (CMidiEvent* lyric = builder.AddLyric(480, "la", last)) last = lyric;
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * syllables);
}
BENCHMARK(BM_LyricsAtOneTick)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
