// Sign and bar tools in the real program, chosen as a user chooses them: a
// palette letter typed in the score (again for the next tool of that
// letter), Esc for add mode, clicks at points the program reports. The
// edits are saved and opened again in a new process; songtool's dump of the
// saved file and the new process's score show them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include "tests/edittools/ToolEndToEnd.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {
namespace signbare2e {

// A running program on the two-measure scale, named for its saved file.
struct SSession : CToolSongRun {
    // Esc in select mode enters add mode; a timed message up takes an Esc first.
    CProgramGeometry EscapeToAddMode() {
        if (CProgramGeometry::Read(program.GeometryPath()).timed) {
            Session().Keys({"Escape"});
            program.WaitFor([](const CProgramGeometry& g) { return !g.timed; });
        }
        Session().Keys({"Escape"});
        return program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1; });
    }
    // Types a typed command and waits until the program has run it: a typed
    // command is posted, and a click could overtake it. The geometry written
    // after a later key comes after the command.
    bool TypeCommand(const QString& text) {
        if (!Session().Type(text)) return false;
        QFile::remove(program.GeometryPath());
        if (!Session().Keys({"shift"})) return false;
        program.WaitFor([&](const CProgramGeometry&) { return QFileInfo::exists(program.GeometryPath()); });
        return QFileInfo::exists(program.GeometryPath());
    }
    // Add mode kept when the program is in it already (Esc there would leave it).
    CProgramGeometry InAddMode() {
        const CProgramGeometry g = CProgramGeometry::Read(program.GeometryPath());
        return g.mode == 1 && !g.timed ? g : EscapeToAddMode();
    }
    // File, Save As beside the MIDI file; then the program ends.
    bool SaveAndStop() {
        const bool written = Session().SaveAsProposed(saved);
        Session().Stop();
        return written;
    }
};

// Quarters in 4/4, two measures of the scale unless other pitches are given.
#define START_SONG_OR_SKIP(s, name, ...)                \
    SSession s;                                         \
    ASSERT_NO_FATAL_FAILURE(s.Open(name, __VA_ARGS__)); \
    if (IsSkipped()) return
#define START_OR_SKIP(s, name) START_SONG_OR_SKIP(s, name, {60, 62, 64, 65, 67, 69, 71, 72})

bool HasSign(const CProgramGeometry& g, const QString& kind, long measure, long ticks) {
    for (const auto& sign : g.Signs(kind))
        if (sign.measure == measure && (ticks < 0 || sign.ticks == ticks)) return true;
    return false;
}

// The written events of one measure of the first staff in songtool's dump.
QString DumpedMeasure(const QString& dump, int measure) {
    const int start = int(dump.indexOf(QStringLiteral("{\"measure\": %1,").arg(measure)));
    if (start < 0) return {};
    const int end = int(dump.indexOf(QStringLiteral("{\"measure\": %1,").arg(measure + 1), start));
    return dump.mid(start, end < 0 ? -1 : end - start);
}

