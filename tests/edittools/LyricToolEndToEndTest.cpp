// Lyrics and a chord name typed in the real program as a user types them:
// a palette letter, Esc for add mode, a click under a note, syllables with
// Space between them; the chord name's click above the staff. The saved
// song's dump holds them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace lyrice2e {

TEST(LyricChordEndToEnd, LyricsWithSpaceAndAChordNameAreSaved) {
    CToolProgram program;
    const QString cantrix = CToolProgram::Built("../app/cantrix");
    const QString songtool = CToolProgram::Built("../tools/songtool");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    if (!QFileInfo(songtool).isExecutable()) GTEST_SKIP() << "songtool is not built";
    CEndToEndSession& session = program.Session();
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const QString midi = session.TempPath("words.mid");
    const QString saved = session.TempPath("words.ond");
    ASSERT_TRUE(
        QFile::copy(WriteSong(QStringLiteral("lyric-chord-end-to-end"), {60, 62, 64, 65, 67, 69, 71, 72}), midi));
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    CProgramGeometry g = program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 8; });
    ASSERT_EQ(8u, g.notes.size());
    // The tool of a palette letter, in add mode (Esc enters it from select
    // mode; in add mode already, Esc would leave it).
    const auto addMode = [&](const char* key, int toolbar, const QString& tool) {
        EXPECT_TRUE(session.Keys({key}));
        const CProgramGeometry chosen = program.WaitFor(
            [&](const CProgramGeometry& g) { return g.palette == toolbar && g.current == tool; });
        EXPECT_EQ(toolbar, chosen.palette) << chosen.current.toStdString();
        if (chosen.mode == 1 && !chosen.timed) return chosen;
        EXPECT_TRUE(session.Keys({"Escape"}));
        return program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1; });
    };

    // L for lyrics: a click under the first note, two syllables.
    g = addMode("shift+l", 1610, QStringLiteral("Lyric"));
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 0));
    ASSERT_TRUE(session.Click(g.StaffPoint(0, 14, g.Note(0, 0)->at.x())));
    ASSERT_TRUE(session.Type("la"));
    ASSERT_TRUE(session.Keys({"space"}));
    ASSERT_TRUE(session.Type("lo"));
    ASSERT_TRUE(session.Keys({"space"}));
    ASSERT_TRUE(session.Keys({"Escape"}));

    // C for chord names: a click above the third note, a name.
    g = addMode("shift+c", 1717, QStringLiteral("Chord Name"));
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 960));
    ASSERT_TRUE(session.Click(g.StaffPoint(0, 1, g.Note(0, 960)->at.x())));
    ASSERT_TRUE(session.Type("G7"));
    ASSERT_TRUE(session.Keys({"Escape"}));
    const QImage picture = session.SettledPicture();
    if (!picture.isNull()) picture.save(test::OutputPath(QStringLiteral("lyric-chord-end-to-end.png")));

    // File, Save As beside the MIDI file.
    ASSERT_TRUE(session.Keys({"alt+f", "a"}));
    ASSERT_FALSE(session.WaitForWindow("Save As").isEmpty());
    ASSERT_TRUE(session.Keys({"Return"}, "Save As"));
    ASSERT_TRUE(session.WaitForWindowGone("Save As"));
    for (int i = 0; i < 100 && !QFileInfo::exists(saved); ++i) QThread::msleep(100);
    session.Stop();
    ASSERT_TRUE(QFileInfo::exists(saved)) << session.Output().toStdString();

    const QString dump = CEndToEndSession::SongToolDump(songtool, saved);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"lyrics\": [[0, \"la\"], [480, \"lo\"]]"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("[960, \"G7\"]"))) << dump.toStdString();
}

}  // namespace lyrice2e
}  // namespace CX::tooltest
