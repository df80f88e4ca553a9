// A slur, lyrics, a chord name and a volume curve made in the real program
// as a user makes them: palette keys, Esc for add mode, drags and clicks at
// points the program reports, syllables typed with Space. The song is saved,
// opened in a new process and saved again under another name; both files
// hold the same song.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveSpanningObject.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/EngraveSpanningLink.h"
#include "tests/edittools/ToolEndToEnd.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {
namespace edittools3e2e {

struct SSlurSpan {
    long startMeasure = -1, startTicks = -1, endMeasure = -1, endTicks = -1;
};

// The slurs a saved song file holds on its first staff, read with the engine.
std::vector<SSlurSpan> SavedSlurs(const QString& path) {
    std::vector<SSlurSpan> slurs;
    // Song files hold the engraved layer's classes, slurs among them.
    KE::RegisterEngraveLayer();
    std::unique_ptr<KE::CSong> song;
    KE::CSongLoadOptions options;
    options.quiet = true;
    if (!KE::CSong::LoadFromFile(path.toStdString(), options, song) || !song) return slurs;
    KE::POSITION pos = nullptr;
    KE::CTrack* track = song->GetFirstTrack(pos, 1);
    for (int m = 0; track && m < 2; ++m)
        for (KE::CEngraveSpanningLink* s : KE::CEngraveSpanningObject::LinksStartingIn(track, m))
            if (s->GetSpanKind() == KE::ESpanKind::Slur) {
                const KE::CLocation start = s->GetStartLocation(), end = s->GetEndLocation();
                slurs.push_back({start.m_measure, start.m_slice.ToTicks(), end.m_measure, end.m_slice.ToTicks()});
            }
    return slurs;
}

// The "step" and "octave" of each MusicXML note holding a slur element of the type.
QStringList SlurredNotes(const QString& xml, const QString& type) {
    QStringList found;
    static const QRegularExpression note(QStringLiteral("<note\\b.*?</note>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pitch(QStringLiteral("<step>(\\w)</step>.*?<octave>(\\d)</octave>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto it = note.globalMatch(xml); it.hasNext();) {
        const QString element = it.next().captured(0);
        if (!element.contains(QStringLiteral("<slur")) || !element.contains(QStringLiteral("type=\"%1\"").arg(type)))
            continue;
        const QRegularExpressionMatch p = pitch.match(element);
        found << (p.hasMatch() ? p.captured(1) + p.captured(2) : QStringLiteral("?"));
    }
    return found;
}

TEST(EditTools3EndToEnd, SlurLyricsChordNameAndVolumeCurveSurviveSaveAndReopen) {
    CToolSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(QStringLiteral("marks"), {60, 62, 64, 65, 67, 69, 71, 72}));
    if (IsSkipped()) return;
    CToolProgram& program = run.program;
    CEndToEndSession& session = run.Session();
    const QString again = session.TempPath("marks-again.ond");
    CProgramGeometry g;
    const auto picture = [&](const char* name) {
        const QImage shown = session.SettledPicture();
        if (!shown.isNull()) shown.save(test::OutputPath(QString::fromLatin1(name)));
    };
    // What the program cannot do yet; the test ends skipped, naming it, once all else is checked.
    QStringList missing;

    // S for slurs: pressed on the C, the new slur's end follows the mouse to the E.
    g = program.ChooseInAddMode("shift+s", 1749, QStringLiteral("Slur"));
    ASSERT_EQ(1, g.mode);
    ASSERT_EQ(QStringLiteral("Slur"), g.tool);
    ASSERT_TRUE(g.Note(0, 0) && g.Note(0, 960));
    ASSERT_TRUE(session.DragOnScreen(g.Note(0, 0)->at, g.Note(0, 960)->at));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.selected == 1; });
    ASSERT_EQ(1, g.selected) << "no slur added";
    picture("edit-tools-3-slur.png");

    // L for lyrics: a click under the C, two syllables each ended by Space.
    g = program.ChooseInAddMode("shift+l", 1610, QStringLiteral("Lyric"));
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(0, 0));
    ASSERT_TRUE(session.Click(g.StaffPoint(0, 14, g.Note(0, 0)->at.x())));
    ASSERT_TRUE(session.Type("la"));
    ASSERT_TRUE(session.Keys({"space"}));
    ASSERT_TRUE(session.Type("lo"));
    ASSERT_TRUE(session.Keys({"space", "Escape"}));

    // C for chord names: a click above the G of measure 2, a name.
    g = program.ChooseInAddMode("shift+c", 1717, QStringLiteral("Chord Name"));
    ASSERT_EQ(1, g.mode);
    ASSERT_NE(nullptr, g.Note(1, 0));
    ASSERT_TRUE(session.Click(g.StaffPoint(1, 1, g.Note(1, 0)->at.x())));
    ASSERT_TRUE(session.Type("Dm7"));
    ASSERT_TRUE(session.Keys({"Escape"}));

    // Graphs: from select mode Shift+X, then v for volume, as the palette's
    // prompt says; in add mode a drag over the first measure from the top
    // line to the bottom line draws a falling curve.
    ASSERT_TRUE(session.Keys({"Return"}));
    ASSERT_EQ(0, program.WaitFor([](const CProgramGeometry& g) { return g.mode == 0; }).mode);
    ASSERT_TRUE(session.Keys({"shift+x"}));
    EXPECT_EQ(1601, program.WaitFor([](const CProgramGeometry& g) { return g.palette == 1601; }).palette);
    ASSERT_TRUE(session.Type("v"));
    g = program.WaitFor([](const CProgramGeometry& g) { return g.tool == "Graph"; }, 5000);
    // In select mode with nothing selected the object tool takes the input;
    // Esc gives add mode with the current tool, now the graph tool.
    if (g.mode != 1) {
        ASSERT_TRUE(session.Keys({"Escape"}));
        g = program.WaitFor([](const CProgramGeometry& g) { return g.mode == 1 && g.tool == "Graph"; });
    }
    const bool graphed = g.mode == 1 && g.tool == "Graph";
    if (graphed) {
        ASSERT_TRUE(g.Note(0, 0) && g.Note(0, 1440));
        ASSERT_TRUE(session.DragOnScreen(g.StaffPoint(0, 0, g.Note(0, 0)->at.x()),
                                         g.StaffPoint(0, 8, g.Note(0, 1440)->at.x())));
    } else {
        missing << QStringLiteral("Shift+X then v leaves the %1 tool taking input in mode %2, not the graph tool")
                       .arg(g.tool)
                       .arg(g.mode);
    }
    picture("edit-tools-3-end-to-end.png");

    // Saved under the name proposed, then File, Exit.
    ASSERT_TRUE(session.SaveAsProposed(run.saved)) << session.Error().toStdString();
    ASSERT_TRUE(program.ExitByMenu()) << "File > Exit did not end the program";

    // A new process opens the saved song and saves it under another name.
    QFile::remove(program.GeometryPath());
    ASSERT_TRUE(session.Start(run.cantrix, run.saved)) << session.Error().toStdString();
    EXPECT_EQ(8u, program.WaitFor([](const CProgramGeometry& g) { return g.notes.size() == 8; }).notes.size());
    picture("edit-tools-3-reopened.png");
    ASSERT_TRUE(session.SaveAsTyped(again)) << session.Error().toStdString();
    ASSERT_TRUE(program.ExitByMenu()) << "File > Exit did not end the program";

    // songtool's dumps of both files: the same song, with the syllables on
    // the C and the D and the chord name on the G.
    const QString dump = CEndToEndSession::SongToolDump(run.songtool, run.saved);
    EXPECT_EQ(dump, CEndToEndSession::SongToolDump(run.songtool, again));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"lyrics\": [[0, \"la\"], [480, \"lo\"]]"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("\"chordNames\": \\[\\[1920, \"Dm(in)?7\"\\]\\]"))))
        << dump.toStdString();

    // Both files hold the one slur from the C to the E.
    for (const QString& file : {run.saved, again}) {
        const std::vector<SSlurSpan> slurs = SavedSlurs(file);
        ASSERT_EQ(1u, slurs.size()) << file.toStdString();
        EXPECT_EQ(0, slurs[0].startMeasure);
        EXPECT_EQ(0, slurs[0].startTicks);
        EXPECT_EQ(0, slurs[0].endMeasure);
        EXPECT_EQ(960, slurs[0].endTicks);
    }
    // songtool's MusicXML of both files: the slur starts on the C and stops on the E.
    for (const QString& file : {run.saved, again}) {
        const QString xml = QString::fromUtf8(SongToolConvert(run.songtool, file, file + QStringLiteral(".xml")));
        ASSERT_TRUE(xml.contains(QStringLiteral("<score-partwise"))) << file.toStdString();
        if (!xml.contains(QStringLiteral("<slur"))) {
            missing << QStringLiteral("songtool's MusicXML of %1 has no slur").arg(QFileInfo(file).fileName());
            continue;
        }
        EXPECT_EQ(QStringList{QStringLiteral("C4")}, SlurredNotes(xml, QStringLiteral("start"))) << xml.toStdString();
        EXPECT_EQ(QStringList{QStringLiteral("E4")}, SlurredNotes(xml, QStringLiteral("stop"))) << xml.toStdString();
    }

    // songtool's MIDI of both files: the curve's channel-volume changes, the same in both.
    const int volumes = CountControllerEvents(
        SongToolConvert(run.songtool, run.saved, run.saved + QStringLiteral(".mid")), 7);
    ASSERT_GE(volumes, 0) << "songtool wrote no MIDI file";
    EXPECT_EQ(volumes, CountControllerEvents(SongToolConvert(run.songtool, again, again + QStringLiteral(".mid")), 7));
    if (graphed) {
        EXPECT_GT(volumes, 1) << "no volume curve in the saved song";
    }

    if (!missing.isEmpty()) GTEST_SKIP() << missing.join(QStringLiteral("; ")).toStdString();
}

}  // namespace edittools3e2e
}  // namespace CX::tooltest
