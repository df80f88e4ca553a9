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

#include <utility>
#include <vector>

#include "tests/GoldenImage.h"
#include "tests/view/EndToEndSession.h"
#include "tests/view/LongSongRun.h"

namespace CX {
namespace {

QString goldenDir() { return QStringLiteral(KE_TEST_DATA_DIR "/../view/golden"); }

// Where the score area of a window showing a page's top begins: below the
// bars and tabs, at the first run of white rows across the whole width (the
// view's top margin).
int scoreTop(const QImage& window) {
    const QImage rgb = window.convertToFormat(QImage::Format_RGB32);
    auto white = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(row[x]) < 250 || qGreen(row[x]) < 250 || qBlue(row[x]) < 250) return false;
        return true;
    };
    int top = 24;
    for (int y = 24; y + 8 < rgb.height(); ++y) {
        int run = 0;
        while (run < 8 && white(y + run)) ++run;
        if (run == 8) {
            top = y;
            break;
        }
        y += run;
    }
    return top;
}

// The score area, less the status bar; later pictures of a session use the
// first picture's top, since a turned page may begin without a margin.
QImage scoreArea(const QImage& window, int top = -1) {
    if (top < 0) top = scoreTop(window);
    return window.copy(0, top, window.width(), window.height() - top - 24);
}

TEST(EndToEnd, MidiFileOpensOnItsFirstPage) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const QString cantrix = CEndToEndSession::BuiltProgram("../app/cantrix");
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

// The rows of a picture that are mostly dark, with where each begins: the staff lines.
std::vector<std::pair<int, int>> StaffLines(const QImage& picture) {
    std::vector<std::pair<int, int>> lines;
    for (int y = 0; y < picture.height(); ++y) {
        int dark = 0, start = -1;
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) {
                ++dark;
                if (start < 0) start = x;
            }
        if (dark > picture.width() / 2) lines.emplace_back(y, start);
    }
    return lines;
}

TEST(EndToEnd, PageDownPageSetupUndoAndSaveAsSongFile) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open());
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    const char* golden = "end_to_end_long_first";
    QImage first;
    int top = 24;
    auto check = [&](const QImage& window, const char* name) {
        ASSERT_FALSE(window.isNull()) << "no settled picture for " << name;
        KE::test::CheckAgainstGoldenIn(goldenDir().toUtf8().constData(), scoreArea(window, top), name);
    };
    // A later picture that must show the first page again, within the goldens' tolerance.
    auto checkFirstAgain = [&](const QImage& window, const char* step) {
        ASSERT_FALSE(window.isNull()) << "no settled picture after " << step;
        scoreArea(window, top).save(QStringLiteral("end_to_end_%1.png").arg(QLatin1String(step)));
        const KE::test::SGoldenDifference d = KE::test::CompareGolden(scoreArea(window, top), scoreArea(first, top));
        EXPECT_LE(d.worstTile, 6) << "after " << step << " the first page differs in the tile at (" << d.where.x()
                                  << ", " << d.where.y() << ")";
    };

    ASSERT_TRUE(session.Start(run.cantrix, run.midi)) << session.Error().toStdString();
    first = session.SettledPicture();
    ASSERT_FALSE(first.isNull());
    top = scoreTop(first);
    check(first, golden);

    // Page Down turns to the second page of window view, Page Up back.
    ASSERT_TRUE(session.Keys({"Next"}));
    check(session.SettledPicture(first), "end_to_end_page_down");
    ASSERT_TRUE(session.Keys({"Prior"}));
    checkFirstAgain(session.SettledPicture(), "page_up");

    // Page setup by its quick command: a left margin of 30 mm narrows every system.
    ASSERT_TRUE(session.Type("qpgs"));
    ASSERT_FALSE(session.WaitForWindow("Page Setup").isEmpty()) << "no Page Setup dialog";
    // Paper size, orientation and units come before the left margin.
    ASSERT_TRUE(session.Keys({"Tab", "Tab", "Tab", "ctrl+a", "3", "0", "Return"}, "Page Setup"));
    ASSERT_TRUE(session.WaitForWindowGone("Page Setup"));
    const QImage narrower = session.SettledPicture(first);
    ASSERT_FALSE(narrower.isNull()) << "the pages did not change with the margin";
    narrower.save("end_to_end_margin.png");

    // Undo brings back the margins, the layout and the page as opened.
    ASSERT_TRUE(session.Keys({"ctrl+z"}));
    const QImage undone = session.SettledPicture(narrower);
    ASSERT_FALSE(undone.isNull()) << "Ctrl+Z changed nothing";
    EXPECT_EQ(StaffLines(scoreArea(undone, top)), StaffLines(scoreArea(first, top)));
    checkFirstAgain(undone, "undo");

    // File, Save As: the saved song is the song the MIDI file gives, and
    // the program opens it on the same first page.
    ASSERT_NO_FATAL_FAILURE(run.SaveAsSongFileAndReopen());
    checkFirstAgain(session.SettledPicture(), "reopened");
}

}  // namespace
}  // namespace CX
