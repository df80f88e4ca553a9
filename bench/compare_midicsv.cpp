// Times this program's MIDI import against midicsv, a widely used MIDI file
// reader, on the same files, and prints the ratios (midicsv's time over ours:
// above 1 means we are faster).
//
//   compare_midicsv [FILE.mid ...]
//
// Without files it takes a generated 20 MB file (64 tracks, some 2.2 million
// notes) and the small files of tests/data. For each file:
//  - import: our import in this process (median of repeated runs; the first
//    run, in fresh memory, is printed apart), against
//    midicsv as a whole process writing its text to /dev/null;
//  - process: `songtool dump FILE` as a whole process, output to /dev/null,
//    against the same midicsv runs, the two taking turns;
//  - the peak memory of `songtool convert FILE x.mid`, and as a multiple of the file.
// Programs are started without a shell; file names are passed as arguments.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/LargeMidiFile.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct SRun {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// One run of a program, its output to /dev/null.
SRun runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    SRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakKb = usage.ru_maxrss;
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Runs until `minSeconds` have passed and at least `minRuns` were made; the
// median. The first run, which meets cold caches, is kept in `first` when asked for.
template <class F>
double median(F&& once, double minSeconds, int minRuns, double* first = nullptr) {
    std::vector<double> times;
    bool haveFirst = false;
    double total = 0;
    while (int(times.size()) < minRuns || total < minSeconds) {
        double t = once();
        if (t < 0) return -1;
        if (first && !haveFirst) {
            // Apart from the median.
            *first = t;
            haveFirst = true;
            continue;
        }
        times.push_back(t);
        total += t;
        if (times.size() >= 1000) break;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool readFile(const fs::path& path, bench::Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

double importOnce(const bench::Bytes& file) {
    const auto start = Clock::now();
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    // As songtool reads files: the conductor's score, no part per track.
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    if (!KE::LoadMidiFileIntoSong(file.data(), file.size(), *song, options)) return -1;
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    song.reset();  // freeing is not part of the import
    return t;
}

std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0 ? "failed" : "%.3f ms", seconds * 1000);
    return text;
}

}  // namespace

// `compare_midicsv --peak PROGRAM ARGS...` runs the program and prints its
// peak memory in KB: a child started from a small process, since the memory
// of the process that starts a program counts towards the program's peak.
int measurePeak(char** command) {
    std::vector<std::string> args;
    for (char** a = command; *a; ++a) args.emplace_back(*a);
    SRun r = runProcess(args);
    std::printf("%ld\n", r.ok ? r.peakKb : 0L);
    return r.ok ? 0 : 1;
}

long peakKbOf(const std::string& self, const std::vector<std::string>& command) {
    std::vector<std::string> args = {self, "--peak"};
    args.insert(args.end(), command.begin(), command.end());
    const fs::path out = fs::temp_directory_path() / ("compare_midicsv.peak." + std::to_string(getpid()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    long kb = 0;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream(out) >> kb;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    fs::remove(out, ignored);
    return kb;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--peak") return measurePeak(argv + 2);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string songtool = SONGTOOL_PATH;
    const fs::path scratch = fs::temp_directory_path() / ("compare_midicsv." + std::to_string(getpid()));
    fs::create_directories(scratch);

    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty()) {
        const fs::path large = scratch / "generated-20MB.mid";
        const bench::Bytes bytes = bench::MakeLargeMidiFile(64, 5000000);
        std::ofstream(large, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files.push_back(large);
        std::vector<fs::path> small;
        for (const auto& entry : fs::directory_iterator(KE_TEST_DATA_DIR))
            // Files that must be refused show nothing here.
            if (entry.path().extension() == ".mid" && entry.path().filename().string().rfind("bad_", 0) != 0)
                small.push_back(entry.path());
        std::sort(small.begin(), small.end());
        files.insert(files.end(), small.begin(), small.end());
    }

    std::printf("%-28s %10s | %12s %12s %7s | %12s %12s %7s | %9s %9s\n", "file", "bytes", "import", "midicsv", "ratio",
                "songtool", "midicsv", "ratio", "peak MB", "x file");
    for (const fs::path& path : files) {
        bench::Bytes bytes;
        if (!readFile(path, bytes)) {
            std::printf("%-28s cannot be read\n", path.filename().c_str());
            continue;
        }
        const bool large = bytes.size() > (1u << 20);
        const double minSeconds = large ? 2.0 : 0.5;
        const int minRuns = large ? 5 : 20;
        double firstImport = 0, firstMidicsv = 0, firstDump = 0;
        const double ours = median([&] { return importOnce(bytes); }, minSeconds, minRuns, &firstImport);
        auto process = [&](const std::vector<std::string>& args, double* first, auto&& alongside) {
            return median(
                [&] {
                    SRun r = runProcess(args);
                    alongside();
                    return r.ok ? r.seconds : -1;
                },
                minSeconds, minRuns, first);
        };
        // The two programs take turns, so that a change in the host's load
        // falls on both alike.
        const std::vector<std::string> midicsvArgs = {"midicsv", path.string(), "/dev/null"};
        const std::vector<std::string> dumpArgs = {songtool, "dump", path.string()};
        std::vector<double> dumpTimes;
        bool dumpFailed = false;
        auto dumpOnce = [&] {
            SRun r = runProcess(dumpArgs);
            dumpFailed = dumpFailed || !r.ok;
            return r.ok ? r.seconds : -1;
        };
        const double midicsv = process(midicsvArgs, &firstMidicsv, [&] {
            const double t = dumpOnce();
            if (firstDump == 0)
                firstDump = t;
            else
                dumpTimes.push_back(t);
        });
        std::sort(dumpTimes.begin(), dumpTimes.end());
        double dump = dumpFailed || dumpTimes.empty() ? -1 : dumpTimes[dumpTimes.size() / 2];
        // A file midicsv refuses stops the turns at once: songtool runs alone.
        if (midicsv < 0 && !dumpFailed) dump = median(dumpOnce, minSeconds, minRuns, &firstDump);
        const long peakKb = peakKbOf(self, {songtool, "convert", path.string(), (scratch / "out.mid").string()});
        auto ratio = [](double theirs, double mine) { return theirs > 0 && mine > 0 ? theirs / mine : 0.0; };
        const double peak = double(peakKb) * 1024;
        std::printf("%-28s %10zu | %12s %12s %7.2f | %12s %12s %7.2f | %9.1f %9.1f\n", path.filename().c_str(),
                    bytes.size(), ms(ours).c_str(), ms(midicsv).c_str(), ratio(midicsv, ours), ms(dump).c_str(),
                    ms(midicsv).c_str(), ratio(midicsv, dump), peak / 1e6, peak / double(bytes.size()));
        std::printf("%-28s first runs: import %s, midicsv %s, songtool %s\n", "", ms(firstImport).c_str(),
                    ms(firstMidicsv).c_str(), ms(firstDump).c_str());
        if (large && ours > 0) std::printf("%-28s import at %.0f MB/s\n", "", double(bytes.size()) / 1e6 / ours);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
