// Lyrics and a chord name typed in the real program as a user types them:
// a palette letter, Esc for add mode, a click under a note, syllables with
// Space between them; the chord name's click above the staff. The saved
// song's dump holds them.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {
namespace lyrice2e {

TEST(LyricChordEndToEnd, LyricsWithSpaceAndAChordNameAreSaved) {
    CToolSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(QStringLiteral("words"), {60, 62, 64, 65, 67, 69, 71, 72}));
    if (IsSkipped()) return;
    CToolProgram& program = run.program;
    CEndToEndSession& session = run.Session();
    CProgramGeometry g;

    // L for lyrics: a click under the first note, two syllables.
    g = program.ChooseInAddMode("shift+l", 1610, QStringLiteral("Lyric"));
    EXPECT_EQ(1610, g.palette) << g.current.toStdString();
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 0));
    ASSERT_TRUE(session.Click(g.StaffPoint(0, 14, g.Note(0, 0)->at.x())));
    ASSERT_TRUE(session.Type("la"));
    ASSERT_TRUE(session.Keys({"space"}));
    ASSERT_TRUE(session.Type("lo"));
    ASSERT_TRUE(session.Keys({"space"}));
    ASSERT_TRUE(session.Keys({"Escape"}));

    // C for chord names: a click above the third note, a name.
    g = program.ChooseInAddMode("shift+c", 1717, QStringLiteral("Chord Name"));
    EXPECT_EQ(1717, g.palette) << g.current.toStdString();
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 960));
    ASSERT_TRUE(session.Click(g.StaffPoint(0, 1, g.Note(0, 960)->at.x())));
    ASSERT_TRUE(session.Type("G7"));
    ASSERT_TRUE(session.Keys({"Escape"}));
    const QImage picture = session.SettledPicture();
    if (!picture.isNull()) picture.save(test::OutputPath(QStringLiteral("lyric-chord-end-to-end.png")));

    // File, Save As beside the MIDI file.
    ASSERT_TRUE(session.SaveAsProposed(run.saved)) << session.Error().toStdString();
    session.Stop();

    const QString dump = CEndToEndSession::SongToolDump(run.songtool, run.saved);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"lyrics\": [[0, \"la\"], [480, \"lo\"]]"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("[960, \"G7\"]"))) << dump.toStdString();
}

}  // namespace lyrice2e
}  // namespace CX::tooltest
