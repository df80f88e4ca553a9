// The real program under Xvfb: File > New runs the new-song wizard by
// keyboard (two sharps, six measures, a title); the song is saved, and
// songtool's dump of the saved file shows it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include "tests/view/EndToEndSession.h"
#include "tests/view/LongSongRun.h"

namespace CX {
namespace newsong_e2e {

// xdotool's key names of a plain text, for keys sent to one window.
QStringList keysOf(const QString& text) {
    QStringList keys;
    for (QChar c : text) {
        switch (c.unicode()) {
        case ' ':
            keys << QStringLiteral("space");
            break;
        case '/':
            keys << QStringLiteral("slash");
            break;
        case '.':
            keys << QStringLiteral("period");
            break;
        case '-':
            keys << QStringLiteral("minus");
            break;
        case '_':
            keys << QStringLiteral("underscore");
            break;
        default:
            keys << QString(c);
        }
    }
    return keys;
}

TEST(NewSongEndToEnd, WizardByKeyboardMakesTheSongThatIsSaved) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open());
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    ASSERT_TRUE(session.Start(run.cantrix, run.midi)) << session.Error().toStdString();

    ASSERT_TRUE(session.Keys({"alt+f", "n"}));
    ASSERT_FALSE(session.WaitForWindow("New Song").isEmpty()) << "no wizard";
    // Ensemble, meter: as offered. Key: two sharps typed. Measures, title: typed.
    // Each step is applied to the song behind before the next key.
    ASSERT_TRUE(session.Keys({"Return"}, "New Song"));
    session.SettledPicture();
    ASSERT_TRUE(session.Keys({"Return"}, "New Song"));
    session.SettledPicture();
    {
        const bool sent = session.Keys({"ctrl+a", "2", "Return"}, "New Song");
        if (!sent) session.SettledPicture().save(QCoreApplication::applicationDirPath() + "/newsong-e2e-lost.png");
        QFile errors(session.TempPath("errors1.txt"));
        errors.open(QIODevice::ReadOnly);
        ASSERT_TRUE(sent) << "program " << (session.WaitForWindow("New Song", 1000).isEmpty() ? "without" : "with")
                          << " wizard; " << errors.readAll().toStdString() << session.Output().toStdString();
    }
    session.SettledPicture();
    ASSERT_TRUE(session.Keys({"6", "Return"}, "New Song")) << session.Output().toStdString();
    session.SettledPicture();
    ASSERT_TRUE(session.Keys(keysOf("Wizard Song"), "New Song"));
    const QImage last = session.SettledPicture();
    if (!last.isNull()) last.save(QCoreApplication::applicationDirPath() + "/newsong-end-to-end-wizard.png");
    ASSERT_TRUE(session.Keys({"Return"}, "New Song"));
    const bool gone = session.WaitForWindowGone("New Song");
    if (!gone) session.SettledPicture().save(QCoreApplication::applicationDirPath() + "/newsong-e2e-stuck.png");
    ASSERT_TRUE(gone);
    const QImage shown = session.SettledPicture();
    if (!shown.isNull()) shown.save(QCoreApplication::applicationDirPath() + "/newsong-end-to-end.png");

    const QString saved = session.TempPath("wizard.ond");
    ASSERT_TRUE(session.SaveAsTyped(saved)) << session.Error().toStdString();
    session.Stop();

    const QString dump = CEndToEndSession::SongToolDump(run.songtool, saved);
    const int measures = int(dump.count(QRegularExpression("\\{\"start\": ")));
    EXPECT_EQ(measures, 6) << dump.left(3000).toStdString();
    EXPECT_TRUE(dump.contains("\"clef\": \"treble\", \"key\": 2,")) << dump.left(3000).toStdString();
    EXPECT_FALSE(dump.contains("\"key\": 0,")) << dump.left(3000).toStdString();
}

}  // namespace newsong_e2e
}  // namespace CX
