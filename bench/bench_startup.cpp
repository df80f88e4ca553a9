// The program's start, measured from outside: from starting the process to
// its main window's first paint (on loopback ports, and on a JACK server of
// the benchmark's own with a synthesizer on it), from a second start with a
// file to the first copy's opening it, the processor time that second start
// takes, and a MIDI file of 10,000 notes handed to a running copy until its
// first page is painted. Run under an X server, on one core:
// `taskset -c 7 xvfb-run -a bench_startup`; for the JACK case first
// `jackd -n NAME -d dummy &`, `fluidsynth -a jack -m jack -i -s FONT.sf2 &`
// and JACK_DEFAULT_SERVER=NAME. Each repetition is one start;
// read the median, min and max rows. A first start and a later one also run
// with every sync of the program slowed (SlowSyncShim.cpp).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct Home {
    QTemporaryDir folder;
    Home() {
        QDir().mkpath(folder.filePath("run"));
        QFile::setPermissions(folder.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder.path());
        env.insert("XDG_RUNTIME_DIR", folder.filePath("run"));
        env.insert("XDG_DATA_HOME", folder.filePath("data"));
        env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("CANTRIX_MIDI", "loopback");
        env.insert("CANTRIX_TEST_REPORT", "1");
        return env;
    }
};

// A piano piece of exactly `notes` notes in 4/4: eighths in the right hand
// with a chord on each beat of three, a walking bass in the left hand.
QByteArray PianoPiece(int notes) {
    auto varLen = [](QByteArray& b, quint32 v) {
        QByteArray groups;
        do {
            groups.prepend(char(v & 0x7F));
            v >>= 7;
        } while (v);
        for (int i = 0; i < groups.size() - 1; ++i) groups[i] = char(groups[i] | 0x80);
        b += groups;
    };
    auto chunk = [](const QByteArray& body) {
        QByteArray c("MTrk");
        for (int shift = 24; shift >= 0; shift -= 8) c += char((body.size() >> shift) & 0xFF);
        return c + body;
    };
    QByteArray conductor;
    conductor += QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    conductor += QByteArray("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    conductor += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray right, left;
    int written = 0, step = 0;
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    while (written < notes) {
        // Right hand: one eighth (240 ticks), a chord of three on each beat.
        const int top = scale[(step * 3) % 8] + 12;
        const int count = (step % 2 == 0) ? std::min(3, notes - written) : 1;
        for (int i = 0; i < count; ++i) {
            varLen(right, 0);
            right += char(0x90);
            right += char(top - 4 * i);
            right += char(80);
        }
        written += count;
        for (int i = 0; i < count; ++i) {
            varLen(right, i == 0 ? 240 : 0);
            right += char(0x80);
            right += char(top - 4 * i);
            right += char(64);
        }
        // Left hand: a quarter every other eighth.
        if (step % 2 == 0 && written < notes) {
            const int bass = scale[(step / 2) % 8] - 24;
            varLen(left, 0);
            left += char(0x91);
            left += char(bass);
            left += char(70);
            varLen(left, 480);
            left += char(0x81);
            left += char(bass);
            left += char(64);
            ++written;
        }
        ++step;
    }
    right += QByteArray("\x00\xFF\x2F\x00", 4);
    left += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14);
    return file + chunk(conductor) + chunk(right) + chunk(left);
}

bool WaitForLine(QProcess& process, QByteArray& seen, const QByteArray& line) {
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (seen.contains(line)) return true;
        if (process.state() == QProcess::NotRunning) return false;
        process.waitForReadyRead(5);
        seen += process.readAllStandardOutput();
    }
    return false;
}

void End(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
}

bool HaveDisplay(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run -a");
        return false;
    }
    return true;
}

// One start in that environment: the time to the first paint; negative when none came.
double StartOnce(const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CANTRIX_PATH), {});
    const bool shown = WaitForLine(process, out, "shown");
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    End(process);
    return shown ? seconds : -1;
}

