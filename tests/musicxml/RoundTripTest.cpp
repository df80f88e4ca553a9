// What the export writes, the import reads back: the same notes, meters,
// keys, clefs and lyrics.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "FakeEngraves.h"
#include "SymbolScene.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"

namespace musicxmltest {
namespace {

using namespace KE;
using symboltest::SymbolScene;

// measure, tick in the measure, pitch, written length.
using WrittenNote = std::tuple<LONG, LONG, int, LONG>;

// Lists the notes as engraved: rests and cells that hold no chords are passed over, and a chord
// with two heads gives two entries that differ in pitch. The length is the written one.
std::vector<WrittenNote> SceneNotes(SymbolScene& scene, int staff, LONG measures) {
    std::vector<WrittenNote> notes;
    for (LONG m = 0; m < measures; ++m)
        for (CCell* cell : scene.Measure(m, staff)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell))
                for (CChord* chord : c->GetChords())
                    if (!chord->IsRest())
                        for (CNoteHead* head : chord->GetNoteHeads())
                            notes.emplace_back(m, chord->GetSlice().ToTicks(), scene.NoteOf(head)->m_pitch,
                                               chord->GetWrittenLength());
    // Sorting takes the order of cells and heads out of the comparison. Equal notes stay in the
    // list, so a doubled note still shows.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Lists the notes as they sound, in the same form as SceneNotes, so the two can be compared
// directly. The length is the distance from note-on to note-off, which therefore has to equal the
// written length.
std::vector<WrittenNote> SongNotes(CSong& song, CTrack* track) {
    std::vector<WrittenNote> notes;
    CConductor* conductor = song.GetConductor();
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* on = dynamic_cast<CEventNoteOn*>(e)) {
            // Events carry ticks from the start of the song. With 480 ticks to a quarter a 3/4
            // measure is 1440 long, so tick 1920 is measure 1, tick 480.
            const CLocation at = conductor->GetLocationOfTick(on->GetTick());
            notes.emplace_back(at.m_measure, at.m_slice.ToTicks(), on->GetPitch(),
                               on->GetNoteOff()->GetTick() - on->GetTick());
        }
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST(RoundTrip, ExportThenImportKeepsTheMusic) {
    RegisterMusicXmlLayer();
    RegisterEngraveLayer();
    SymbolScene scene(2, 3, CMeterDef(3, 4));
    CTrack* treble = scene.m_tracks[0];
    CTrack* bass = scene.m_tracks[1];
    // Measure 2 changes several things at once: the treble track goes to the alto clef, both
    // tracks go from two flats to four, and the meter drops to 2/4. Measures 0 and 1 stay alike,
    // so a change read a measure early shows up.
    bass->SetClefForMeasures(nullptr, 0, 2, kClefBass);
    treble->SetClefForMeasures(nullptr, 2, 2, kClefAlto);
    for (int m = 0; m < 3; ++m) {
        treble->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, m < 2 ? 2 : 4, kKeyFlats, true);
        bass->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, m < 2 ? 2 : 4, kKeyFlats, true);
    }
    scene.Conductor()->GetMeasureAt(2)->SetMeterAndGrouping(nullptr, CMeterDef(2, 4), CMeterDef(2, 4));
    scene.Engrave(0, 3);
    // The chords and the rest fill each measure. In measure 1 the rest takes ticks 0 to 480, two
    // eighths start at 480 and 720, and a quarter runs from 960 to 1440.
    scene.AddChord(0, 0, 0, 0, {{74, 2}, {70, 4}}, -1);
    scene.AddChord(0, 0, 960, 0, {{72, 3}}, 0);
    scene.AddRest(1, 0, 0, 0, 0);
    scene.AddChord(1, 0, 480, 0, {{67, 6}}, 1);
    scene.AddChord(1, 0, 720, 0, {{65, 7}}, 1);
    scene.AddChord(1, 0, 960, 0, {{63, 8}}, 0);
    scene.AddChord(2, 0, 0, 0, {{60, 4}}, -1);
    scene.AddChord(0, 1, 0, 0, {{46, 6}}, -1, 1);
    scene.AddChord(1, 1, 0, 0, {{43, 8}}, -1, 1);
    scene.AddChord(2, 1, 0, 0, {{39, 10}}, -1);
    // The lyric's tick has to be that of a note; here it is the chord at 960 in the first measure,
    // which has pitch 72.
    auto* lyric = new CLyric(nullptr, &scene.Score(), treble, 0, CSlice::FromTicks(960), nullptr);
    // Two lines under one note make two verses, and the hyphen says that the word goes on. The
    // cast is unchecked, so it relies on the scene making its engraved texts as FakeText.
    static_cast<symboltest::FakeText*>(lyric->GetEngravedText())->m_text = "sing-\nla";
    scene.LayOut();

    tinyxml2::XMLDocument doc;
    const CEngineResult written = scene.Score().WriteMusicXml(doc, scene.DC());
    ASSERT_TRUE(written.ok) << written.Text();
    ASSERT_FALSE(written.HasWarning()) << written.Text();
    const std::string text = PrintMusicXml(doc);
    std::unique_ptr<CSong> song;
    const CEngineResult read = LoadMusicXmlIntoSong(text.data(), text.size(), song);
    ASSERT_TRUE(read.ok) << read.Text();

    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->GetName(), "Track 1");
    // Both lists are sorted by measure, tick, pitch and length, so vector equality means the same
    // notes, each as many times.
    EXPECT_EQ(SongNotes(*song, tracks[0]), SceneNotes(scene, 0, 3));
    EXPECT_EQ(SongNotes(*song, tracks[1]), SceneNotes(scene, 1, 3));
    ASSERT_EQ(song->GetConductor()->GetMeasureCount(), 3);
    for (int m = 0; m < 3; ++m) {
        // The expected values are read from the scene, so the setup above can change without this
        // loop being touched.
        EXPECT_EQ(song->GetConductor()->GetMeasureAt(m)->GetMeter(), scene.Conductor()->GetMeasureAt(m)->GetMeter());
        for (int t = 0; t < 2; ++t) {
            // Asking without creating keeps the comparison from adding a measure that the import
            // did not make; such a gap comes back as null and is caught below.
            CTrackMeasure* a = tracks[size_t(t)]->GetMeasure(m, nullptr, CreateMissing::No);
            CTrackMeasure* b = scene.m_tracks[size_t(t)]->GetMeasure(m, nullptr, CreateMissing::No);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetClef(), b->GetClef()) << "track " << t << " measure " << m;
            EXPECT_EQ(a->GetWrittenKey(), b->GetWrittenKey()) << "track " << t << " measure " << m;
        }
    }
    // The pointer only allows the lines to be read. It is the two texts that prove both verses
    // arrived, in order and with the hyphen.
    CEngraveLyric* verses = FindOrAddEngraveLyricAt(tracks[0], 0, CSlice::FromTicks(960), nullptr, 0);
    ASSERT_NE(verses, nullptr);
    EXPECT_EQ(verses->GetLine(0), "sing-");
    EXPECT_EQ(verses->GetLine(1), "la");
}

}  // namespace
}  // namespace musicxmltest
