// The real program, started twice: the second start hands its file to the
// first and ends; a socket left by a killed copy does not block a start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

// Runs the built program as child processes and judges it from outside, by the lines it prints
// ("shown", "opened" and a path), its exit code and the files it leaves. Each test has its own
// temporary home and runtime folder, so copies started within a test can find each other but not a
// copy the user has running. Start launches a copy, WaitForLine gathers its output in a string the
// test keeps, and End stops it.
class StartUpProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        QDir().mkpath(m_home.filePath("run"));
        // The XDG rules require a runtime folder that only its owner can enter, mode 0700.
        QFile::setPermissions(m_home.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A fatal failure in SetUp skips the test body, so a missing program is reported by path
        // instead of as a timeout.
        ASSERT_TRUE(QFileInfo(QStringLiteral(CANTRIX_PATH)).isExecutable()) << CANTRIX_PATH;
    }

    QProcessEnvironment Environment() const {
        // Starts from the real environment so that things like PATH survive, then redirects every
        // folder the program might write to into the temporary home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CANTRIX_MIDI", "loopback");
        env.insert("CANTRIX_TEST_REPORT", "1");
        return env;
    }

    // Returns before the program is up; a failed launch shows only later, as a process that is not
    // running. If an ASSERT leaves a test early, the QProcess destructor kills the child.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& folder = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment());
        process->setProcessChannelMode(QProcess::SeparateChannels);
        if (!folder.isEmpty()) process->setWorkingDirectory(folder);
        process->start(QStringLiteral(CANTRIX_PATH), arguments);
        return process;
    }

    // Reads the program's report lines until one equals or starts with `line`.
    static bool WaitForLine(QProcess& process, QString& seen, const QString& line, int ms = 15000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            // The text piles up in the caller's string and is searched from the start each time,
            // so a line that arrived during an earlier wait is still found and two lines may come
            // in either order.
            seen += QString::fromLocal8Bit(process.readAllStandardOutput());
            for (const QString& l : seen.split('\n'))
                if (l.startsWith(line)) return true;
            // Tested after the read, so that what a process printed before it ended still counts.
            if (process.state() == QProcess::NotRunning) return false;
            // The floor of 1 keeps the timeout positive, as a negative one would wait without end;
            // the loop condition ends the wait.
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
        return false;
    }

    static void End(QProcess& process) {
        // On Unix this is SIGTERM, which lets the program close down by itself; kill follows only
        // if it is still there after five seconds.
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }

    QTemporaryDir m_home;
};

TEST_F(StartUpProcessTest, SecondStartHandsItsFileToTheFirstAndEnds) {
    auto first = Start({"-trace"});
    QString out;
    // The first copy must be up before the second starts, or the second might take over its role.
    ASSERT_TRUE(WaitForLine(*first, out, "shown")) << out.toStdString();
    // A plain start opens no song.
    EXPECT_FALSE(out.contains("opened"));
    EXPECT_TRUE(QFileInfo(m_home.filePath("data/Ondrel/Cantrix/trace.txt")).size() > 0);

    // A relative name is made absolute in the folder the second copy started in.
    auto second = Start({"format0_lyrics.mid"}, QStringLiteral(KE_TEST_DATA_DIR));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(QString::fromLocal8Bit(second->readAllStandardOutput()).contains("shown"));

    // Only the second copy was started in the data folder, so the full path here shows that the
    // name was resolved before it was handed over.
    const QString expected = QStringLiteral("opened ") + QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid";
    EXPECT_TRUE(WaitForLine(*first, out, expected)) << out.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    End(*first);
}