// A user's usual start: the settings and folders exist from an earlier one.
void BM_StartToWindowShown(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    StartOnce(home.Environment());
    for (auto _ : state) {
        const double seconds = StartOnce(home.Environment());
        if (seconds < 0) {
            state.SkipWithError("the window was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// The very first start of a user: settings, folders and defaults are written.
void BM_FirstStartToWindowShown(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    for (auto _ : state) {
        Home home;
        const double seconds = StartOnce(home.Environment());
        if (seconds < 0) {
            state.SkipWithError("the window was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// A first copy of the program, shown, that later starts hand their files to.
bool StartFirstCopy(benchmark::State& state, const Home& home, QProcess& first, QByteArray& out) {
    first.setProcessEnvironment(home.Environment());
    first.start(QStringLiteral(CANTRIX_PATH), {});
    if (WaitForLine(first, out, "shown")) return true;
    state.SkipWithError("the first copy did not start");
    return false;
}

void BM_HandOverToTheFirstCopysOpen(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    QProcess first;
    QByteArray out;
    if (!StartFirstCopy(state, home, first, out)) return;
    const QString song = QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid";
    for (auto _ : state) {
        out.clear();
        QProcess second;
        second.setProcessEnvironment(home.Environment());
        QElapsedTimer clock;
        clock.start();
        second.start(QStringLiteral(CANTRIX_PATH), {song});
        const bool opened = WaitForLine(first, out, "opened ");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        second.waitForFinished(5000);
        if (!opened) {
            state.SkipWithError("the first copy did not open the file");
            break;
        }
    }
    End(first);
}

// The processor time (user and system) of one later start that hands a file
// over: the whole process, from its exec to its end.
double HandOverCpuSeconds(const Home& home, const QString& song) {
    std::vector<std::string> envText;
    const QProcessEnvironment env = home.Environment();
    for (const QString& key : env.keys()) envText.push_back((key + "=" + env.value(key)).toStdString());
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = CANTRIX_PATH, file = song.toStdString();
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_HandOverCpuOfTheSecondProcess(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    QProcess first;
    QByteArray out;
    if (!StartFirstCopy(state, home, first, out)) return;
    const QString song = QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid";
    for (auto _ : state) {
        out.clear();
        const double seconds = HandOverCpuSeconds(home, song);
        WaitForLine(first, out, "opened ");
        if (seconds < 0) {
            state.SkipWithError("the second start failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    End(first);
}

// A MIDI file of 10,000 notes handed to a running copy, to its first page painted.
void BM_MidiFileToFirstPageInARunningCopy(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    const QByteArray piece = PianoPiece(10000);
    QProcess first;
    first.setProcessEnvironment(home.Environment());
    // BENCH_FIRST_COPY=path/cantrix-program starts the running copy without
    // the first stage (and its allocator settings), for a comparison.
    first.start(qEnvironmentVariable("BENCH_FIRST_COPY", QStringLiteral(CANTRIX_PATH)), {});
    QByteArray out;
    if (!WaitForLine(first, out, "shown")) {
        state.SkipWithError("the first copy did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // A file of a new name each time: one already open is only brought forward.
        state.PauseTiming();
        const QString song = home.folder.filePath(QStringLiteral("piece%1.mid").arg(++round));
        QFile file(song);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(piece) == piece.size();
        file.close();
        state.ResumeTiming();
        if (!written) {
            state.SkipWithError("the MIDI file cannot be written");
            break;
        }
        out.clear();
        QElapsedTimer clock;
        clock.start();
        QProcess second;
        second.setProcessEnvironment(home.Environment());
        second.start(QStringLiteral(CANTRIX_PATH), {song});
        const bool shown = WaitForLine(first, out, "page shown");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        second.waitForFinished(5000);
        if (!shown) {
            state.SkipWithError("the first page was not shown");
            break;
        }
    }
    End(first);
}

// The start with the computer's MIDI on a JACK server (dummy driver) with a
// synthesizer on it: the ports are opened after the window shows. The usual
// start: the set-up the first start wrote names the synthesizer.
void BM_StartToWindowShownWithJack(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    // A server the caller started (jackd on its dummy driver, with fluidsynth
    // on it), named in JACK_DEFAULT_SERVER.
    if (qEnvironmentVariableIsEmpty("JACK_DEFAULT_SERVER")) {
        state.SkipWithError("start jackd -d dummy and fluidsynth -m jack, and name the server in JACK_DEFAULT_SERVER");
        return;
    }
    Home home;
    auto startOnce = [&home] {
        QProcess process;
        QProcessEnvironment env = home.Environment();
        env.remove("CANTRIX_MIDI");
        process.setProcessEnvironment(env);
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(CANTRIX_PATH), {QStringLiteral("/trace")});
        const bool shown = WaitForLine(process, out, "shown");
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (qEnvironmentVariableIntValue("BENCH_TRACE")) {
            QFile trace(home.folder.filePath("data/Ondrel/Cantrix/trace.txt"));
            if (trace.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%.0f ms shown; %s\n", seconds * 1000,
                             trace.readAll().replace('\n', " | ").constData());
        }
        // Its ports opened before it ends, so that the set-up is kept for the next start.
        QThread::msleep(1500);
        End(process);
        return shown ? seconds : -1;
    };
    startOnce();
    for (auto _ : state) {
        const double seconds = startOnce();
        if (seconds < 0) {
            state.SkipWithError("the window was not shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// A first start and a later one with the settings on a disk that syncs
// slowly: every fsync and fdatasync of the program waits 20 ms first
// (BENCH_SLOW_SYNC_MS), through the preloaded SLOW_SYNC_LIBRARY.
#ifdef SLOW_SYNC_LIBRARY
double StartOnceSlowSync(const Home& home) {
    QProcessEnvironment env = home.Environment();
    env.insert("LD_PRELOAD", QStringLiteral(SLOW_SYNC_LIBRARY));
    env.insert("SLOW_SYNC_MS", qEnvironmentVariable("BENCH_SLOW_SYNC_MS", QStringLiteral("20")));
    return StartOnce(env);
}

// 0: a later start, 1: the first start (an empty home each time).
void BM_StartToWindowShownSlowSync(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    const bool first = state.range(0) == 1;
    std::unique_ptr<Home> home = std::make_unique<Home>();
    if (!first) StartOnceSlowSync(*home);
    for (auto _ : state) {
        if (first) home = std::make_unique<Home>();
        const double seconds = StartOnceSlowSync(*home);
        if (seconds < 0) {
            state.SkipWithError("the window was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
#endif

struct SFirstPage {
    double seconds = -1;
    double peakMib = 0;
    double cpuSeconds = 0;
};

// What /proc says of a running process: its peak resident memory and the
// processor time it has used.
void ReadProcess(qint64 pid, SFirstPage& into) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) into.peakMib = line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            into.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
    }
}

// `cantrix FILE` from a start: to the file's first page painted.
SFirstPage StartWithFile(const Home& home, const QString& file) {
    QProcess process;
    process.setProcessEnvironment(home.Environment());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CANTRIX_PATH), {file});
    SFirstPage result;
    const bool shown = WaitForLine(process, out, "page shown");
    if (shown) {
        result.seconds = double(clock.nsecsElapsed()) / 1e9;
        ReadProcess(process.processId(), result);
    }
    End(process);
    return result;
}

// A MIDI file of 10,000 notes opened by a start of the program (`cantrix
// FILE`), to its first page painted: the start, the reading, the
// transcription and the first page's layout.
void BM_MidiFileToFirstPageFromAStart(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    const QString song = home.folder.filePath(QStringLiteral("piece.mid"));
    QFile file(song);
    const QByteArray piece = PianoPiece(10000);
    if (!file.open(QIODevice::WriteOnly) || file.write(piece) != piece.size()) {
        state.SkipWithError("the MIDI file cannot be written");
        return;
    }
    file.close();
    StartWithFile(home, song);
    for (auto _ : state) {
        const SFirstPage page = StartWithFile(home, song);
        if (page.seconds < 0) {
            state.SkipWithError("the first page was not shown");
            return;
        }
        state.SetIterationTime(page.seconds);
        state.counters["cpu_ms"] = page.cpuSeconds * 1000;
    }
}

// A small file of 1,024 tracks of one quarter note each. 0: a conductor
// track and 1,023 tracks whose notes spread over 480 measures, one track
// after the other (23.5 KB); 1: no conductor, every note in measure 488 on
// middle C (23.6 KB), sounding together.
QByteArray SparseTracks(bool together) {
    const int kTracks = together ? 1024 : 1023;
    constexpr int kMeasures = 480, kTogether = 487;
    auto varLen = [](QByteArray& b, quint32 v) {
        QByteArray groups;
        do {
            groups.prepend(char(v & 0x7F));
            v >>= 7;
        } while (v);
        for (int i = 0; i < groups.size() - 1; ++i) groups[i] = char(groups[i] | 0x80);
        b += groups;
    };
    auto chunk = [](const QByteArray& body) {
        QByteArray c("MTrk");
        for (int shift = 24; shift >= 0; shift -= 8) c += char((body.size() >> shift) & 0xFF);
        return c + body;
    };
    const int chunks = together ? kTracks : kTracks + 1;
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01", 10);
    file += char(chunks >> 8);
    file += char(chunks & 0xFF);
    file += QByteArray("\x01\xE0", 2);
    if (!together)
        file += chunk(QByteArray("\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x2F\x00", 19));
    for (int i = 0; i < kTracks; ++i) {
        const int measure = together ? kTogether : i * (kMeasures - 1) / (kTracks - 1);
        const char channel = char(together ? i % 16 : i % 16 == 9 ? 10 : i % 16);
        const char pitch = char(together ? 60 : 48 + (i * 7) % 36);
        QByteArray body;
        varLen(body, quint32(measure) * 1920);
        body += char(0x90 | channel);
        body += pitch;
        body += char(80);
        varLen(body, 480);
        body += char(0x80 | channel);
        body += pitch;
        body += char(0);
        body += QByteArray("\x00\xFF\x2F\x00", 4);
        file += chunk(body);
    }
    return file;
}

// A start of the program on `bytes` written to a file: to the first page
// painted, with the program's peak memory and processor time then.
void FirstPageOfFile(benchmark::State& state, const QString& name, const QByteArray& bytes) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    const QString song = home.folder.filePath(name);
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("the MIDI file cannot be written");
        return;
    }
    file.close();
    for (auto _ : state) {
        const SFirstPage page = StartWithFile(home, song);
        if (page.seconds < 0) {
            state.SkipWithError("the first page was not shown");
            return;
        }
        state.SetIterationTime(page.seconds);
        state.counters["peak_mib"] = page.peakMib;
        state.counters["cpu_ms"] = page.cpuSeconds * 1000;
    }
}

// The window on a small file of many near-empty tracks.
void BM_SparseTracksInTheWindow(benchmark::State& state) {
    FirstPageOfFile(state, QStringLiteral("sparse.mid"), SparseTracks(state.range(0) == 1));
}

// The window on a song of one note: what the program itself holds at its
// first page, with next to nothing of a song's own.
void BM_OneNoteInTheWindow(benchmark::State& state) {
    // One track, middle C as a quarter note in its second measure.
    const QByteArray bytes(
        "MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xE0"
        "MTrk\x00\x00\x00\x0E\x8F\x00\x90\x3C\x50\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00",
        36);
    FirstPageOfFile(state, QStringLiteral("one.mid"), bytes);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Ten timed runs each, reported as their median with the fastest and slowest.
void TenStarts(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(10)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_StartToWindowShown)->Apply(TenStarts);
BENCHMARK(BM_FirstStartToWindowShown)->Apply(TenStarts);
BENCHMARK(BM_HandOverToTheFirstCopysOpen)->Apply(TenStarts);
BENCHMARK(BM_HandOverCpuOfTheSecondProcess)->Apply(TenStarts);
BENCHMARK(BM_MidiFileToFirstPageInARunningCopy)->Apply(TenStarts);
BENCHMARK(BM_StartToWindowShownWithJack)->Apply(TenStarts);
#ifdef SLOW_SYNC_LIBRARY
BENCHMARK(BM_StartToWindowShownSlowSync)->Arg(0)->Arg(1)->Apply(TenStarts);
#endif
BENCHMARK(BM_MidiFileToFirstPageFromAStart)->Apply(TenStarts);
BENCHMARK(BM_OneNoteInTheWindow)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseTracksInTheWindow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
