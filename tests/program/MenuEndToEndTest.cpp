// The real program under an X server, driven by keys only as a new user
// would: Ctrl+O and a typed path open a MIDI file, File > Export writes a
// MusicXML file that Verovio reads and a MIDI file that songtool reads, and
// Help > Keyboard Shortcuts shows its page. The pictures of each step are
// kept in CANTRIX_E2E_PICTURES when it names a folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "../view/EndToEndSession.h"

namespace CX {
namespace {

void Keep(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("CANTRIX_E2E_PICTURES");
    if (folder.isEmpty() || picture.isNull()) return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

bool WaitForFile(const QString& path) {
    for (int i = 0; i < 150 && !QFileInfo::exists(path); ++i) QThread::msleep(100);
    return QFileInfo(path).size() > 0;
}

TEST(MenuEndToEnd, OpenExportAndHelpByKeysOnly) {
    QString cantrix, songtool;
    if (const QString why = CEndToEndSession::FindProgramAndSongTool(cantrix, songtool); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const QString song = session.TempPath("song.mid");
    ASSERT_TRUE(CEndToEndSession::WriteLongSong(song));

    ASSERT_TRUE(session.Start(cantrix, QString())) << session.Error().toStdString();
    Keep(session.SettledPicture(), QStringLiteral("1-start"));

    // Ctrl+O, the path typed, Enter: the song opens.
    ASSERT_TRUE(session.Keys({"ctrl+o"}));
    ASSERT_TRUE(session.AnswerDialog(QStringLiteral("Open"), song)) << session.Error().toStdString();
    for (int i = 0; i < 150 && !session.ReadOutput().contains(QStringLiteral("opened")); ++i) QThread::msleep(100);
    Keep(session.SettledPicture(), QStringLiteral("2-opened"));
    ASSERT_TRUE(session.ReadOutput().contains(QStringLiteral("opened"))) << session.Output().toStdString();

    // Every menu, opened by its key, pictured for a person to look at.
    for (const char* key : {"f", "e", "v", "s", "a", "p", "r", "t", "w", "h"}) {
        ASSERT_TRUE(session.Keys({QStringLiteral("alt+%1").arg(QLatin1String(key))}));
        QThread::msleep(300);
        Keep(session.SettledPicture(), QStringLiteral("menu-%1").arg(QLatin1String(key)));
        ASSERT_TRUE(session.Keys({"Escape", "Escape"}));
        QThread::msleep(200);
    }

    // File > Export > MusicXML: a file Verovio reads.
    const QString xml = session.TempPath("song.xml");
    ASSERT_TRUE(session.Keys({"alt+f", "e", "x"}));
    ASSERT_TRUE(session.AnswerDialog(QStringLiteral("Export as MusicXML File"), xml)) << session.Error().toStdString();
    ASSERT_TRUE(WaitForFile(xml)) << xml.toStdString();
    const QString node = QStandardPaths::findExecutable("node");
    const QString reader = QStringLiteral(VEROVIO_CLIENT_DIR "/read.mjs");
    if (!node.isEmpty() && QFileInfo::exists(QStringLiteral(VEROVIO_CLIENT_DIR "/node_modules/verovio/package.json"))) {
        QProcess read;
        read.setWorkingDirectory(QStringLiteral(VEROVIO_CLIENT_DIR));
        read.start(node, {reader, xml});
        ASSERT_TRUE(read.waitForFinished(60000));
        EXPECT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
        EXPECT_TRUE(read.readAllStandardOutput().contains("\"pitch\""));
    }

    // File > Export > MIDI: a file songtool reads.
    const QString midi = session.TempPath("export.mid");
    ASSERT_TRUE(session.Keys({"alt+f", "e", "m"}));
    ASSERT_TRUE(session.AnswerDialog(QStringLiteral("Export as MIDI File"), midi)) << session.Error().toStdString();
    ASSERT_TRUE(WaitForFile(midi)) << midi.toStdString();
    EXPECT_TRUE(CEndToEndSession::SongToolDump(songtool, midi).contains(QStringLiteral("\"tracks\"")));

    // Help > Keyboard Shortcuts shows its page.
    ASSERT_TRUE(session.Keys({"alt+h", "k"}));
    const QString help = session.WaitForWindow(QStringLiteral("Cantrix Help"));
    Keep(session.SettledPicture(), QStringLiteral("3-shortcuts"));
    EXPECT_FALSE(help.isEmpty()) << "no Keyboard Shortcuts page";
    session.Stop();
}

}  // namespace
}  // namespace CX
