// MusicXML written by MuseScore 3: a small score of ours (a flute with
// repeats and endings, dynamics, words, segno and coda, a slur, tempi and a
// title; drums on a percussion clef; a piano staff of three voices) is
// rewritten by MuseScore in its own form and read back: the same notes, and
// every mark kept. Skipped where MuseScore 3 is not installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ReaderRun.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace musicxmltest {
namespace mscorefiles {

using namespace KE;

// Builds one pitched note. The extra text goes in unescaped between duration and type, so it has
// to be ready-made XML; the callers pass the voice there, with a stem or a slur where needed. The
// duration counts divisions, and the type has to agree with it: with one division to the quarter,
// a half note is 2 and a whole note is 4.
std::string Note(const char* step, int octave, int duration, const char* type, const std::string& extra = "") {
    return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra + "<type>" + type +
           "</type></note>";
}

// Builds one percussion quarter note. The display step and octave only place it on the staff; the
// sound comes from the instrument id, which must match a score-instrument declared in the part
// list. With chord set, the note starts together with the one before it and does not move the time
// on.
std::string Drum(const char* step, int octave, const char* instrument, int voice, bool chord = false) {
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<unpitched><display-step>" + step +
           "</display-step><display-octave>" + std::to_string(octave) +
           "</display-octave></unpitched>"
           "<duration>1</duration><instrument id=\"" +
           instrument + "\"/><voice>" + std::to_string(voice) + "</voice><type>quarter</type></note>";
}

// Measures 2 to 4 of a part that rests there, with the repeat and endings
// every part shows.
std::string RestingMeasures() {
    // The duration of 4 fills a 4/4 measure only while one division is a quarter, so a part using
    // these measures must set that in its first measure, as the drums and piano do.
    const std::string rest = "<note><rest measure=\"yes\"/><duration>4</duration><voice>1</voice></note>";
    return "<measure number=\"2\"><barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
           "direction=\"forward\"/></barline>" +
           rest +
           "</measure><measure number=\"3\"><barline location=\"left\"><ending number=\"1\" type=\"start\"/>"
           "</barline>" +
           rest +
           "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/>"
           "<repeat direction=\"backward\"/></barline></measure><measure number=\"4\"><barline "
           "location=\"left\"><ending number=\"2\" type=\"start\"/></barline>" +
           rest + "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline></measure>";
}

// Assembles the whole score as one string: three parts of four 4/4 measures, each with one
// division per quarter. Positions and marks used here are repeated as literal values in the test
// below, so a change to the music has to be made in both places.
std::string Score() {
    // The flute carries the marks the test looks for: tempo 88, p and a slur in measure 1, a segno
    // in measure 2, f in measure 3, and the word Fine with tempo 66 in measure 4. Its barlines
    // have to match those of RestingMeasures.
    std::string flute =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><clef><sign>G</sign><line>2</line></clef></attributes><direction placement=\"above\">"
        "<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>88</per-minute></metronome>"
        "</direction-type><sound tempo=\"88\"/></direction><direction placement=\"below\"><direction-type>"
        "<dynamics><p/></dynamics></direction-type></direction>" +
        Note("F", 4, 2, "half", "<voice>1</voice><notations><slur type=\"start\" number=\"1\"/></notations>") +
        Note("A", 4, 2, "half", "<voice>1</voice><notations><slur type=\"stop\" number=\"1\"/></notations>") +
        "</measure><measure number=\"2\"><barline location=\"left\"><bar-style>heavy-light</bar-style>"
        "<repeat direction=\"forward\"/></barline><direction><direction-type><segno/></direction-type></direction>" +
        Note("C", 5, 4, "whole", "<voice>1</voice>") +
        "</measure><measure number=\"3\"><barline location=\"left\"><ending number=\"1\" type=\"start\"/>"
        "</barline><direction placement=\"below\"><direction-type><dynamics><f/></dynamics></direction-type>"
        "</direction>" +
        Note("B", 4, 4, "whole", "<voice>1</voice>") +
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/>"
        "<repeat direction=\"backward\"/></barline></measure><measure number=\"4\"><barline location=\"left\">"
        "<ending number=\"2\" type=\"start\"/></barline><direction><direction-type><words>Fine</words>"
        "</direction-type><sound tempo=\"66\"/></direction>" +
        Note("A", 4, 4, "whole", "<voice>1</voice>") +
        "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline></measure>";
    // Six notes fall on four beats. The hi-hat plays on each beat, and on beats 2 and 4 the snare
    // comes first with the hi-hat as its chord note. The chord notes add no time, so the measure
    // still lasts four quarters.
    std::string drums =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><clef><sign>percussion</sign><line>2</line></clef></attributes>" +
        Drum("G", 5, "P2-I43", 1) + Drum("C", 5, "P2-I39", 1) + Drum("G", 5, "P2-I43", 1, true) +
        Drum("G", 5, "P2-I43", 1) + Drum("C", 5, "P2-I39", 1) + Drum("G", 5, "P2-I43", 1, true) + "</measure>";
    drums += RestingMeasures();
    // Three voices: a held chord, a moving line above it, a second line between.
    std::string piano =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><clef><sign>F</sign><line>4</line></clef></attributes>" +
        Note("E", 4, 1, "quarter", "<voice>1</voice><stem>up</stem>") +
        Note("F", 4, 1, "quarter", "<voice>1</voice><stem>up</stem>") +
        Note("G", 4, 2, "half", "<voice>1</voice><stem>up</stem>") + "<backup><duration>4</duration></backup>" +
        Note("C", 3, 4, "whole", "<voice>2</voice><stem>down</stem>") + "<backup><duration>4</duration></backup>" +
        "<note><rest/><duration>2</duration><voice>3</voice><type>half</type></note>" +
        Note("C", 4, 2, "half", "<voice>3</voice><stem>down</stem>") + "</measure>";
    // Each backup of 4 above returns to the start of the measure, so the three voices sound
    // together rather than one after another. Voice 3 rests for two quarters, which puts its C4 on
    // the third beat.
    piano += RestingMeasures();
    // The order of the score-part entries gives the track order that the test relies on: flute,
    // drums, piano. The midi-unpitched values count from 1, so 39 stands for MIDI key 38 and 43
    // for key 42.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><work><work-title>"
           "Seed Song</work-title></work><identification><creator type=\"composer\">Seed Writer</creator>"
           "</identification><part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
           "<score-part id=\"P2\"><part-name>Drums</part-name><score-instrument id=\"P2-I39\"><instrument-name>"
           "Acoustic Snare</instrument-name></score-instrument><score-instrument id=\"P2-I43\"><instrument-name>"
           "Closed Hi-Hat</instrument-name></score-instrument><midi-instrument id=\"P2-I39\"><midi-channel>10"
           "</midi-channel><midi-unpitched>39</midi-unpitched></midi-instrument><midi-instrument id=\"P2-I43\">"
           "<midi-channel>10</midi-channel><midi-unpitched>43</midi-unpitched></midi-instrument></score-part>"
           "<score-part id=\"P3\"><part-name>Piano</part-name></score-part></part-list><part id=\"P1\">" +
           flute + "</part><part id=\"P2\">" + drums + "</part><part id=\"P3\">" + piano + "</part></score-partwise>";
}

// Each track's name and its notes: start, pitch and end.
using Notes = std::vector<std::tuple<std::string, LONG, int, LONG>>;

// Flattens a song into a list that can be compared with ==. Duplicates stay in the list, so a note
// read twice makes two songs differ just as a lost one does.
Notes NotesOf(CSong& song) {
    Notes notes;
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    // A note-on without a matching note-off gets the end -1, so a hanging note shows up as a
    // difference instead of being dropped or dereferenced as null.
    for (CTrack* track : tracks)
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
            if (auto* on = dynamic_cast<CEventNoteOn*>(e))
                notes.emplace_back(track->GetName(), on->GetTick(), on->GetPitch(),
                                   on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1);
    // Sorting by name, start, pitch and end removes the order of events at the same tick from the
    // comparison. Chord notes may then be written in either order.
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST(MuseScoreFiles, ReadBackWithTheirNotesAndMarks) {
    const QString mscore = QStandardPaths::findExecutable("mscore3");
    if (mscore.isEmpty()) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    // Comes before both imports, because the checks at the end look for engrave objects in the
    // imported song.
    RegisterEngraveLayer();
    // The directory is deleted with its contents when this object goes out of scope, also when an
    // ASSERT leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ours = Score();
    QFile source(dir.filePath("ours.musicxml"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(ours.data(), qint64(ours.size()));
    // Closing flushes the buffered text to disk; MuseScore is a separate process and could
    // otherwise find a file that is empty or cut short.
    source.close();
    const QString written = dir.filePath("mscore.musicxml");
    const SProgramRun run = RunProgram(mscore, {"-o", written, source.fileName()});
    // Stops here on failure, since there would be no usable output to import; the program's error
    // text goes into the message.
    ASSERT_EQ(run.status, 0) << run.err;

    std::unique_ptr<CSong> expected, song;
    // The reference is our own text read by the same importer, straight from memory. The note
    // comparison therefore shows whether the trip through MuseScore changed anything, while the
    // checks after it use fixed values.
    ASSERT_TRUE(LoadMusicXmlIntoSong(ours.data(), ours.size(), expected).ok);
    const CEngineResult read = LoadMusicXmlFileIntoSong(written.toStdString(), song);
    ASSERT_TRUE(read.ok) << read.Text();
    // A successful read is not enough: a warning about MuseScore's form of the score also fails
    // the test.
    EXPECT_FALSE(read.HasWarning()) << read.message;
    EXPECT_EQ(NotesOf(*song), NotesOf(*expected));

    EXPECT_EQ(song->GetTitleText(), "Seed Song");
    EXPECT_EQ(song->GetMusicAuthor(), "Seed Writer");
    CConductor* conductor = song->GetConductor();
    // Has to hold before the lookups below, which use indexes from 0: index 1 is measure 2 of the
    // score and index 3 is measure 4.
    ASSERT_EQ(conductor->GetMeasureCount(), 4);
    EXPECT_TRUE(conductor->GetMeasureAt(1)->IsRepeatStart());
    EXPECT_TRUE(conductor->GetMeasureAt(2)->IsRepeatEnd());
    // The mask has one bit for each ending number: ending 1 gives 1 and ending 2 gives 2.
    EXPECT_EQ(conductor->GetMeasureAt(2)->GetEndingMask(), 1);
    EXPECT_EQ(conductor->GetMeasureAt(3)->GetEndingMask(), 2);
    std::vector<std::pair<LONG, LONG>> tempi;
    for (CMidiEvent* e = conductor->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* tempo = dynamic_cast<CEventTempo*>(e)) tempi.emplace_back(tempo->GetTick(), tempo->GetTempo());
    // Tempi are microseconds per quarter, rounded: 60,000,000 / 88 gives 681,818 and 60,000,000 /
    // 66 gives 909,091. A 4/4 measure is 1920 ticks, so measure 4 starts at 3 * 1920. The list is
    // compared whole, so an extra tempo event fails too.
    EXPECT_EQ(tempi, (std::vector<std::pair<LONG, LONG>>{{0, 681818}, {3 * 1920, 909091}}));

    std::vector<CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    ASSERT_EQ(tracks.size(), 3u);
    CTrack* flute = tracks[0];
    // Looks at the start of measure 1 for the p and, on the next line, at the start of measure 3
    // for the f. The pointers only have to be non-null for the calls that follow; it is the codes
    // that tell the two marks apart.
    CEngraveDynamicMark* p = FindOrAddEngraveDynamicMarkAt(flute, 0, CSlice::FromTicks(0), nullptr, 0);
    CEngraveDynamicMark* f = FindOrAddEngraveDynamicMarkAt(flute, 2, CSlice::FromTicks(0), nullptr, 0);
    ASSERT_TRUE(p && f);
    EXPECT_EQ(p->GetCode(), 4);
    EXPECT_EQ(f->GetCode(), 7);
    // The cast gives null both when the measure has no spanning object and when its first one is
    // of another kind, so either case fails.
    EXPECT_TRUE(
        dynamic_cast<CEngraveSlur*>(flute->GetMeasure(0, nullptr, CreateMissing::No)->GetFirstSpanningObject()));
    // Gathers the flute's texts over its four measures. Free texts that are not CEngraveFreeText
    // are passed over by the cast.
    std::vector<std::string> words;
    for (int m = 0; m < 4; ++m)
        for (CTrackMeasureFreeText* t = flute->GetMeasure(m, nullptr, CreateMissing::No)->GetFirstFreeText(); t;
             t = t->GetNextInMeasure())
            if (auto* text = dynamic_cast<CEngraveFreeText*>(t)) words.push_back(text->GetText());
    std::sort(words.begin(), words.end());
    // The second entry is four characters, a backslash followed by 037, not an octal escape. It
    // sorts after Fine because a backslash comes after the capital letters in ASCII.
    EXPECT_EQ(words, (std::vector<std::string>{"Fine", "\\037"}));

    CTrack* drums = tracks[1];
    EXPECT_TRUE(drums->IsDrumTrack());
    EXPECT_EQ(drums->GetMeasure(0, nullptr, CreateMissing::No)->GetClef(), kClefPercussion);
}

}  // namespace mscorefiles
}  // namespace musicxmltest
