// The exported file in a real notation program: MuseScore 3 (Debian's
// musescore3, run headless) opens it without complaint and plays back the
// same notes, repeats, endings and tempo, and shows the same chord symbols.
// Skipped where MuseScore is not installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tinyxml2.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "SymbolScene.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"

namespace musicxmltest {
namespace {

using namespace KE;
using symboltest::SymbolScene;

// Start tick, pitch and length of every note, in time then pitch order.
using Played = std::tuple<LONG, int, LONG>;

// Saves the scene as MusicXML, has MuseScore play it into a MIDI file and
// reads that into the song.
void PlayThroughMuseScore(const QString& mscore, SymbolScene& scene, CSong& song) {
    // The directory and both files vanish when this function returns, so the song has to be loaded
    // before then. A failed ASSERT leaves only this function; the calling test goes on and
    // compares whatever the song holds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string xml = dir.filePath("score.xml").toStdString();
    const std::string mid = dir.filePath("score.mid").toStdString();
    const CEngineResult saved = SaveScoreAsMusicXml(scene.Score(), scene.DC(), xml);
    ASSERT_TRUE(saved.ok) << saved.Text();

    QProcess process;
    // Starts from the full system environment, since an environment holding only the new entry
    // would deprive the program of settings such as its search path. The offscreen platform lets
    // Qt run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    // Messages on the error channel end up in the same log, so the search below covers both
    // outputs.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // MuseScore picks the output format from the file extension, here MIDI. The arguments go as a
    // list, so no shell has to interpret the paths.
    process.start(mscore, {"-o", QString::fromStdString(mid), QString::fromStdString(xml)});
    // The limit is two minutes, in milliseconds. The wait also returns false if the program could
    // not be started.
    ASSERT_TRUE(process.waitForFinished(120000)) << "MuseScore did not finish";
    const std::string log = process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << log;
    EXPECT_EQ(log.find("not a valid MusicXML file"), std::string::npos) << log;

    CMidiImportOptions options;
    options.quiet = true;
    const CEngineResult read = LoadMidiFileIntoSong(mid, song, options);
    ASSERT_TRUE(read.ok) << read.Text();
}

std::vector<Played> PlayedNotes(CSong& song) {
    std::vector<Played> played;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    // Gathers the notes of all collected tracks in one list and drops the track they came from, so
    // the comparison does not depend on how the staves are spread over tracks.
    for (CTrack* track : tracks)
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
            if (auto* on = dynamic_cast<CEventNoteOn*>(e)) {
                // MuseScore releases a note a tick early.
                const LONG length = on->GetNoteOff()->GetTick() - on->GetTick();
                // Rounds the length to the nearest multiple of 20, which absorbs the early
                // release: 1919 becomes 1929 / 20 * 20 = 1920. Start ticks are not rounded and
                // must match exactly.
                played.emplace_back(on->GetTick(), on->GetPitch(), (length + 10) / 20 * 20);
            }
    // Tuples compare field by field, so this sorts by tick, then pitch, then length. Expected
    // lists need the same order.
    std::sort(played.begin(), played.end());
    return played;
}

TEST(Clients, MuseScoreReadsTheSameNotes) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    // Runs before the scene is built and saved in each of these tests; keep it ahead of the
    // export.
    RegisterMusicXmlLayer();
    // Chords, a rest, an accidental, dotted notes, a second voice and a meter change.
    SymbolScene scene(2, 3);
    scene.Engrave(0, 3);
    // The number after the note list sets the written length: 0 is a quarter, -1 a half and -2 a
    // whole note. The quarter here, the quarter rest at 480 and the half at 960 fill the 1920
    // ticks of the measure.
    scene.AddChord(0, 0, 0, 0, {{72, 3}, {67, 6}, {64, 8}}, 0);
    scene.AddRest(0, 0, 480, 0, 0);
    scene.AddChord(0, 0, 960, 0, {{66, 7, 1}}, -1);
    // The last argument adds a dot: 960 + 480 = 1440 ticks, which is where the next chord of the
    // upper voice begins.
    scene.AddChord(1, 0, 0, kVoiceUpper, {{74, 2}}, -1, 1);
    scene.AddChord(1, 0, 1440, kVoiceUpper, {{72, 3}}, 0);
    scene.AddChord(1, 0, 0, kVoiceLower, {{60, 10}}, -1);
    scene.AddChord(1, 0, 960, kVoiceLower, {{62, 9}}, -1);
    scene.AddChord(0, 1, 0, 0, {{57, 12}}, -2);
    scene.AddChord(2, 1, 0, 0, {{55, 13}}, 1);
    scene.LayOut();
    std::vector<Played> expected;
    // The expected list is read back from the scene, not typed in, with one entry for each note
    // head. Measures count as 1920 ticks, so the quarter at 1440 in measure 1 is expected at 1920
    // + 1440 = 3360 with length 480. A scene with measures of another length would need a
    // different offset.
    for (LONG m = 0; m < 3; ++m)
        for (int s = 0; s < 2; ++s)
            for (CCell* cell : scene.Measure(m, s)->GetCellsOfKind(kStaffRowKind))
                if (auto* c = dynamic_cast<CChordCell*>(cell))
                    for (CChord* chord : c->GetChords())
                        for (CNoteHead* head : chord->GetNoteHeads())
                            expected.emplace_back(m * 1920 + chord->GetSlice().ToTicks(), scene.NoteOf(head)->m_pitch,
                                                  chord->GetWrittenLength());
    // Sorted like the played list, because the loops go staff by staff and chord by chord.
    std::sort(expected.begin(), expected.end());