TEST_F(StartUpProcessTest, SlashTraceInCapitalsWritesTheTraceFile) {
    // The switch must work with a slash and in capitals just as "-trace" does.
    auto first = Start({"/TRACE"});
    QString out;
    ASSERT_TRUE(WaitForLine(*first, out, "shown")) << out.toStdString();
    QFile trace(m_home.filePath("data/Ondrel/Cantrix/trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    // Each line begins with the milliseconds since start.
    EXPECT_TRUE(trace.readAll().contains(" ms Ondrel Cantrix "));
    End(*first);
}

TEST_F(StartUpProcessTest, ASocketLeftByAKilledCopyDoesNotBlockAStart) {
    auto first = Start({});
    QString out;
    ASSERT_TRUE(WaitForLine(*first, out, "shown")) << out.toStdString();
    // SIGKILL gives the program no chance to remove its socket. The check below lists with
    // QDir::System, the filter that includes sockets on Unix.
    first->kill();
    first->waitForFinished(5000);
    // The killed copy's socket is still there; nobody answers on it.
    EXPECT_FALSE(QDir(m_home.filePath("run")).entryList(QDir::System).isEmpty());

    auto next = Start({QStringLiteral(KE_TEST_DATA_DIR) + "/format1_meters.mid"});
    QString nextOut;
    ASSERT_TRUE(WaitForLine(*next, nextOut, "opened ")) << nextOut.toStdString();
    EXPECT_TRUE(WaitForLine(*next, nextOut, "shown")) << nextOut.toStdString();
    End(*next);
}

TEST_F(StartUpProcessTest, TwoCopiesStartedTogetherLeaveOneRunning) {
    // Neither start is waited for, so either copy may become the one that stays; the code below
    // works out which.
    auto a = Start({QStringLiteral(KE_TEST_DATA_DIR) + "/format1_meters.mid"});
    auto b = Start({QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid"});
    QDeadlineTimer deadline(15000);
    // Polls both in turn, 20 ms each, until one has ended or 15 seconds are over.
    while (!deadline.hasExpired() && !a->waitForFinished(20) && !b->waitForFinished(20)) {
    }
    // If neither has ended this picks b, and the ASSERT on its state then stops the test.
    QProcess& ended = a->state() == QProcess::NotRunning ? *a : *b;
    QProcess& running = &ended == a.get() ? *b : *a;
    ASSERT_EQ(ended.state(), QProcess::NotRunning);
    EXPECT_EQ(ended.exitCode(), 0);
    QString out;
    // The copy that stayed opens both files.
    EXPECT_TRUE(WaitForLine(running, out, "opened " + QStringLiteral(KE_TEST_DATA_DIR) + "/format1_meters.mid"))
        << out.toStdString() << " state " << running.state() << " exit " << running.exitCode()
        << running.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForLine(running, out, "opened " + QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid"))
        << out.toStdString();
    End(running);
}

// Under a real X server: the first copy's window is mapped; the second copy maps none.
TEST_F(StartUpProcessTest, UnderXvfbOnlyTheFirstCopyMapsAWindow) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";

    const QString picture = QCoreApplication::applicationDirPath() + "/startup_main_window.png";
    // A picture from an earlier run would satisfy the size check at the end.
    QFile::remove(picture);
    // The first copy runs in the background with its output in a file, which is polled for up to
    // 15 seconds (150 * 0.1) before the windows are counted. The second runs in the foreground so
    // that its exit code can be printed. After up to 10 more seconds for the hand-over the windows
    // are counted again. Both polls together stay well under the 60 seconds allowed for the whole
    // run.
    const QString script = QStringLiteral(
        "set -u\n"
        "CANTRIX_TEST_SCREENSHOT=\"$PICTURE\" \"$CANTRIX\" > \"$HOME/first.txt\" 2>/dev/null &\n"
        "first=$!\n"
        "for i in $(seq 1 150); do grep -q shown \"$HOME/first.txt\" && break; sleep 0.1; done\n"
        "echo before=$(xdotool search --onlyvisible --name 'Cantrix' | wc -l)\n"
        "\"$CANTRIX\" \"$SONG\" > /dev/null 2>&1; echo second=$?\n"
        "for i in $(seq 1 100); do grep -q opened \"$HOME/first.txt\" && break; sleep 0.1; done\n"
        "echo after=$(xdotool search --onlyvisible --name 'Cantrix' | wc -l)\n"
        "grep -q opened \"$HOME/first.txt\" && echo opened=1\n"
        "kill $first; wait $first 2>/dev/null\n");
    QProcess run;
    QProcessEnvironment env = Environment();
    env.remove("QT_QPA_PLATFORM");
    // The offscreen platform maps no X windows, so xdotool would count none.
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Passed as variables and quoted in the script, so paths with spaces stay whole.
    env.insert("CANTRIX", QStringLiteral(CANTRIX_PATH));
    env.insert("SONG", QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid");
    env.insert("PICTURE", picture);
    run.setProcessEnvironment(env);
    // With -a, xvfb-run looks for a free display number, so a server already running is not in the
    // way.
    run.start(xvfb, {"-a", "sh", "-c", script});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    EXPECT_TRUE(out.contains("before=1")) << out.toStdString();
    EXPECT_TRUE(out.contains("second=0")) << out.toStdString();
    EXPECT_TRUE(out.contains("after=1")) << out.toStdString();
    EXPECT_TRUE(out.contains("opened=1")) << out.toStdString();
    EXPECT_TRUE(QFileInfo(picture).size() > 0);
}

}  // namespace
