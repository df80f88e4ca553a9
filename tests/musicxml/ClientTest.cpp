// The exported file in a real notation program: MuseScore 3 (Debian's
// musescore3, run headless) opens it without complaint and plays back the
// same notes, repeats, endings and tempo. Skipped where MuseScore is not
// installed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "SymbolScene.h"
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
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string xml = dir.filePath("score.xml").toStdString();
    const std::string mid = dir.filePath("score.mid").toStdString();
    const CEngineResult saved = SaveScoreAsMusicXml(scene.Score(), scene.DC(), xml);
    ASSERT_TRUE(saved.ok) << saved.Text();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(mscore, {"-o", QString::fromStdString(mid), QString::fromStdString(xml)});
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
    for (CTrack* track : tracks)
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
            if (auto* on = dynamic_cast<CEventNoteOn*>(e)) {
                // MuseScore releases a note a tick early.
                const LONG length = on->GetNoteOff()->GetTick() - on->GetTick();
                played.emplace_back(on->GetTick(), on->GetPitch(), (length + 10) / 20 * 20);
            }
    std::sort(played.begin(), played.end());
    return played;
}

TEST(Clients, MuseScoreReadsTheSameNotes) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    RegisterMusicXmlLayer();
    // Chords, a rest, an accidental, dotted notes, a second voice and a meter change.
    SymbolScene scene(2, 3);
    scene.Engrave(0, 3);
    scene.AddChord(0, 0, 0, 0, {{72, 3}, {67, 6}, {64, 8}}, 0);
    scene.AddRest(0, 0, 480, 0, 0);
    scene.AddChord(0, 0, 960, 0, {{66, 7, 1}}, -1);
    scene.AddChord(1, 0, 0, kVoiceUpper, {{74, 2}}, -1, 1);
    scene.AddChord(1, 0, 1440, kVoiceUpper, {{72, 3}}, 0);
    scene.AddChord(1, 0, 0, kVoiceLower, {{60, 10}}, -1);
    scene.AddChord(1, 0, 960, kVoiceLower, {{62, 9}}, -1);
    scene.AddChord(0, 1, 0, 0, {{57, 12}}, -2);
    scene.AddChord(2, 1, 0, 0, {{55, 13}}, 1);
    scene.LayOut();
    std::vector<Played> expected;
    for (LONG m = 0; m < 3; ++m)
        for (int s = 0; s < 2; ++s)
            for (CCell* cell : scene.Measure(m, s)->GetCellsOfKind(kStaffRowKind))
                if (auto* c = dynamic_cast<CChordCell*>(cell))
                    for (CChord* chord : c->GetChords())
                        for (CNoteHead* head : chord->GetNoteHeads())
                            expected.emplace_back(m * 1920 + chord->GetSlice().ToTicks(), scene.NoteOf(head)->m_pitch,
                                                  chord->GetWrittenLength());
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
    conductor->GetMeasureAt(0)->SetRepeatStart(nullptr, true, false);
    conductor->GetMeasureAt(1)->SetEndingMask(nullptr, 0x1, false);
    conductor->GetMeasureAt(1)->SetEndingLength(nullptr, 1);
    conductor->GetMeasureAt(1)->SetRepeatEnd(nullptr, true, false);
    conductor->GetMeasureAt(2)->SetEndingMask(nullptr, 0x2, false);
    conductor->GetMeasureAt(2)->SetEndingLength(nullptr, 1);
    conductor->SetTempoInRange(400000, 0, 3 * 1920, 0);
    scene.Engrave(0, 3);
    scene.AddChord(0, 0, 0, 0, {{60, 10}}, -2);
    scene.AddChord(1, 0, 0, 0, {{62, 9}}, -2);
    scene.AddChord(2, 0, 0, 0, {{64, 8}}, -2);
    scene.LayOut();

    CSong song(nullptr, nullptr, nullptr, 0);
    PlayThroughMuseScore(mscore, scene, song);
    EXPECT_EQ(PlayedNotes(song),
              (std::vector<Played>{{0, 60, 1920}, {1920, 62, 1920}, {3840, 60, 1920}, {5760, 64, 1920}}));
    EXPECT_EQ(song.GetConductor()->GetTempoAtTick(0, false, nullptr, nullptr), 400000);
}

}  // namespace
}  // namespace musicxmltest