    CSong song(nullptr, nullptr, nullptr, 0);
    PlayThroughMuseScore(mscore, scene, song);
    EXPECT_EQ(PlayedNotes(song), expected);
}

TEST(Clients, MuseScorePlaysRepeatsEndingsAndTempo) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    RegisterMusicXmlLayer();
    // A |: B (first ending) :| C (second ending), at 150 beats a minute.
    SymbolScene scene(1, 3);
    CConductor* conductor = scene.Conductor();
    // The ending masks hold one bit for each pass: 0x1 plays measure 1 the first time and 0x2
    // plays measure 2 the second time. The repeat end on measure 1 sends playback back to measure
    // 0.
    conductor->GetMeasureAt(0)->SetRepeatStart(nullptr, true, false);
    conductor->GetMeasureAt(1)->SetEndingMask(nullptr, 0x1, false);
    conductor->GetMeasureAt(1)->SetEndingLength(nullptr, 1);
    conductor->GetMeasureAt(1)->SetRepeatEnd(nullptr, true, false);
    conductor->GetMeasureAt(2)->SetEndingMask(nullptr, 0x2, false);
    conductor->GetMeasureAt(2)->SetEndingLength(nullptr, 1);
    // The tempo is in microseconds per quarter note: 60,000,000 / 400,000 = 150 beats a minute.
    // The range covers the three written measures.
    conductor->SetTempoInRange(400000, 0, 3 * 1920, 0);
    scene.Engrave(0, 3);
    scene.AddChord(0, 0, 0, 0, {{60, 10}}, -2);
    scene.AddChord(1, 0, 0, 0, {{62, 9}}, -2);
    scene.AddChord(2, 0, 0, 0, {{64, 8}}, -2);
    scene.LayOut();

    CSong song(nullptr, nullptr, nullptr, 0);
    PlayThroughMuseScore(mscore, scene, song);
    // Three written measures play as four: 0, 1, 0, 2. Pitch 60 therefore appears twice, at 0 and
    // 3840, and the second ending starts at 3 * 1920 = 5760.
    EXPECT_EQ(PlayedNotes(song),
              (std::vector<Played>{{0, 60, 1920}, {1920, 62, 1920}, {3840, 60, 1920}, {5760, 64, 1920}}));
    // MIDI files also store tempo as microseconds per quarter note, so the value can be compared
    // exactly.
    EXPECT_EQ(song.GetConductor()->GetTempoAtTick(0, false, nullptr, nullptr), 400000);
}

