// The whole road from a MIDI file to pages, on a generated file of four
// tracks and ten thousand humanised notes (a melody, chords, a bass line and
// a two-hand piano part), and on four and sixteen times as much music: each
// step of `songtool convert` to a PDF timed on its own (read, transcribe,
// engrave, lay out, draw, write) with songtool's own road code, the
// transcription driver alone, and songtool converting the file as a whole
// process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/AllocatorPolicy.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "tools/songtool/PageOutput.h"
#include "tools/songtool/PageProgram.h"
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
// and lengthened or shortened by up to 15 %; `multiple` times the notes.
Bytes makeBenchFile(int multiple) {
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
        for (int tick = 0; made < kNotesPerTrack * multiple;) {
            const int value = kind == 0 ? (step(rng) == 0 ? 240 : 480) : kind == 3 ? 240 : 960;
            const int chord = kind == 1 ? 3 : kind == 3 ? 2 : 1;
            const int on = std::max(0, tick + jitter(rng));
            for (int k = 0; k < chord && made < kNotesPerTrack * multiple; ++k, ++made) {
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
}

// A folder of this process (other runs of the benchmark share the temporary
// folder), removed at exit.
const std::filesystem::path& benchFolder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = std::filesystem::temp_directory_path() /
                                        ("bench_road-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all(benchFolder()); });
        return d;
    }();
    return dir;
}

// The generated file of `scale` times the music, written once.
std::string benchMidi(int scale) {
    static std::map<int, std::string> written;
    std::string& path = written[scale];
    if (path.empty()) {
        path = (benchFolder() / ("bench-" + std::to_string(scale) + ".mid")).string();
        const Bytes file = makeBenchFile(scale);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    return path;
}

// Read as `songtool convert` reads it.
std::unique_ptr<KE::CSong> readSong(int scale) {
    std::unique_ptr<KE::CSong> song;
    if (!songtool::ReadMidiForRoad(benchMidi(scale), song)) std::abort();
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

// The layers songtool's page program registers.
void registerLayers() {
    static const bool registered = [] {
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterMusicXmlLayer();
        return true;
    }();
    (void)registered;
}

// The processor time of this process (every thread) so far: on a loaded
// machine it says more than the clock.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

#ifdef SONGTOOL_PATH
// A small file of little music over many tracks and measures: 1,023 tracks
// of one quarter note each, spread over 480 measures (23.5 KB, as
// tests/data/make_sparse_tracks_files.py writes it). What songtool costs
// should follow the notes, not tracks x measures.
std::string sparseMidi() {
    static const std::string path = [] {
        constexpr int kTracks = 1023, kMeasures = 480;
        Bytes f = {
            'M',  'T', 'h', 'd', 0, 0, 0, 6, 0, 1, std::uint8_t((kTracks + 1) >> 8), std::uint8_t((kTracks + 1) & 0xFF),
            0x01, 0xE0};
        putChunk(f, {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}}});
        for (int i = 0; i < kTracks; ++i) {
            const int measure = i * (kMeasures - 1) / (kTracks - 1);
            std::uint8_t ch = std::uint8_t(i % 16);
            if (ch == 9) ch = 10;
            const std::uint8_t pitch = std::uint8_t(48 + (i * 7) % 36);
            putChunk(f, {{measure * 1920, {std::uint8_t(0x90 | ch), pitch, 80}},
                         {measure * 1920 + 480, {std::uint8_t(0x80 | ch), pitch, 0}}});
        }
        const std::string p = (benchFolder() / "sparse.mid").string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return p;
    }();
    return path;
}

// 1,024 tracks of one quarter note each, every note in the same measure
// (4/4, 480 ticks a quarter): at measure 487 a file whose tracks rest for
// hundreds of measures (23.6 KB), at measure 1 a system of 1,024 staves that
// all sound, far taller than a page.
std::string tracksNoteAt(int measure) {
    static std::map<int, std::string> written;
    std::string& path = written[measure];
    if (path.empty()) {
        constexpr int kTracks = 1024;
        Bytes f = {'M',  'T', 'h', 'd', 0, 0, 0, 6, 0, 1, std::uint8_t(kTracks >> 8), std::uint8_t(kTracks & 0xFF),
                   0x01, 0xE0};
        for (int i = 0; i < kTracks; ++i) {
            const std::uint8_t ch = std::uint8_t(i % 16);
            putChunk(f, {{measure * 1920, {std::uint8_t(0x90 | ch), 60, 80}},
                         {measure * 1920 + 480, {std::uint8_t(0x80 | ch), 60, 0}}});
        }
        path = (benchFolder() / ("tracks-m" + std::to_string(measure) + ".mid")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    return path;
}

// Pages of a PDF that songtool wrote (Qt writes one "/Type /Page" each).
int pdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

// `songtool dump sparse.mid` (0), `songtool convert sparse.mid sparse.pdf`
// (1), and the PDF of the 1,024 tracks whose notes all stand at measure 487
// (2) or at measure 1 (3) as whole processes on one processor: the clock, the
// peak memory against its bound (40 MiB and 100 times the file's size for
// the dump, 42.25 MiB for a PDF) and the PDF's pages. Registered before the
// roads in this process: a child's peak counts the memory of the process that
// started it (the kernel takes its high-water mark when the child replaces
// itself), so this process is still small then; bench_rss_mib is that floor.
// The child warms nothing of this process for the cold road.
void BM_SongtoolSparseProcess(benchmark::State& state) {
    const int which = int(state.range(0));
    const std::string in = which <= 1 ? sparseMidi() : tracksNoteAt(which == 2 ? 487 : 1);
    const std::string out = (benchFolder() / ("sparse-" + std::to_string(which) + ".pdf")).string();
    const bool pdf = which >= 1;
    // On one processor, the first this process may use, as the bound is measured.
    cpu_set_t own{}, one{};
    sched_getaffinity(0, sizeof own, &own);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &own)) ++cpu;
    CPU_SET(cpu, &one);
    double peakKb = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {SONGTOOL_PATH, pdf ? "convert" : "dump", in};
        if (pdf) args.push_back(out);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        sched_setaffinity(0, sizeof one, &one);
        const int spawned = posix_spawn(&pid, SONGTOOL_PATH, &actions, nullptr, argv.data(), environ);
        sched_setaffinity(0, sizeof own, &own);
        if (spawned != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("songtool failed");
        peakKb = std::max(peakKb, double(usage.ru_maxrss));
    }
    const double fileKb = double(std::filesystem::file_size(in)) / 1024;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    state.counters["bench_rss_mib"] = double(self.ru_maxrss) / 1024;
    state.counters["peak_mib"] = peakKb / 1024;
    state.counters["bound_mib"] = pdf ? 42.25 : 40 + 100 * fileKb / 1024;
    if (pdf) state.counters["pages"] = pdfPages(out);
}
BENCHMARK(BM_SongtoolSparseProcess)->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Iterations(1);

// A figure of this process from /proc/self/status ("VmRSS:", "VmHWM:"), in MiB.
double statusMib(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024;
    return 0;
}

// Saving sparse.mid to memory as the window holds it: read with a part per
// track, transcribed with its tracks' measures of nothing kept as their state
// (the song's undo off meanwhile, on after). Argument 1 saves the song as it
// is; 0 first makes every kept measure again, as saving did before it learnt
// to write them from their state. Per save: the clock and processor time,
// the peak memory it took above the process before it (the high-water mark
// reset first; a first run in a process shows it best, as later runs reuse
// what earlier ones freed), the file's size, and the track measures held as
// objects after the save (those a save made stay made).
void BM_SaveSparseTracks(benchmark::State& state) {
    const bool kept = state.range(0) == 1;
    registerLayers();
    double cpu = 0, peak = 0, held = 0, measures = 0, fileMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        song->SetUndoEnabled(0);
        KE::CMidiImportOptions import;
        import.quiet = true;
        if (!KE::LoadMidiFileIntoSong(sparseMidi(), *song, import)) std::abort();
        KE::CTranscriptionOptions options = programOptions();
        options.keepBlankMeasuresAsState = true;
        if (!KE::TranscribeImportedSong(*song, options, KE::SImportTranscriptionOptions{})) std::abort();
        song->SetUndoEnabled(1);
        std::vector<KE::CTrack*> tracks;
        song->GetTrackList()->CollectTracks(tracks, 0);
        Bytes out;
        std::ofstream("/proc/self/clear_refs") << "5";
        const double rss0 = statusMib("VmRSS:");
        const double cpu0 = processCpuMs();
        state.ResumeTiming();

        if (!kept)
            for (KE::CTrack* t : tracks) t->GetMeasureArray()->MakeAllMeasures();
        song->SaveToMemory(out);

        state.PauseTiming();
        cpu += processCpuMs() - cpu0;
        peak = std::max(peak, statusMib("VmHWM:") - rss0);
        const size_t size = out.size();
        Bytes().swap(out);
        held = measures = 0;
        for (KE::CTrack* t : tracks)
            for (int i = 0; i < t->GetMeasureCount(); ++i) {
                held += t->GetMeasureArray()->GetHeldMeasure(i) != nullptr;
                ++measures;
            }
        fileMb = double(size) / (1024 * 1024);
        song.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = cpu / n;
    state.counters["peak_mib"] = peak;
    state.counters["file_mib"] = fileMb;
    state.counters["held_measures"] = held;
    state.counters["measures"] = measures;
}
BENCHMARK(BM_SaveSparseTracks)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);
#endif

