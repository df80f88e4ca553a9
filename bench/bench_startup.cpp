// The program's start, measured from outside: from starting the process to
// its main window's first paint, and from a second start with a file to the
// first copy's opening it. Run under an X server: `xvfb-run -a bench_startup`.
// Each repetition is one start; read the median, min and max rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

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

// One start in `home`: the time to the first paint; negative when none came.
double StartOnce(const Home& home) {
    QProcess process;
    process.setProcessEnvironment(home.Environment());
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
    StartOnce(home);
    for (auto _ : state) {
        const double seconds = StartOnce(home);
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
        const double seconds = StartOnce(home);
        if (seconds < 0) {
            state.SkipWithError("the window was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_HandOverToTheFirstCopysOpen(benchmark::State& state) {
    App();
    if (!HaveDisplay(state)) return;
    Home home;
    QProcess first;
    first.setProcessEnvironment(home.Environment());
    first.start(QStringLiteral(CANTRIX_PATH), {});
    QByteArray out;
    if (!WaitForLine(first, out, "shown")) {
        state.SkipWithError("the first copy did not start");
        return;
    }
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