TEST(SignBarEndToEnd, RestAndAccentByPaletteKeysAndClicks) {
    START_OR_SKIP(s, QStringLiteral("signs"));
    CProgramGeometry g;

    // R chooses rests, again rehearsal marks, once more rests; select mode stays.
    ASSERT_TRUE(s.Session().Keys({"shift+r"}));
    g = s.program.WaitForPalette(1709, QStringLiteral("Rest"));
    ASSERT_EQ(1709, g.palette);
    ASSERT_TRUE(s.Session().Keys({"shift+r"}));
    EXPECT_EQ(1613, s.program.WaitForPalette(1613, QStringLiteral("Rehearsal Mark")).palette);
    ASSERT_TRUE(s.Session().Keys({"shift+r"}));
    g = s.program.WaitForPalette(1709, QStringLiteral("Rest"));
    EXPECT_EQ(0, g.mode);

    // Add mode: a click on the G of measure 2 puts a quarter rest in its place.
    g = s.EscapeToAddMode();
    ASSERT_EQ(1, g.mode);
    EXPECT_EQ(QStringLiteral("Rest"), g.tool);
    ASSERT_TRUE(s.TypeCommand("4"));
    const CProgramGeometry::SNote* gNote = g.Note(1, 0);
    ASSERT_NE(nullptr, gNote);
    ASSERT_TRUE(s.Session().Click(gNote->at));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return HasSign(g, "Rest", 1, 0) && !g.Note(1, 0); });
    ASSERT_TRUE(HasSign(g, "Rest", 1, 0)) << "no rest where the G was";

    // Select mode: the D selected by a click, A for accents, > a medium accent.
    ASSERT_TRUE(s.Session().Keys({"Return"}));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.mode == 0; });
    ASSERT_EQ(0, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 480));
    ASSERT_TRUE(s.Session().Click(g.Note(0, 480)->at));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1 && g.tool == "Note"; });
    ASSERT_EQ(QStringLiteral("Note"), g.tool);
    ASSERT_TRUE(s.Session().Keys({"shift+a"}));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.tool == "Accent"; });
    ASSERT_EQ(QStringLiteral("Accent"), g.tool);
    ASSERT_TRUE(s.Session().Keys({"greater"}));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return HasSign(g, "Articulation", 0, 480); });
    ASSERT_TRUE(HasSign(g, "Articulation", 0, 480)) << "no accent on the D";

    // N returns to notes; then clicks select the rest and the accent with their tools.
    ASSERT_TRUE(s.Session().Keys({"shift+n"}));
    s.program.WaitForPalette(128, QStringLiteral("Note"));
    for (const auto& entry : {std::pair{"Rest", "Rest"}, std::pair{"Articulation", "Accent"}}) {
        // Named copies: a lambda may not capture a structured binding.
        const char* kind = entry.first;
        const char* tool = entry.second;
        const auto signs = g.Signs(QString::fromLatin1(kind));
        ASSERT_FALSE(signs.empty()) << kind;
        ASSERT_TRUE(s.Session().Click(signs.front().at));
        const CProgramGeometry chosen = s.program.WaitFor(
            [&](const CProgramGeometry& g) { return g.selected == 1 && g.tool == tool; });
        EXPECT_EQ(QString::fromLatin1(tool), chosen.tool) << "a click on the " << kind;
    }
    const QImage picture = s.Session().SettledPicture();
    if (!picture.isNull()) picture.save(test::OutputPath(QStringLiteral("sign-end-to-end.png")));
    ASSERT_TRUE(s.SaveAndStop()) << s.Session().Error().toStdString();

    // The saved song: a rest where the G was, the other notes kept.
    const QString dump = CEndToEndSession::SongToolDump(s.songtool, s.saved);
    const QString second = DumpedMeasure(dump, 1);
    EXPECT_TRUE(
        second.contains(QStringLiteral("{\"voice\": 0, \"at\": 0, \"value\": \"1/4\", \"dots\": 0, "
                                       "\"beam\": -1, \"rest\": true}")))
        << second.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("[1920, 67,"))) << "the G is still played";
    EXPECT_TRUE(dump.contains(QStringLiteral("[480, 62,")));
    // A new process shows the rest and the accent.
    QFile::remove(s.program.GeometryPath());
    ASSERT_TRUE(s.Session().Start(s.cantrix, s.saved)) << s.Session().Error().toStdString();
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 7; });
    EXPECT_TRUE(HasSign(g, "Rest", 1, 0));
    EXPECT_TRUE(HasSign(g, "Articulation", 0, 480));
}

