// A melody typed with the keyboard only in the real program (add mode by
// key, a note value, arrows and Insert), saved, and opened again in a new
// process: the program shows the same notes and songtool's dump of the saved
// file holds the song's notes and the typed ones.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <set>
#include <tuple>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {
namespace {

using SNoteKey = std::tuple<long, long, int>;  // measure, ticks, pitch

std::set<SNoteKey> NotesOfGeometry(const CProgramGeometry& g) {
    std::set<SNoteKey> notes;
    for (const CProgramGeometry::SNote& n : g.notes) notes.insert({n.measure, n.ticks, n.pitch});
    return notes;
}

// The notes of songtool's dump as (measure, ticks, pitch), 4/4 at 480 a quarter.
std::set<SNoteKey> NotesOfDump(const QString& dump) {
    std::set<SNoteKey> notes;
    const int start = int(dump.indexOf(QStringLiteral("\"notes\"")));
    const int end = int(dump.indexOf(QLatin1Char('\n'), start));
    if (start < 0) return notes;
    static const QRegularExpression note(QStringLiteral("\\[(\\d+), (\\d+), (\\d+), (\\d+)\\]"));
    for (const auto& m : note.globalMatch(dump.mid(start, end - start))) {
        const long tick = m.captured(1).toLong();
        notes.insert({tick / 1920, tick % 1920, m.captured(2).toInt()});
    }
    return notes;
}

TEST(NoteEndToEnd, MelodyTypedByKeyboardIsSavedAndReopened) {
    CToolSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(QStringLiteral("melody"), {60, 62, 64, 65, 67, 69, 71, 72}));
    if (IsSkipped()) return;
    CToolProgram& program = run.program;
    CEndToEndSession& session = run.Session();
    CProgramGeometry g = run.shown;
    const std::set<SNoteKey> before = NotesOfGeometry(g);
    // The keys start where the mouse rests: on the F of beat 4.
    const CProgramGeometry::SNote* f = g.Note(0, 1440);
    ASSERT_NE(nullptr, f);
    ASSERT_TRUE(session.Click(f->at));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1; });
    ASSERT_EQ(1, g.selected);

    // F4 + Enter: add mode by key. Eighths; then each step an eighth on and
    // a staff step up: G, A, B.
    ASSERT_TRUE(session.Keys({"F4+Return"}));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 2; });
    ASSERT_EQ(2, g.mode);
    ASSERT_TRUE(session.Type("8"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session.Keys({"Right", "Up", "Insert"}));
    const std::set<SNoteKey> entered = {{0, 1680, 67}, {1, 0, 69}, {1, 240, 71}};
    g = program.WaitFor([&](const CProgramGeometry& g) {
        const std::set<SNoteKey> now = NotesOfGeometry(g);
        for (const SNoteKey& n : entered)
            if (!now.count(n)) return false;
        return true;
    });
    const std::set<SNoteKey> typed = NotesOfGeometry(g);
    for (const SNoteKey& n : entered)
        EXPECT_TRUE(typed.count(n)) << "no pitch " << std::get<2>(n) << " at " << std::get<0>(n) << ":"
                                    << std::get<1>(n);
    for (const SNoteKey& n : before) EXPECT_TRUE(typed.count(n)) << "a note of the song went missing";
    const QImage picture = session.SettledPicture();
    if (!picture.isNull()) picture.save(test::OutputPath(QStringLiteral("note-end-to-end.png")));

    // File, Save As: the dialog proposes melody.ond beside the MIDI file.
    ASSERT_TRUE(session.Keys({"Escape", "Escape"}));
    ASSERT_TRUE(session.SaveAsProposed(run.saved)) << session.Error().toStdString();
    session.Stop();

    // songtool reads the played notes from the file: the song's and the
    // three typed ones (the heads tied on from them are not notes of their own).
    std::set<SNoteKey> played = before;
    played.insert(entered.begin(), entered.end());
    EXPECT_EQ(NotesOfDump(CEndToEndSession::SongToolDump(run.songtool, run.saved)), played);
    // A new process shows the same note heads as the one that typed them.
    QFile::remove(program.GeometryPath());
    ASSERT_TRUE(session.Start(run.cantrix, run.saved)) << session.Error().toStdString();
    g = program.WaitFor([&](const CProgramGeometry& g) { return g.notes.size() == typed.size(); });
    EXPECT_EQ(NotesOfGeometry(g), typed);
}

}  // namespace
}  // namespace CX::tooltest
