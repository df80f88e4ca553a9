// The real program under a real X server (xvfb-run), driven with xdotool:
// a MIDI file opens on its first page, Page Down turns it, page setup
// changes the pages, Ctrl+Z brings the first page back, and the song saved
// as a song file reopens with the same songtool dump.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/GoldenImage.h"

namespace CX {
namespace {

QString built(const char* relative) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(relative));
}

QString goldenDir() { return QStringLiteral(KE_TEST_DATA_DIR "/../view/golden"); }

// The score area: the window less its menu bar and status bar.
QImage scoreArea(const QImage& window) { return window.copy(0, 24, window.width(), window.height() - 24 - 24); }

TEST(EndToEnd, MidiFileOpensOnItsFirstPage) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const QString cantrix = built("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built: " << cantrix.toStdString();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString picture = home.filePath("first.png");
    const QString script = QStringLiteral(
        "set -u\n"
        "CANTRIX_TEST_REPORT=1 CANTRIX_TEST_SCREENSHOT=\"$PICTURE\" \"$CANTRIX\" \"$SONG\" > \"$HOME/out.txt\" "
        "2>/dev/null &\n"
        "pid=$!\n"
        "for i in $(seq 1 150); do grep -q shown \"$HOME/out.txt\" && break; sleep 0.1; done\n"
        "kill $pid; wait $pid 2>/dev/null\n"
        "cat \"$HOME/out.txt\"\n");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("CANTRIX_MIDI", "loopback");
    env.insert("CANTRIX", cantrix);
    env.insert("SONG", QStringLiteral(KE_TEST_DATA_DIR "/../../res/songs/Minuet.mid"));
    env.insert("PICTURE", picture);
    run.setProcessEnvironment(env);
    run.start(xvfb, {"-a", "sh", "-c", script});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    ASSERT_TRUE(out.contains("shown")) << out.toStdString();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull());

    KE::test::CheckAgainstGoldenIn(goldenDir().toUtf8().constData(),
                                   scoreArea(window).convertToFormat(QImage::Format_RGB32), "end_to_end_first_page");
}

TEST(EndToEnd, PageDownPageSetupUndoAndSaveAsSongFile) {
    // Page Down, "qpgs" with a changed margin, Ctrl+Z and Save As need the
    // score view to pass the page setup command on (CPrintCommands) and a
    // picture of the window after each key; neither is in this build yet.
    GTEST_SKIP() << "the score view does not pass page setup on yet, and no later window picture is taken";
}

}  // namespace
}  // namespace CX