TEST(SignBarEndToEnd, ClefChangesByPaletteKeysAndClicks) {
    START_OR_SKIP(s, QStringLiteral("bars"));
    CProgramGeometry g;

    // C chooses chord names, again clefs.
    ASSERT_TRUE(s.Session().Keys({"shift+c"}));
    EXPECT_EQ(1717, s.program.WaitForPalette(1717, QStringLiteral("Chord Name")).palette);
    ASSERT_TRUE(s.Session().Keys({"shift+c"}));
    EXPECT_EQ(300, s.program.WaitForPalette(300, QStringLiteral("Clef")).palette);

    // Add mode, b for bass, a click on the first note of measure 2: bass from there.
    g = s.EscapeToAddMode();
    ASSERT_EQ(1, g.mode);
    EXPECT_EQ(QStringLiteral("Clef"), g.tool);
    ASSERT_TRUE(s.TypeCommand("b"));
    ASSERT_NE(nullptr, g.Note(1, 0));
    ASSERT_TRUE(s.Session().Click(g.Note(1, 0)->at));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return HasSign(g, "Clef", 1, -1); });
    ASSERT_TRUE(HasSign(g, "Clef", 1, -1)) << "no clef change in measure 2";

    // Select mode: the meter and a barline take their tools; the first clef
    // clicked is the clef tool's, and b makes it bass too.
    ASSERT_TRUE(s.Session().Keys({"Return"}));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.mode == 0; });
    ASSERT_EQ(0, g.mode);
    for (const auto& entry : {std::pair{"Meter", "Meter"}, std::pair{"Barline", "Barline"}}) {
        const char* kind = entry.first;
        const char* tool = entry.second;
        const auto signs = g.Signs(QString::fromLatin1(kind));
        ASSERT_FALSE(signs.empty()) << kind;
        ASSERT_TRUE(s.Session().Click(signs.back().at));
        const CProgramGeometry chosen = s.program.WaitFor(
            [&](const CProgramGeometry& g) { return g.selected == 1 && g.tool == tool; });
        EXPECT_EQ(QString::fromLatin1(tool), chosen.tool) << "a click on the " << kind;
    }
    const auto clefs = g.Signs(QStringLiteral("Clef"));
    ASSERT_FALSE(clefs.empty());
    ASSERT_EQ(0, clefs.front().measure);
    ASSERT_TRUE(s.Session().Click(clefs.front().at));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1 && g.tool == "Clef"; });
    ASSERT_EQ(QStringLiteral("Clef"), g.tool);
    const QImage before = s.Session().SettledPicture();
    ASSERT_TRUE(s.TypeCommand("b"));
    const QImage after = s.Session().SettledPicture(before);
    if (!after.isNull()) after.save(test::OutputPath(QStringLiteral("bar-end-to-end.png")));
    ASSERT_TRUE(s.SaveAndStop()) << s.Session().Error().toStdString();

    // Both measures are in the bass clef in the saved song; the notes stay.
    const QString dump = CEndToEndSession::SongToolDump(s.songtool, s.saved);
    EXPECT_TRUE(DumpedMeasure(dump, 0).contains(QStringLiteral("\"clef\": \"bass\""))) << dump.toStdString();
    EXPECT_TRUE(DumpedMeasure(dump, 1).contains(QStringLiteral("\"clef\": \"bass\""))) << dump.toStdString();
    for (const char* note : {"[0, 60,", "[1920, 67,", "[3360, 72,"}) EXPECT_TRUE(dump.contains(QLatin1String(note)));
    QFile::remove(s.program.GeometryPath());
    ASSERT_TRUE(s.Session().Start(s.cantrix, s.saved)) << s.Session().Error().toStdString();
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 8 && !g.Signs("Clef").empty(); });
    EXPECT_EQ(8u, g.notes.size());
    EXPECT_FALSE(g.Signs(QStringLiteral("Clef")).empty());
}

