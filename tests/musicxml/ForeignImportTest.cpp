// MusicXML as other programs write it: drum parts on a percussion clef with
// unpitched notes, staves of more than two voices, tuplets of every ratio,
// repeats and endings, dynamics, words, slurs, tempi and titles, and files
// in UTF-16. Each fixture is read and compared note for note, or element for
// element, with what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveFreeText.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveRehearsalMark.h"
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
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace musicxmltest {
namespace foreign {

using namespace KE;

// Wraps parts and a part list in a whole partwise score. The head goes in before the part list,
// where MusicXML expects titles and credits. Nothing is escaped, so callers pass finished XML. The
// declaration names UTF-8, and the UTF-16 test rewrites that word before it converts the bytes.
std::string Partwise(const std::string& parts, const std::string& list, const std::string& head = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">" + head + "<part-list>" +
           list + "</part-list>" + parts + "</score-partwise>";
}

// One part with the id P1, the same id in the list and in the part, since that id is what ties the
// two together. Callers give whole measure elements, and the optional head for titles.
std::string Piano(const std::string& measures, const std::string& head = "") {
    return Partwise("<part id=\"P1\">" + measures + "</part>",
                    "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>", head);
}

// Writes a natural note, as there is no alter. The duration counts the file's divisions, so its
// length in ticks depends on the measure's attributes: 2 at one division per quarter is 960 ticks.
// The extra XML follows the duration, which is where voice, stem, staff, ties and notations are
// passed in.
std::string Pitched(const char* step, int octave, int duration, const std::string& extra = "") {
    return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra + "</note>";
}

std::string Rest(int duration, const std::string& extra = "") {
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration>" + extra + "</note>";
}

// Moves the reading position back by a number of divisions so that another voice can start earlier
// in the measure. To get back to the barline it must equal the sum of the durations written since
// then, without counting chord notes, which don't advance the position.
std::string Backup(int duration) { return "<backup><duration>" + std::to_string(duration) + "</duration></backup>"; }

// One sounding note with its start and end in ticks from the start of the song, at 480 to the
// quarter. A 4/4 measure is thus 1920 long, and a whole note in the second one runs from 1920 to
// 3840.
struct Sounding {
    int tick, pitch, end;
    bool operator==(const Sounding& o) const { return tick == o.tick && pitch == o.pitch && end == o.end; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failed comparison would print raw bytes in place of tick, pitch and end.
void PrintTo(const Sounding& n, std::ostream* os) { *os << "{" << n.tick << ", " << n.pitch << ", " << n.end << "}"; }

// Gathers the song's tracks as plain pointers, which must not be used once the song is replaced by
// another load. The tests rely on the order: the part's first staff is at index 0, and a second or
// added staff at index 1.
std::vector<CTrack*> Tracks(CSong& song) {
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    return tracks;
}

// Reads what the track plays from its event stream, not from its notation, so a tie shows as one
// long note. A note-on without its note-off gets the end -1, which no expected list contains, so a
// hanging note fails the comparison.
std::vector<Sounding> Played(CTrack* track) {
    std::vector<Sounding> notes;
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* on = dynamic_cast<CEventNoteOn*>(e))
            notes.push_back({on->GetTick(), on->GetPitch(), on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1});
    // Orders by tick and then by pitch, so that expected lists needn't know in which order the
    // events of a chord are stored.
    std::sort(notes.begin(), notes.end(), [](const Sounding& a, const Sounding& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.pitch < b.pitch;
    });
    return notes;
}

// The written notes of a staff measure as voice:pitch@start-end (ticks in the measure).
std::vector<std::string> Written(CTrack* track, int measure) {
    std::vector<std::string> out;
    // Looks the measure up without creating it. If there is none, the loop below doesn't run and
    // the result is an empty list.
    CTrackMeasure* m = track->GetMeasure(measure, nullptr, CreateMissing::No);
    for (CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            const CLocation end = n->GetEndLocation();
            // A note that ends in another measure is cut at this one's length. A whole note in 4/4
            // therefore reads 0-1920 even if its end is stored as the start of the next measure.
            const LONG endTicks = end.m_measure == measure ? end.m_slice.ToTicks() : m->GetLength().ToTicks();
            out.push_back(std::to_string(n->GetVoice()) + ":" + std::to_string(n->GetPitch()) + "@" +
                          std::to_string(s->GetValue().ToTicks()) + "-" + std::to_string(endTicks));
        }
    // Sorts as text, not by time: voice first, then pitch, then start. That is why 1:69@960-1920
    // stands before 1:76@0-960 in the lists the tests expect.
    std::sort(out.begin(), out.end());
    return out;
}

// Holds the song of the latest load. A test may load several times, and each load is judged by its
// own result and by what the song then holds.
class ForeignImport : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests look for dynamics, slurs and texts
    // as engrave classes, so the layer is registered before any file is read.
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
    std::unique_ptr<CSong> song;

    // Passes the length along with the pointer, since UTF-16 bytes contain zeros at which a C
    // string would end. The result carries success, a warning flag and the message shown to the
    // user.
    CEngineResult Load(const std::string& xml) { return LoadMusicXmlIntoSong(xml.data(), xml.size(), song); }
};

// A drum part as notation programs write it: a percussion clef on line 2,
// notes placed by display step and octave, each naming its instrument, whose
// MIDI key (1-based) is the sound.
TEST_F(ForeignImport, DrumPartKeepsItsPercussionClefAndItsSounds) {
    // Three instruments, each linked by its id to a MIDI key. The keys in the file count from 1,
    // so 36, 39 and 43 should sound as pitches 35, 38 and 42.
    const std::string list =
        "<score-part id=\"P1\"><part-name>Drums</part-name>"
        "<score-instrument id=\"P1-I36\"><instrument-name>Bass Drum</instrument-name></score-instrument>"
        "<score-instrument id=\"P1-I39\"><instrument-name>Snare</instrument-name></score-instrument>"
        "<score-instrument id=\"P1-I43\"><instrument-name>Closed Hi-Hat</instrument-name></score-instrument>"
        "<midi-instrument id=\"P1-I36\"><midi-channel>10</midi-channel><midi-unpitched>36</midi-unpitched>"
        "</midi-instrument><midi-instrument id=\"P1-I39\"><midi-channel>10</midi-channel>"
        "<midi-unpitched>39</midi-unpitched></midi-instrument><midi-instrument id=\"P1-I43\">"
        "<midi-channel>10</midi-channel><midi-unpitched>43</midi-unpitched></midi-instrument></score-part>";
    // An eighth note at two divisions per quarter, thus 240 ticks. Unlike in the pitched helper,
    // the extra XML comes first in the note, where the chord mark belongs.
    const auto drum = [](const char* step, int octave, const char* instrument, const std::string& extra = "") {
        return "<note>" + extra + "<unpitched><display-step>" + step + "</display-step><display-octave>" +
               std::to_string(octave) + "</display-octave></unpitched><duration>1</duration><instrument id=\"" +
               instrument + "\"/><voice>1</voice><type>eighth</type><stem>up</stem><notehead>x</notehead></note>";
    };
    std::string measure =
        "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type>"
        "</time><clef><sign>percussion</sign><line>2</line></clef></attributes>";
    // Five notes fill only four eighths, because the second G5 after the snare is a chord note and
    // shares its start. The backup is therefore 4 and not 5, and the bass drum in voice 2 starts
    // at the barline.
    measure += drum("G", 5, "P1-I43") + drum("G", 5, "P1-I43") + drum("C", 5, "P1-I39") +
               drum("G", 5, "P1-I43", "<chord/>") + drum("G", 5, "P1-I43") + Backup(4) +
               "<note><unpitched><display-step>F</display-step><display-octave>4</display-octave></unpitched>"
               "<duration>2</duration><instrument id=\"P1-I36\"/><voice>2</voice><type>quarter</type>"
               "<stem>down</stem></note>" +
               Rest(2, "<voice>2</voice>") + "</measure>";
    // A clef without its line, and an unpitched note naming no instrument:
    // it sounds where it is shown.
    measure +=
        "<measure number=\"2\"><attributes><clef><sign>percussion</sign></clef></attributes>"
        "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched>"
        "<duration>4</duration></note></measure>";
    ASSERT_TRUE(Load(Partwise("<part id=\"P1\">" + measure + "</part>", list)).ok);
    CTrack* drums = Tracks(*song)[0];
    // The file counts MIDI channels from 1 and the song from 0, so channel 10 becomes 9.
    EXPECT_EQ(drums->GetMidiChannel(), 9);
    EXPECT_TRUE(drums->IsDrumTrack());
    for (int m = 0; m < 2; ++m) EXPECT_EQ(drums->GetMeasure(m, nullptr, CreateMissing::No)->GetClef(), kClefPercussion);
    // The display positions don't decide the pitch where an instrument is named: G5 sounds as 42
    // and F4 as 35. The last note names none and sounds as its shown C5, which is 72. Its 4
    // divisions last 960 ticks, the whole second 2/4 measure.
    EXPECT_EQ(Played(drums), (std::vector<Sounding>{{0, 35, 480},
                                                    {0, 42, 240},
                                                    {240, 42, 480},
                                                    {480, 38, 720},
                                                    {480, 42, 720},
                                                    {720, 42, 960},
                                                    {960, 72, 1920}}));
}

// Four voices on one staff, as a notation program writes a piano part: the
// third and fourth join the song's two voices where they fit, so that no
// held note is cut by another voice's notes.
TEST_F(ForeignImport, FurtherVoicesJoinAVoiceWithRoomForThem) {
    // Voice and stem as the extra XML of a note. The stems point both ways among the further
    // voices, so voice 3 with its stem up still has to end up beside the lower voice.
    const auto v = [](int voice, const char* stem) {
        return "<voice>" + std::to_string(voice) + "</voice><stem>" + stem + "</stem>";
    };
    // With one division per quarter, voice 1 has two halves and voice 2 a whole note. Each backup
    // of 4 returns to the barline for the next voice.
    const std::string measure =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time></attributes>" +
        Pitched("E", 5, 2, v(1, "up")) + Pitched("F", 5, 2, v(1, "up")) + Backup(4) + Pitched("C", 4, 4, v(2, "down")) +
        Backup(4) +
        // Held over the whole measure: it fits only beside the held C4, as a chord.
        Pitched("G", 4, 4, v(3, "up")) + Backup(4) +
        // Rests, then a note where the upper voice is busy but the lower one
        // holds the same span: it joins the upper voice's half note chord.
        Rest(2, v(4, "down")) + Pitched("A", 4, 2, v(4, "down")) + "</measure>";
    const CEngineResult result = Load(Piano(measure));
    ASSERT_TRUE(result.ok);
    // Nothing is lost or moved to another staff here, so the user must not be warned.
    EXPECT_FALSE(result.HasWarning()) << result.message;
    CTrack* piano = Tracks(*song)[0];
    // G4 (67) spans 0-1920 like the C4 of voice 2 and becomes its chord note. A4 (69) spans
    // 960-1920 like the F5 of voice 1 and joins that one, though it came from voice 4 with its
    // stem down.
    EXPECT_EQ(Written(piano, 0),
              (std::vector<std::string>{"1:69@960-1920", "1:76@0-960", "1:77@960-1920", "2:60@0-1920", "2:67@0-1920"}));
    // The sound is checked apart from the notation: the held C4 and G4 must last to 1920, although
    // other notes start at 960.
    EXPECT_EQ(Played(piano),
              (std::vector<Sounding>{{0, 60, 1920}, {0, 67, 1920}, {0, 76, 960}, {960, 69, 1920}, {960, 77, 1920}}));
}

// Where both voices play over a note of a further voice, it goes to a staff
// of its own below, written whole; the user is told.
TEST_F(ForeignImport, AFurtherVoiceWithNoRoomGetsAStaffOfItsOwn) {
    // Voice 1 is split at 480 ticks and voice 2 at 960, so neither has a single note or a gap that
    // spans the whole measure. The whole-note chord of voice 3 can't share a stem with either of
    // them.
    const std::string measure =
        "<measure number=\"1\"><attributes><divisions>1</divisions><clef><sign>F</sign><line>4</line></clef>"
        "</attributes>" +
        Pitched("E", 3, 1, "<voice>1</voice>") + Pitched("F", 3, 3, "<voice>1</voice>") + Backup(4) +
        Pitched("C", 2, 2, "<voice>2</voice>") + Pitched("D", 2, 2, "<voice>2</voice>") + Backup(4) +
        Pitched("G", 2, 4, "<voice>3</voice>") + Pitched("B", 2, 4, "<chord/><voice>3</voice>") + "</measure>";
    const CEngineResult result = Load(Piano(measure));
    ASSERT_TRUE(result.ok);
    EXPECT_NE(result.message.find("are written on a staff of their own below it"), std::string::npos) << result.message;
    const std::vector<CTrack*> tracks = Tracks(*song);
    // Asserted, not just expected, because the lines below index the second track.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1]->GetName(), "Piano (more voices)");
    // The added staff takes over the bass clef, which the file gives only once, for the part.
    EXPECT_EQ(tracks[1]->GetMeasure(0, nullptr, CreateMissing::No)->GetClef(), kClefBass);
    EXPECT_EQ(Played(tracks[0]), (std::vector<Sounding>{{0, 36, 960}, {0, 52, 480}, {480, 53, 1920}, {960, 38, 1920}}));
    // A voice alone on its staff is written as voice 0. The numbers 1 and 2 appear where two
    // voices share a staff, as in the test before.
    EXPECT_EQ(Written(tracks[1], 0), (std::vector<std::string>{"0:43@0-1920", "0:47@0-1920"}));
    EXPECT_EQ(Played(tracks[1]), (std::vector<Sounding>{{0, 43, 1920}, {0, 47, 1920}}));
}

// A tie joins the note it starts from wherever the reading put that note:
// on the staff of its own a further voice went to (the stop a chord's note),
// in the voice that started it where another voice ends on the same pitch
// untied, and on the other staff of the part.
TEST_F(ForeignImport, ATieJoinsTheNoteItStartsFromWhereverItWent) {
    // MusicXML states a tie twice, as tie for the sound and as tied for the notation. The fixtures
    // give both, as notation programs do.
    const std::string start = "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>";
    const std::string stop = "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>";
    const auto v = [](int voice, const std::string& more = "") {
        return "<voice>" + std::to_string(voice) + "</voice>" + more;
    };
    // Left open on purpose: the cases close the attributes themselves, and the last one first adds
    // its staves and clefs.
    const std::string meter =
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    struct Case {
        const char* name;
        std::string xml;
        // One list for each track, in the order of the tracks. Comparing the whole also checks how
        // many staves the reading made.
        std::vector<std::vector<Sounding>> played;  // per track
    };
    // In the first case G4 goes to the added staff, and its tied chord note follows it there as
    // 0-3840, while B4 stays on the first staff. In the second, two D4s end at 1920, from 480 in
    // voice 2 and from 960 in voice 1; only the one from 960 was tied, so it alone goes on to
    // 3840. In the third, C4 is continued from staff 2 but stays one note on staff 1, and E3
    // remains on staff 2.
    const Case cases[] = {
        {"chord note tied from a further voice's staff",
         Piano("<measure number=\"1\">" + meter + "</attributes>" + Pitched("E", 5, 1, v(1)) +
               Pitched("F", 5, 3, v(1)) + Backup(4) + Pitched("C", 4, 2, v(2)) + Pitched("D", 4, 2, v(2)) + Backup(4) +
               Pitched("G", 4, 4, v(3, start)) + "</measure><measure number=\"2\">" + Pitched("E", 5, 4, v(1)) +
               Backup(4) + Pitched("C", 4, 4, v(2)) + Backup(4) + Pitched("B", 4, 4, v(3)) +
               Pitched("G", 4, 4, "<chord/>" + v(3, stop)) + "</measure>"),
         {{{0, 60, 960},
           {0, 76, 480},
           {480, 77, 1920},
           {960, 62, 1920},
           {1920, 60, 3840},
           {1920, 71, 3840},
           {1920, 76, 3840}},
          {{0, 67, 3840}}}},
        {"the voice that started the tie, not the one ending untied",
         Piano("<measure number=\"1\">" + meter + "</attributes>" + Rest(2, v(1)) + Pitched("D", 4, 2, v(1, start)) +
               Backup(4) + Pitched("C", 4, 1, v(2)) + Pitched("D", 4, 3, v(2)) + "</measure><measure number=\"2\">" +
               Pitched("D", 4, 4, v(1, stop)) + "</measure>"),
         {{{0, 60, 480}, {480, 62, 1920}, {960, 62, 3840}}}},
        {"the other staff of the part; the chord's other note stays",
         Piano("<measure number=\"1\">" + meter +
               "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
               "<sign>F</sign><line>4</line></clef></attributes>" +
               Pitched("C", 4, 4, v(1, start + "<staff>1</staff>")) + Backup(4) +
               Pitched("C", 3, 4, v(5, "<staff>2</staff>")) + "</measure><measure number=\"2\">" +
               Pitched("C", 4, 4, v(5, stop + "<staff>2</staff>")) +
               Pitched("E", 3, 4, "<chord/>" + v(5, "<staff>2</staff>")) + "</measure>"),
         {{{0, 60, 3840}}, {{0, 48, 1920}, {1920, 52, 3840}}}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since they all fail at the same line.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.xml).ok);
        std::vector<std::vector<Sounding>> played;
        for (CTrack* track : Tracks(*song)) played.push_back(Played(track));
        EXPECT_EQ(played, c.played);
    }
}

// Every note of a tuplet is kept at the time the file gives it. The song
// writes triplets and quintuplets, and sextuplets as triplets; others are
// written as plain notes, and the user is told.
TEST_F(ForeignImport, TupletsOfEveryRatioKeepTheirNotes) {
    // The ratio and the number of notes go into the file; the zone and the warning are what the
    // reading should make of them.
    struct Case {
        const char* name;
        int actual, normal, count;
        // Divisions per quarter, each note's duration, the meter's beats in quarters.
        int divisions, duration, beats;
        // The tuplet number expected of the measure's first zone: 3 or 5, and 0 where the notes
        // are written plain. A sextuplet expects 3.
        int zone;
        bool warned;
    };
    // The durations follow from the ratio. In 3:2 three notes of 1 fill a quarter of 3 divisions,
    // 160 ticks each. In 4:3 a note of 3 in 4 divisions lasts 360 ticks, and four of them fill the
    // 3/4 measure. The two notes of 2:3 last 360 each and end at 720, so that measure isn't
    // filled.
    const Case cases[] = {
        {"3:2", 3, 2, 3, 3, 1, 1, 3, false}, {"5:4", 5, 4, 5, 5, 1, 1, 5, false}, {"6:4", 6, 4, 6, 6, 1, 1, 3, false},
        {"4:3", 4, 3, 4, 4, 3, 3, 0, true},  {"2:3", 2, 3, 2, 4, 3, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mod = "<time-modification><actual-notes>" + std::to_string(c.actual) +
                                "</actual-notes><normal-notes>" + std::to_string(c.normal) +
                                "</normal-notes></time-modification>";
        std::string notes;
        static const char* const kSteps[] = {"C", "D", "E", "F", "G", "A"};
        for (int i = 0; i < c.count; ++i) {
            // Only the outer notes carry the bracket's marks, while the time modification is on
            // every note. With two notes the first starts the tuplet and the second ends it.
            const char* mark = i == 0             ? "<notations><tuplet type=\"start\"/></notations>"
                               : i == c.count - 1 ? "<notations><tuplet type=\"stop\"/></notations>"
                                                  : "";
            notes += Pitched(kSteps[i], 5, c.duration, mod + mark);
        }
        const std::string measure = "<measure number=\"1\"><attributes><divisions>" + std::to_string(c.divisions) +
                                    "</divisions><time><beats>" + std::to_string(c.beats) +
                                    "</beats><beat-type>4</beat-type></time></attributes>" + notes + "</measure>";
        const CEngineResult result = Load(Piano(measure));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.HasWarning(), c.warned) << result.message;
        std::vector<Sounding> expected;
        // Runs parallel to the steps above: C to A in octave 5. A new step needs its pitch at the
        // same index.
        static const int kPitches[] = {72, 74, 76, 77, 79, 81};
        // The division must come out even, or the expected times would drift from the file's. It
        // does for these cases: 160, 96, 80, 360 and 360 ticks.
        const int each = c.duration * 480 / c.divisions;
        for (int i = 0; i < c.count; ++i) expected.push_back({i * each, kPitches[i], (i + 1) * each});
        EXPECT_EQ(Played(Tracks(*song)[0]), expected);
        CTrackMeasure* m = Tracks(*song)[0]->GetMeasure(0, nullptr, CreateMissing::No);
        // Asserted so that the zone isn't read through a null pointer.
        ASSERT_TRUE(m && m->GetFirstZone());
        EXPECT_EQ(m->GetFirstZone()->GetTupletNumber(), c.zone);
    }
}

// Repeats and endings, dynamics, words, segno and coda, rehearsal marks,
// slurs, tempi and the titles: each read into the song.
TEST_F(ForeignImport, RepeatsDynamicsSlursTempiAndTitlesAreKept) {
    // Gives both a work title and a movement title. The song's title is expected to be the work's.
    const std::string head =
        "<work><work-title>Little Suite</work-title></work><movement-title>Allegro</movement-title>"
        "<identification><creator type=\"composer\">A. Writer</creator><creator type=\"lyricist\">B. Poet"
        "</creator><rights>Public domain</rights></identification>";
    // The tempo stands here twice, as a metronome mark and as a sound. It should still give a
    // single tempo event at tick 0.
    const std::string first =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time></attributes><direction placement=\"above\"><direction-type><metronome><beat-unit>quarter"
        "</beat-unit><per-minute>90</per-minute></metronome></direction-type><sound tempo=\"90\"/></direction>"
        "<direction placement=\"below\"><direction-type><dynamics><mf/></dynamics></direction-type></direction>" +
        Pitched("C", 5, 2, "<notations><slur type=\"start\" number=\"1\" placement=\"above\"/></notations>") +
        Pitched("D", 5, 2) + "</measure>";
    const std::string second =
        "<measure number=\"2\"><barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
        "direction=\"forward\"/></barline><direction><direction-type><rehearsal>A</rehearsal></direction-type>"
        "</direction><direction><direction-type><segno/></direction-type></direction>" +
        Pitched("E", 5, 4, "<notations><slur type=\"stop\" number=\"1\"/></notations>") + "</measure>";
    // The dynamic is written before the note but offset by 2 divisions, so it belongs at 960
    // ticks, in the middle of the measure. The first ending opens and closes within this one
    // measure.
    const std::string third =
        "<measure number=\"3\"><barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>"
        "<direction placement=\"below\"><direction-type><dynamics><pp/></dynamics></direction-type><offset>2"
        "</offset></direction>" +
        Pitched("F", 5, 4) +
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/>"
        "<repeat direction=\"backward\"/></barline></measure>";
    // The second ending finishes with discontinue, not stop, which leaves its bracket open on the
    // right. The ff in measure 5 is a notation of the note and not a direction, a second way for
    // files to state dynamics.
    const std::string fourth =
        "<measure number=\"4\"><barline location=\"left\"><ending number=\"2\" type=\"start\"/></barline>"
        "<direction><direction-type><words>Fine</words></direction-type><sound tempo=\"60\"/></direction>" +
        Pitched("G", 5, 4) +
        "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline></measure>"
        "<measure number=\"5\"><direction><direction-type><coda/></direction-type></direction>" +
        Pitched("A", 5, 4, "<notations><dynamics placement=\"above\"><ff/></dynamics></notations>") + "</measure>";
    ASSERT_TRUE(Load(Piano(first + second + third + fourth, head)).ok);

    EXPECT_EQ(song->GetTitleText(), "Little Suite");
    EXPECT_EQ(song->GetMusicAuthor(), "A. Writer");
    EXPECT_EQ(song->GetLyricist(), "B. Poet");
    EXPECT_EQ(song->GetCopyright(), "Public domain");
    CEngravePageTextList* pageTexts = CEngravePageTextList::GetOrAdd(nullptr, *song, false);
    EXPECT_TRUE(pageTexts && !pageTexts->IsEmpty()) << "the title heads the first page";

    CConductor* conductor = song->GetConductor();
    // Measures count from 0 here, so measure 2 of the file is index 1. The count is asserted
    // because the following lines index up to 3.
    ASSERT_EQ(conductor->GetMeasureCount(), 5);
    EXPECT_TRUE(conductor->GetMeasureAt(1)->IsRepeatStart());
    EXPECT_TRUE(conductor->GetMeasureAt(2)->IsRepeatEnd());
    EXPECT_EQ(conductor->GetMeasureAt(2)->GetEndingMask(), 1);
    EXPECT_EQ(conductor->GetMeasureAt(2)->GetEndingLength(), 1);
    // The ending closed by stop is not open, and the one closed by discontinue is, as the check on
    // index 3 shows.
    EXPECT_FALSE(conductor->GetMeasureAt(2)->IsOpenEnding());
    EXPECT_EQ(conductor->GetMeasureAt(3)->GetEndingMask(), 2);
    EXPECT_TRUE(conductor->GetMeasureAt(3)->IsOpenEnding());

    std::vector<std::pair<LONG, LONG>> tempi;
    for (CMidiEvent* e = conductor->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (auto* tempo = dynamic_cast<CEventTempo*>(e)) tempi.emplace_back(tempo->GetTick(), tempo->GetTempo());
    // Tempi are in microseconds per quarter: 60,000,000 / 90 rounds to 666667, and 60 per minute
    // gives 1000000. The second comes with the words at the start of the fourth measure, three
    // measures of 1920 ticks in. Comparing the full list also rules out doubled events.
    EXPECT_EQ(tempi, (std::vector<std::pair<LONG, LONG>>{{0, 666667}, {3 * 1920, 1000000}}));

    CTrack* piano = Tracks(*song)[0];
    CEngraveDynamicMark* mf = FindOrAddEngraveDynamicMarkAt(piano, 0, CSlice::FromTicks(0), nullptr, 0);
    // Found in the third measure at 960 and not at its start, which shows that the offset was
    // applied.
    CEngraveDynamicMark* pp = FindOrAddEngraveDynamicMarkAt(piano, 2, CSlice::FromTicks(960), nullptr, 0);
    CEngraveDynamicMark* ff = FindOrAddEngraveDynamicMarkAt(piano, 4, CSlice::FromTicks(0), nullptr, 0);
    ASSERT_TRUE(mf && pp && ff);
    EXPECT_EQ(mf->GetCode(), kDynamicMf);
    EXPECT_EQ(mf->GetPlacement(), kDynamicBelowStaff);
    EXPECT_EQ(pp->GetCode(), 3);
    EXPECT_EQ(ff->GetCode(), 8);
    EXPECT_EQ(ff->GetPlacement(), 1) << "over its note";
    // The rehearsal mark is looked up on the conductor, as it holds for the whole song, while
    // dynamics and words are on the piano track.
    CEngraveRehearsalMark* rehearsal = FindOrAddEngraveRehearsalMarkAt(conductor, 1, CSlice::FromTicks(0), nullptr, 0);
    ASSERT_TRUE(rehearsal);
    EXPECT_EQ(rehearsal->GetText(), "A");

    // Lists a measure's free texts and passes over entries of other classes. The measure must
    // exist, as the pointer isn't checked.
    const auto texts = [&](int measure) {
        std::vector<std::string> out;
        for (CTrackMeasureFreeText* t = piano->GetMeasure(measure, nullptr, CreateMissing::No)->GetFirstFreeText(); t;
             t = t->GetNextInMeasure())
            if (auto* text = dynamic_cast<CEngraveFreeText*>(t)) out.push_back(text->GetText());
        return out;
    };
    // The segno is kept as a text of four characters, a backslash and the digits 037. The C++
    // literal doubles the backslash.
    EXPECT_EQ(texts(1), (std::vector<std::string>{"\\037"}));
    EXPECT_EQ(texts(3), (std::vector<std::string>{"Fine"}));
    EXPECT_EQ(texts(4), (std::vector<std::string>{"Coda"}));

    // The cast yields null both when the measure has no spanning object and when the first one
    // isn't a slur, so the assertion below covers both.
    auto* slur = dynamic_cast<CEngraveSlur*>(
        piano->GetMeasure(0, nullptr, CreateMissing::No)->GetFirstSpanningObject());
    ASSERT_TRUE(slur);
    EXPECT_EQ(slur->GetStartLocationValue(), CLocation(0, CSlice::FromTicks(0)));
    // The slur ends at the start of its last note, E5 on the second barline, and not where that
    // note stops sounding. Its upward curve comes from the placement given at the slur's start.
    EXPECT_EQ(slur->GetEndLocationValue(), CLocation(1, CSlice::FromTicks(0)));
    EXPECT_TRUE(slur->IsCurvedUp());
}

// A file in UTF-16, with its byte-order mark, either byte order, reads as
// the same file in UTF-8 does; one cut in half a character is refused.
TEST_F(ForeignImport, Utf16FilesAreRead) {
    // The title holds a character of two UTF-8 bytes and one of four. The first becomes a single
    // UTF-16 unit and the second a surrogate pair, so both paths of the conversion are used.
    std::string utf8 = Piano(
        "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" + Pitched("C", 4, 4) + "</measure>",
        "<work><work-title>Caf\xC3\xA9 \xF0\x9D\x84\x9E</work-title></work>");
    // The declaration says what the bytes are.
    utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
    std::u16string wide;
    // The loop head has no step because characters differ in length: the body moves on by the lead
    // byte and its continuation bytes.
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        int more = 0;
        // The lead byte tells how many bytes follow and holds the top bits of the code. The tests
        // run from the highest range down, since each lower bound also admits the longer forms.
        if (c >= 0xF0)
            code = c & 0x07, more = 3;
        else if (c >= 0xE0)
            code = c & 0x0F, more = 2;
        else if (c >= 0xC0)
            code = c & 0x1F, more = 1;
        // Each further byte adds six bits. C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
        for (int k = 1; k <= more; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(more) + 1;
        // Codes beyond 16 bits are split into two units of ten bits each. 0x1D11E less 0x10000 is
        // 0xD11E, which gives D834 and DD1E.
        if (code >= 0x10000) {
            wide += char16_t(0xD800 + ((code - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += char16_t(code);
        }
    }
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : wide) {
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            // Builds the string from a list of characters, so the zero high byte of an ASCII
            // character is kept.
            bytes += big ? std::string{high, low} : std::string{low, high};
        }
        ASSERT_TRUE(Load(bytes).ok);
        EXPECT_EQ(song->GetTitleText(), "Caf\xC3\xA9 \xF0\x9D\x84\x9E");
        EXPECT_EQ(Played(Tracks(*song)[0]), (std::vector<Sounding>{{0, 60, 1920}}));
        // Without its last byte the file has an odd number of bytes after the mark, so the final
        // unit is incomplete.
        const CEngineResult cut = Load(bytes.substr(0, bytes.size() - 1));
        EXPECT_FALSE(cut.ok);
        // The song of the successful load just before must be gone too: a failed load leaves none
        // behind.
        EXPECT_FALSE(song);
        EXPECT_NE(cut.message.find("UTF-16"), std::string::npos) << cut.message;
    }
}

}  // namespace foreign
}  // namespace musicxmltest
