// The first step of the main road on a large file: 64 tracks, half a million
// events. Reading the bytes, importing them into a song and writing the song
// back, each reported per megabyte of MIDI file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Song.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kTracks = 64;
constexpr int kEvents = 500000;

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

void putVarLen(Bytes& b, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) b.push_back(std::uint8_t(groups[--n] | 0x80));
    b.push_back(groups[0]);
}

// A format-1 file: a conductor track with meters and tempi, then 64 tracks of
// notes (on and off), controllers and pitch bends, some lyrics on the first.
const Bytes& largeFile() {
    static const Bytes file = [] {
        std::mt19937 rng(42);
        Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
        f.push_back(std::uint8_t((kTracks + 1) >> 8));
        f.push_back(std::uint8_t(kTracks + 1));
        f.push_back(0x01);
        f.push_back(0xE0);  // 480
        auto chunk = [&f](const Bytes& body) {
            f.insert(f.end(), {'M', 'T', 'r', 'k'});
            put32(f, std::uint32_t(body.size() + 4));
            f.insert(f.end(), body.begin(), body.end());
            f.insert(f.end(), {0x00, 0xFF, 0x2F, 0x00});
        };
        Bytes conductor;
        for (int m = 0; m < 400; ++m) {
            putVarLen(conductor, m ? 1920 : 0);
            conductor.insert(conductor.end(), {0xFF, 0x58, 0x04, std::uint8_t(m % 8 == 7 ? 3 : 4), 0x02, 0x18, 0x08});
            conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, std::uint8_t(0xA1 + m % 5), 0x20});
        }
        chunk(conductor);
        const int perTrack = kEvents / kTracks;
        for (int t = 0; t < kTracks; ++t) {
            Bytes body;
            int ch = t % 16;
            body.insert(body.end(), {0x00, 0xFF, 0x03, 0x04, 'P', 'a', 'r', 't'});
            body.insert(body.end(), {0x00, std::uint8_t(0xC0 | ch), std::uint8_t(t % 128)});
            int events = 0;
            while (events < perTrack) {
                int kind = int(rng() % 10);
                int pitch = 36 + int(rng() % 48);
                std::uint32_t gap = rng() % 120;
                if (kind < 8) {
                    putVarLen(body, gap);
                    body.insert(body.end(), {std::uint8_t(0x90 | ch), std::uint8_t(pitch), std::uint8_t(40 + rng() % 80)});
                    putVarLen(body, 30 + rng() % 200);
                    body.insert(body.end(), {std::uint8_t(0x80 | ch), std::uint8_t(pitch), 0x40});
                    events += 2;
                } else if (kind == 8) {
                    putVarLen(body, gap);
                    body.insert(body.end(), {std::uint8_t(0xB0 | ch), std::uint8_t(rng() % 2 ? 7 : 11), std::uint8_t(rng() % 128)});
                    ++events;
                } else if (t == 0) {
                    putVarLen(body, gap);
                    body.insert(body.end(), {0xFF, 0x05, 0x03, 'l', 'a', ' '});
                    ++events;
                } else {
                    putVarLen(body, gap);
                    body.insert(body.end(), {std::uint8_t(0xE0 | ch), std::uint8_t(rng() % 128), std::uint8_t(rng() % 128)});
                    ++events;
                }
            }
            chunk(body);
        }
        return f;
    }();
    return file;
}

// The byte-level reader alone: every event through its callback, nothing kept.
class CountingReader : public KE::CMidiFile {
public:
    std::int64_t notes = 0;
    void OnHeader(int, int, int d) override { division = d; }
    void OnNoteOn(int, int, int) override { ++notes; }
};

void BM_ReadMidiFile(benchmark::State& state) {
    const Bytes& file = largeFile();
    for (auto _ : state) {
        CountingReader r;
        r.SetInput(file.data(), file.size());
        r.ReadHeader();
        while (r.ReadTrack()) {}
        benchmark::DoNotOptimize(r.notes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond);

// As songtool reads files: the conductor's score, no part per track.
KE::CMidiImportOptions importOptions() {
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    return options;
}

void BM_ImportMidiFile(benchmark::State& state) {
    const Bytes& file = largeFile();
    for (auto _ : state) {
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
        KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, importOptions());
        if (!result) state.SkipWithError(result.Text().c_str());
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond);

void BM_WriteMidiFile(benchmark::State& state) {
    const Bytes& file = largeFile();
    KE::CSong song(nullptr, nullptr, nullptr, 0);
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(file.data(), file.size(), song, importOptions());
    if (!result) {
        state.SkipWithError(result.Text().c_str());
        return;
    }
    std::size_t written = 0;
    for (auto _ : state) {
        Bytes out;
        out.reserve(file.size() * 2);
        KE::SaveSongAsMidiFile(song, out, KE::CMidiExportOptions{});
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
}
BENCHMARK(BM_WriteMidiFile)->Unit(benchmark::kMillisecond);

}  // namespace