// MuseScore's own file of the exported score keeps a chord symbol as a
// Harmony: its root and bass as tonal pitch classes (C 14, G 15, F# 20,
// C# 21, Bb 12), and the text after the root as its name.
TEST(Clients, MuseScoreShowsTheChordSymbols) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    RegisterMusicXmlLayer();
    SymbolScene scene(1, 2);
    const struct {
        LONG measure, tick;
        const char* text;
    } names[] = {{0, 0, "C7"}, {0, 960, "F#m7/C#"}, {1, 0, "Bb"}};
    // The symbols belong to the conductor and not to a staff. Two share measure 0, at ticks 0 and
    // 960, so their order in the output is tested as well as their text.
    for (const auto& n : names)
        FindOrAddEngraveChordNameAt(scene.Conductor(), int(n.measure), CSlice::FromTicks(n.tick), nullptr, 1)
            ->SetText(nullptr, n.text);
    scene.Engrave(0, 2);
    scene.AddChord(0, 0, 0, 0, {{60, 10}}, -1);
    scene.AddChord(0, 0, 960, 0, {{61, 10, 1}}, -1);
    scene.AddChord(1, 0, 0, 0, {{62, 9}}, -2);
    scene.LayOut();

    // Must outlive the parsing below, because the directory is deleted with this object.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = dir.filePath("score.xml");
    const QString mscx = dir.filePath("score.mscx");
    const CEngineResult saved = SaveScoreAsMusicXml(scene.Score(), scene.DC(), xml.toStdString());
    ASSERT_TRUE(saved.ok) << saved.Text();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The same kind of run as for MIDI, but the .mscx extension asks for MuseScore's uncompressed
    // XML format, which an XML parser can read directly.
    process.start(mscore, {"-o", mscx, xml});
    ASSERT_TRUE(process.waitForFinished(120000)) << "MuseScore did not finish";
    const std::string log = process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << log;

    tinyxml2::XMLDocument doc;
    // Has to be an ASSERT: after a failed load there may be no root element, and the walk below
    // uses it without a check.
    ASSERT_EQ(doc.LoadFile(mscx.toLocal8Bit().constData()), tinyxml2::XML_SUCCESS) << log;
    std::vector<std::string> harmonies;
    // The Harmony elements wherever MuseScore keeps them.
    std::vector<const tinyxml2::XMLElement*> open{doc.RootElement()};
    // Walks the tree depth first with its own stack, so the depth at which the elements sit does
    // not matter.
    while (!open.empty()) {
        const tinyxml2::XMLElement* e = open.back();
        open.pop_back();
        if (std::string(e->Name()) == "Harmony") {
            // A missing or empty child gives an empty string, which leaves its separating space in
            // the result. A chord without a bass thus ends in a space, and one with neither name
            // nor bass in two.
            const auto text = [&](const char* name) {
                const tinyxml2::XMLElement* c = e->FirstChildElement(name);
                return c && c->GetText() ? std::string(c->GetText()) : std::string();
            };
            harmonies.push_back(text("root") + " " + text("name") + " " + text("base"));
            // Nothing inside the element is searched further, so each one adds a single entry.
            continue;
        }
        std::vector<const tinyxml2::XMLElement*> children;
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            children.push_back(c);
        // The last entry is taken first, so the children go on in reverse: for A, B, C the stack
        // gets C, B, A and A is visited next. This keeps document order, on which the expected
        // list depends.
        open.insert(open.end(), children.rbegin(), children.rend());
    }
    EXPECT_EQ(harmonies, (std::vector<std::string>{"14 7 ", "20 m7 21", "12  "}));
}

}  // namespace
}  // namespace musicxmltest