// Minor page faults of this process so far: each is a page of fresh memory
// the kernel had to find and zero, which a road that reuses its memory
// between steps and measures does not pay again.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// `songtool convert bench.mid bench.pdf` in this process, step by step, with
// the road's own code (tools/songtool). The first road of the process is
// reported apart (cold_), since a real conversion is always one; it is
// registered first so that nothing warms it up. The rest are warm_.
void BM_RoadSteps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point a) {
        return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    };
    const std::string out = (benchFolder() / "road.pdf").string();
    struct SSteps {
        double read = 0, transcribe = 0, engrave = 0, layOut = 0, draw = 0, write = 0, whole = 0, cpu = 0;
        double faults = 0;
    };
    static bool firstRoad = true;
    SSteps cold, warm;
    double pages = 0, bytes = 0;
    long coldRuns = 0, warmRuns = 0;
    const int scale = int(state.range(0));
    benchMidi(scale);
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        const long faults0 = minorFaults();
        const auto t0 = Clock::now();
        registerLayers();
        auto song = readSong(scale);
        const double read = since(t0);
        const auto t1 = Clock::now();
        if (!songtool::TranscribeForRoad(*song, songtool::RoadOptions{})) std::abort();
        const double transcribed = since(t1);
        songtool::PageOutputTimes times;
        songtool::PageOutputOptions options;
        options.times = &times;
        if (!songtool::WritePages(*song, out, songtool::PageFormat::pdf, options)) std::abort();
        song.reset();
        SSteps& steps = firstRoad ? cold : warm;
        ++(firstRoad ? coldRuns : warmRuns);
        firstRoad = false;
        steps.read += read;
        steps.transcribe += transcribed;
        steps.engrave += times.engraveMs;
        steps.layOut += times.layOutMs;
        steps.draw += times.drawMs;
        steps.write += times.writeMs;
        steps.whole += since(t0);
        steps.cpu += processCpuMs() - cpu0;
        steps.faults += double(minorFaults() - faults0);
        pages = double(times.pages);
        bytes = double(times.bytes);
    }
    const auto report = [&](const char* prefix, const SSteps& steps, double n) {
        if (n <= 0) return;
        const std::string p = prefix;
        state.counters[p + "read_ms"] = steps.read / n;
        state.counters[p + "transcribe_ms"] = steps.transcribe / n;
        state.counters[p + "engrave_ms"] = steps.engrave / n;
        state.counters[p + "layout_ms"] = steps.layOut / n;
        state.counters[p + "draw_pdf_ms"] = steps.draw / n;
        state.counters[p + "write_ms"] = steps.write / n;
        state.counters[p + "whole_ms"] = steps.whole / n;
        state.counters[p + "cpu_ms"] = steps.cpu / n;
        state.counters[p + "minflt_per_note"] = steps.faults / n / double(4 * kNotesPerTrack * scale);
    };
    report("cold_", cold, double(coldRuns));
    report("warm_", warm, double(warmRuns));
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = bytes / 1024;
}
BENCHMARK(BM_RoadSteps)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(4)->Arg(16)->Iterations(3);