TEST(SignBarEndToEnd, TieRepeatAndMeterByPaletteKeysAndClicks) {
    // Four measures, so that the meter click is not in the last two, which the
    // meter dialog takes for a split measure; the Es of measure 1 are neighbours.
    START_SONG_OR_SKIP(s, QStringLiteral("tie-repeat-meter"),
                       {60, 62, 64, 64, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60});
    CProgramGeometry g;

    // T chooses ties; in add mode a click on the second E ties the first into it.
    ASSERT_TRUE(s.Session().Keys({"shift+t"}));
    EXPECT_EQ(317, s.program.WaitForPalette(317, QStringLiteral("Tie")).palette);
    g = s.EscapeToAddMode();
    ASSERT_EQ(1, g.mode);
    EXPECT_EQ(QStringLiteral("Tie"), g.tool);
    ASSERT_NE(nullptr, g.Note(0, 1440));
    ASSERT_TRUE(s.Session().Click(g.Note(0, 1440)->at));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return HasSign(g, "Tie", 0, -1); });
    ASSERT_TRUE(HasSign(g, "Tie", 0, -1)) << "no tie in measure 1";

    // | chooses barlines; "er" makes the click add an end repeat to measure 1.
    ASSERT_TRUE(s.Session().Type(QStringLiteral("|")));
    EXPECT_EQ(1603, s.program.WaitForPalette(1603, QStringLiteral("Barline")).palette);
    g = s.InAddMode();
    ASSERT_EQ(1, g.mode);
    EXPECT_EQ(QStringLiteral("Barline"), g.tool);
    ASSERT_TRUE(s.TypeCommand("er"));
    ASSERT_NE(nullptr, g.Note(0, 480));
    QFile::remove(s.program.GeometryPath());
    ASSERT_TRUE(s.Session().Click(g.Note(0, 480)->at));
    // The barline the tool set is selected once the edit is done.
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1; });
    ASSERT_EQ(1, g.selected) << "no barline set in measure 1";

    // M chooses meters; a click in measure 2 opens the real "Change Meter" on
    // measures 2 to 4. Six tabs pass the range, show, upbeat, split and the
    // checked meter to the "Other" numerator over its eighths: 6 and Enter give 6/8.
    ASSERT_TRUE(s.Session().Keys({"shift+m"}));
    EXPECT_EQ(313, s.program.WaitForPalette(313, QStringLiteral("Meter")).palette);
    g = s.InAddMode();
    ASSERT_EQ(1, g.mode);
    EXPECT_EQ(QStringLiteral("Meter"), g.tool);
    ASSERT_FALSE(HasSign(g, "Meter", 1, -1));
    ASSERT_NE(nullptr, g.Note(1, 0));
    ASSERT_TRUE(s.Session().Click(g.Note(1, 0)->at));
    ASSERT_FALSE(s.Session().WaitForWindow("Change Meter").isEmpty()) << "no meter dialog";
    ASSERT_TRUE(s.Session().Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "6", "Return"}, "Change Meter"));
    ASSERT_TRUE(s.Session().WaitForWindowGone("Change Meter"));
    g = s.program.WaitFor([](const CProgramGeometry& g) { return HasSign(g, "Meter", 1, -1); });
    ASSERT_TRUE(HasSign(g, "Meter", 1, -1)) << "no meter change in measure 2";
    const QImage picture = s.Session().SettledPicture();
    if (!picture.isNull()) picture.save(test::OutputPath(QStringLiteral("tie-repeat-meter-end-to-end.png")));
    ASSERT_TRUE(s.SaveAndStop()) << s.Session().Error().toStdString();

    // The saved song: the Es tied, 6/8 from measure 2, the notes kept.
    const QString dump = CEndToEndSession::SongToolDump(s.songtool, s.saved);
    const QString first = DumpedMeasure(dump, 0);
    EXPECT_TRUE(
        first.contains(QStringLiteral("\"name\": \"E4\", \"accidental\": \"\", \"tieIn\": false, \"tieOut\": true}")))
        << first.toStdString();
    EXPECT_TRUE(
        first.contains(QStringLiteral("\"name\": \"E4\", \"accidental\": \"\", \"tieIn\": true, \"tieOut\": false}")))
        << first.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("{\"start\": 0, \"meter\": \"4/4\"}"))) << dump.toStdString();
    for (const char* measure : {"{\"start\": 1920, \"meter\": \"6/8\"}", "{\"start\": 6240, \"meter\": \"6/8\"}"})
        EXPECT_TRUE(dump.contains(QLatin1String(measure))) << measure << dump.toStdString();
    for (const char* note : {"[0, 60,", "[960, 64, 80, 960]", "[7200, 60,"})
        EXPECT_TRUE(dump.contains(QLatin1String(note))) << note;
    // The dump has no barlines; the MusicXML songtool writes has the repeat.
    const QString xml = QString::fromUtf8(
        SongToolConvert(s.songtool, s.saved, s.Session().TempPath(QStringLiteral("saved.musicxml"))));
    EXPECT_FALSE(xml.isEmpty()) << "songtool wrote no MusicXML of " << s.saved.toStdString();
    EXPECT_EQ(1, xml.count(QStringLiteral("<repeat direction=\"backward\"/>"))) << xml.left(400).toStdString();

    // A new process shows the tie and the meter change.
    QFile::remove(s.program.GeometryPath());
    ASSERT_TRUE(s.Session().Start(s.cantrix, s.saved)) << s.Session().Error().toStdString();
    g = s.program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() >= 7 && HasSign(g, "Meter", 1, -1); });
    EXPECT_TRUE(HasSign(g, "Tie", 0, -1));
    EXPECT_TRUE(HasSign(g, "Meter", 1, -1));
}

}  // namespace signbare2e
}  // namespace CX::tooltest