// A karaoke file whose lyrics all stand at one tick, as a damaged or made-up
// file may hold them: read and transcribed as songtool does. The import makes
// them verses of one note; what that costs should follow the lyrics.
std::string sameTickLyricsMidi(int lyrics) {
    static std::map<int, std::string> written;
    std::string& path = written[lyrics];
    if (path.empty()) {
        Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
        putChunk(f, {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});
        std::vector<SEvent> events(std::size_t(lyrics), SEvent{0, {0xFF, 0x05, 0x02, 'l', 'a'}});
        events.push_back({0, {0x90, 60, 80}});
        events.push_back({480, {0x80, 60, 0}});
        putChunk(f, std::move(events));
        path = (benchFolder() / ("lyrics-" + std::to_string(lyrics) + ".kar")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    return path;
}

void BM_SameTickLyrics(benchmark::State& state) {
    registerLayers();
    const std::string path = sameTickLyricsMidi(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<KE::CSong> song;
        if (!songtool::ReadMidiForRoad(path, song)) std::abort();
        if (!songtool::TranscribeForRoad(*song, songtool::RoadOptions{})) std::abort();
        benchmark::DoNotOptimize(song.get());
    }
    state.counters["lyrics"] = double(state.range(0));
}
BENCHMARK(BM_SameTickLyrics)->Unit(benchmark::kMillisecond)->Arg(50000)->Arg(200000)->Iterations(1);

void BM_TranscribeDriver(benchmark::State& state) {
    registerLayers();
    for (auto _ : state) {
        state.PauseTiming();
        auto song = readSong(1);
        state.ResumeTiming();
        transcribe(*song);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = 4 * kNotesPerTrack;
}
BENCHMARK(BM_TranscribeDriver)->Unit(benchmark::kMillisecond);

// The song's MusicXML read back and drawn as SVG pages in this process, as
// bench/verovio_svg.mjs times Verovio on the same file (its loading and
// drawing, the toolkit's start left out): the per-page figure to set beside
// Verovio's. BENCH_ROAD_MIDI=folder keeps the MusicXML file for that run.
void BM_MusicXmlToSvgPages(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    registerLayers();
    static const std::string xml = [] {
        auto song = readSong(1);
        if (!songtool::TranscribeForRoad(*song, songtool::RoadOptions{})) std::abort();
        const std::string path = (benchFolder() / "bench-1.musicxml").string();
        if (!songtool::WriteMusicXml(*song, path)) std::abort();
        return path;
    }();
    const std::filesystem::path folder = benchFolder() / "svg";
    std::filesystem::create_directories(folder);
    double load = 0, draw = 0, pages = 0, bytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<KE::CSong> song;
        if (!KE::LoadMusicXmlFileIntoSong(xml, song)) std::abort();
        const auto t1 = Clock::now();
        songtool::PageOutputTimes times;
        songtool::PageOutputOptions options;
        options.times = &times;
        if (!songtool::WritePages(*song, (folder / "page.svg").string(), songtool::PageFormat::svg, options))
            std::abort();
        load += std::chrono::duration<double, std::milli>(t1 - t0).count();
        draw += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        pages = double(times.pages);
        bytes = double(times.bytes);
    }
    const double n = double(state.iterations());
    state.counters["load_ms"] = load / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = pages > 0 ? (load + draw) / n / pages : 0;
    state.counters["kb_per_page"] = pages > 0 ? bytes / 1024 / pages : 0;
    if (const char* keep = std::getenv("BENCH_ROAD_MIDI"); keep && *keep)
        std::filesystem::copy_file(xml, std::filesystem::path(keep) / "bench-1.musicxml",
                                   std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_MusicXmlToSvgPages)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef SONGTOOL_PATH
// `songtool convert bench.mid bench.pdf` as a whole process.
void BM_SongtoolConvertProcess(benchmark::State& state) {
    const std::string in = benchMidi(int(state.range(0))), out = (benchFolder() / "bench.pdf").string();
    double cpu = 0, faults = 0;
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>(SONGTOOL_PATH), const_cast<char*>("convert"), const_cast<char*>(in.c_str()),
                        const_cast<char*>(out.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, SONGTOOL_PATH, nullptr, nullptr, argv, environ) != 0) std::abort();
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("songtool failed");
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            cpu += double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
        faults += double(usage.ru_minflt);
    }
    // The processor time of songtool (user and system), beside the clock's.
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    // Fresh pages songtool touched (both of its programs), per note of the file.
    state.counters["minflt_per_note"] = faults / double(state.iterations()) /
                                        double(4 * kNotesPerTrack * state.range(0));
    // BENCH_ROAD_MIDI=folder keeps a copy of each file (bench-1.mid ...) for runs by hand (time, hyperfine).
    if (const char* keep = std::getenv("BENCH_ROAD_MIDI"); keep && *keep)
        std::filesystem::copy_file(in, std::filesystem::path(keep) / std::filesystem::path(in).filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_SongtoolConvertProcess)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(4)->Arg(16)->Iterations(3);

// The sparse files of BM_SongtoolSparseProcess read and transcribed in this
// process as the window opens them (a part per track, measures of nothing
// kept as their state), on one processor: the read's and the transcription's
// processor time apart, which should follow the notes, not tracks x measures.
// 0: 1,023 tracks spread over 480 measures; 1: 1,024 tracks all at measure 487.
void BM_SparseTranscribe(benchmark::State& state) {
    registerLayers();
    const std::string in = state.range(0) == 0 ? sparseMidi() : tracksNoteAt(487);
    cpu_set_t own{}, one{};
    sched_getaffinity(0, sizeof own, &own);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &own)) ++cpu;
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    double read = 0, transcribe = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        song->SetUndoEnabled(0);
        KE::CMidiImportOptions import;
        import.quiet = true;
        if (!KE::LoadMidiFileIntoSong(in, *song, import)) std::abort();
        const double cpu1 = processCpuMs();
        songtool::RoadOptions road;
        road.keepBlankMeasuresAsState = true;
        if (!KE::TranscribeImportedSong(*song, songtool::MakeTranscriptionOptions(road),
                                        KE::SImportTranscriptionOptions{}))
            std::abort();
        read += cpu1 - cpu0;
        transcribe += processCpuMs() - cpu1;
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    sched_setaffinity(0, sizeof own, &own);
    const double n = double(state.iterations());
    state.counters["read_cpu_ms"] = read / n;
    state.counters["transcribe_cpu_ms"] = transcribe / n;
}
BENCHMARK(BM_SparseTranscribe)->Unit(benchmark::kMillisecond)->DenseRange(0, 1)->Iterations(5);

#endif

}  // namespace

// The steps run with the allocator policy songtool gives the program that
// draws the pages; glibc reads them only at start, so the benchmark starts
// itself again with them.
int main(int argc, char** argv) {
    const char* own = std::getenv("GLIBC_TUNABLES");
    const size_t ours = std::strlen(KE::CAllocatorPolicy::Tunables());
    if (!own || std::strncmp(own, KE::CAllocatorPolicy::Tunables(), ours) != 0) {
        std::string tunables = KE::CAllocatorPolicy::Tunables();
        if (own && *own) tunables += std::string(":") + own;
        ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("bench_road: cannot start itself again with songtool's allocator settings");
        return 1;
    }
    // Read by now; the songtool processes started get the environment as it was given.
    if (own[ours] == ':')
        ::setenv("GLIBC_TUNABLES", std::string(own + ours + 1).c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
