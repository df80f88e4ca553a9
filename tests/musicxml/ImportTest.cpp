// MusicXML import: parts and staves, measures and meters, clefs and keys,
// pitches, durations, ties and lyrics; hostile files end in a clear error
// and no song.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/musicxml/MusicXmlMeasures.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace musicxmltest {
namespace {

using namespace KE;

// A partwise score with the part list and parts given.
std::string Score(const std::string& partList, const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"1.1\"><part-list>" + partList +
           "</part-list>" + parts + "</score-partwise>";
}

// One part P1 named Piano with the measures given.
std::string OnePart(const std::string& measures) {
    // The list names the same id as the part, without which the music would be refused.
    return Score("<score-part id=\"P1\"><part-name>Piano</part-name></score-part>",
                 "<part id=\"P1\">" + measures + "</part>");
}

// The duration is written as given, negative or far too large values included, which the refusal
// and skipping tests rely on.
std::string NoteXml(const char* step, int octave, int duration, const std::string& extra = "") {
    return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra + "</note>";
}

// One note as it is played, in ticks; end is -1 for a note without a note-off.
struct PlayedNote {
    int tick, pitch, end;
    bool operator==(const PlayedNote& o) const { return tick == o.tick && pitch == o.pitch && end == o.end; }
};

std::vector<CTrack*> TracksOf(CSong& song) {
    std::vector<CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    return tracks;
}

std::vector<PlayedNote> NotesOf(CTrack* track) {
    std::vector<PlayedNote> notes;
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
        if (auto* on = dynamic_cast<CEventNoteOn*>(e))
            notes.push_back({on->GetTick(), on->GetPitch(), on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1});
    // Notes that start together are put highest pitch first, so the expected lists give a chord
    // from the top down.
    std::sort(notes.begin(), notes.end(), [](const PlayedNote& a, const PlayedNote& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.pitch > b.pitch;
    });
    return notes;
}

// gtest makes a new fixture object for each test, so song starts out null. Load fills it, and a
// refused load is expected to leave it null.
class Import : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
    std::unique_ptr<CSong> song;

    CEngineResult Load(const std::string& xml) { return LoadMusicXmlIntoSong(xml.data(), xml.size(), song); }
};

TEST_F(Import, PartsAndStavesAreNamedAsTheFileSays) {
    // Four listed parts, of which A and D have no music and still get a staff. Parts without a
    // name element are counted on their own: A and D become "Inst #1" and "Inst #2" although D is
    // fourth in the list. The second staff of a named part gets the name with "#2"; C has an empty
    // name, so its staves are "" and "Staff #2".
    const std::string xml = Score(
        "<score-part id=\"A\"/><score-part id=\"B\"><part-name>Piano</part-name></score-part>"
        "<score-part id=\"C\"><part-name></part-name></score-part><score-part id=\"D\"/>",
        "<part id=\"B\"><measure number=\"1\"><attributes><staves>2</staves></attributes></measure></part>"
        "<part id=\"C\"><measure number=\"1\"><attributes><staves>2</staves></attributes></measure></part>");
    ASSERT_TRUE(Load(xml).ok);
    std::vector<std::string> names;
    for (CTrack* t : TracksOf(*song)) names.push_back(t->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Inst #1", "Piano", "Piano #2", "", "Staff #2", "Inst #2"}));
}

TEST_F(Import, PitchesDurationsAndDivisions) {
    // At 240 divisions to the quarter a duration of 240 is 480 ticks. F4 is 65 and the alter of 1
    // makes it 66. The rest fills 960 to 1440, so B3 starts at 1440 and its 480 divisions end at
    // 1920.
    const std::string xml = OnePart("<measure number=\"1\"><attributes><divisions>240</divisions></attributes>" +
                                    NoteXml("C", 4, 240) +
                                    "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch>"
                                    "<duration>240</duration></note>" +
                                    NoteXml("E", 4, 240, "<chord/>") + "<note><rest/><duration>240</duration></note>" +
                                    NoteXml("B", 3, 480, "<stem>down</stem>") + "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    // A chord's note starts with the note before it; the rest moves on.
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]),
              (std::vector<PlayedNote>{{0, 60, 480}, {480, 66, 960}, {480, 64, 960}, {1440, 59, 1920}}));
}

// A chord's notes all start with its first note and keep its voice, each
// with its own duration, whatever their own stems say.
TEST_F(Import, ChordNotesStartTogetherInOneVoice) {
    const std::string staff2 = "<staff>2</staff>";
    // In the first staff the time moves on by the first note of the chord: E4 lasts one quarter,
    // so G4 starts at 480 although D4 sounds until 960. The backup of 4 undoes 1 + 3 and returns
    // to the start for the second staff, where a backup of 2 puts E3 and G3 over C3.
    const std::string xml = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><staves>2</staves></attributes>" +
        NoteXml("E", 4, 1) + NoteXml("D", 4, 2, "<chord/><stem>up</stem>") + NoteXml("C", 4, 1, "<chord/>") +
        NoteXml("G", 4, 3) + "<backup><duration>4</duration></backup>" + NoteXml("C", 3, 2, staff2) +
        "<backup><duration>2</duration></backup>" + NoteXml("E", 3, 2, "<stem>down</stem>" + staff2) +
        NoteXml("G", 3, 1, "<chord/><stem>up</stem>" + staff2) + "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    const std::vector<CTrack*> tracks = TracksOf(*song);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(NotesOf(tracks[0]), (std::vector<PlayedNote>{{0, 64, 480}, {0, 62, 960}, {0, 60, 480}, {480, 67, 1920}}));
    EXPECT_EQ(NotesOf(tracks[1]), (std::vector<PlayedNote>{{0, 55, 480}, {0, 52, 960}, {0, 48, 960}}));
    // Reads the voices from the notes in the slices of the first measure, and sorts by pitch so
    // that the order of the slices does not matter.
    auto voices = [](CTrack* track) {
        std::vector<std::pair<int, int>> out;  // pitch, voice
        for (CTrackMeasureSlice* slice = track->GetMeasure(0, nullptr, CreateMissing::No)->GetFirstSlice(); slice;
             slice = slice->GetNext())
            for (CTrackMeasureNote* n : slice->GetNotes()) out.push_back({n->GetPitch(), n->GetVoice()});
        std::sort(out.begin(), out.end());
        return out;
    };
    // Voice 0 marks the notes of a staff whose voices are not split; the stem up on D4 does not
    // change that.
    EXPECT_EQ(voices(tracks[0]), (std::vector<std::pair<int, int>>{{60, 0}, {62, 0}, {64, 0}, {67, 0}}));
    // The second staff sounds two voices at once: the one read first is the upper.
    EXPECT_EQ(voices(tracks[1]), (std::vector<std::pair<int, int>>{{48, 1}, {52, 2}, {55, 2}}));
}

// Drum notes are read where they are shown; one without a place sits on the
// middle line.
TEST_F(Import, UnpitchedNotesAreReadAtTheirDisplayedPlace) {
    // The four notes are F4 with G5 as a chord on it, one without a place and one whose octave is
    // no number.
    const std::string xml = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><clef><sign>percussion</sign></clef>"
        "</attributes><note><unpitched><display-step>F</display-step><display-octave>4</display-octave>"
        "</unpitched><duration>1</duration></note>"
        "<note><chord/><unpitched><display-step>G</display-step><display-octave>5</display-octave></unpitched>"
        "<duration>1</duration></note>"
        "<note><unpitched/><duration>1</duration></note>"
        "<note><unpitched><display-step>C</display-step><display-octave>x</display-octave></unpitched>"
        "<duration>1</duration></note></measure>");
    ASSERT_TRUE(Load(xml).ok);
    // F4 and G5 are kept as 65 and 79. The note without a place becomes B4, 71, the middle line of
    // a treble staff. The note with the octave x is left out, so nothing starts at 960.
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]), (std::vector<PlayedNote>{{0, 79, 480}, {0, 65, 480}, {480, 71, 960}}));
}

TEST_F(Import, MeasuresMetersClefsAndKeys) {
    const std::string xml = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>-2</fifths></key>"
        "<time><beats>3</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef></attributes>" +
        NoteXml("C", 4, 3) +
        "</measure>"
        "<measure number=\"2\"><attributes><time><beats>3+2</beats><beat-type>8</beat-type></time>"
        "<key><fifths>3</fifths></key><clef><sign>F</sign><line>3</line></clef></attributes></measure>"
        "<measure number=\"5\"><attributes><clef><sign>F</sign><line>4</line></clef></attributes>" +
        NoteXml("C", 3, 2) + "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    CConductor* conductor = song->GetConductor();
    // The number 5 is a label: the third measure of the file is the third measure.
    ASSERT_EQ(conductor->GetMeasureCount(), 3);
    // The denominator follows the whole sum: 3+2/8 is five eighths, which FormatNumerator writes
    // as the sum and not as 5.
    const char* meters[] = {"3/4", "3+2/8", "3+2/8"};
    for (int m = 0; m < 3; ++m) {
        const CMeterDef& meter = conductor->GetMeasureAt(m)->GetMeter();
        EXPECT_EQ(meter.FormatNumerator() + "/" + std::to_string(meter.m_den), meters[m]) << m;
    }
    CTrack* track = TracksOf(*song)[0];
    // Asks for the measure without creating it, so the checks see what the import itself left
    // there.
    auto measure = [&](int m) { return track->GetMeasure(m, nullptr, CreateMissing::No); };
    EXPECT_EQ(measure(0)->GetClef(), kClefTreble8vb);
    EXPECT_EQ(measure(0)->GetWrittenKey(), CKeySigDef(2, kKeyFlats));
    // F on the third line is no clef of the table: the clef stays.
    EXPECT_EQ(measure(1)->GetClef(), kClefTreble8vb);
    EXPECT_EQ(measure(1)->GetWrittenKey(), CKeySigDef(3, kKeySharps));
    EXPECT_EQ(measure(2)->GetClef(), kClefBass);
    EXPECT_EQ(measure(2)->GetWrittenKey(), CKeySigDef(3, kKeySharps));
    // The third measure starts after 3/4 and one measure of 5/8.
    EXPECT_EQ(NotesOf(track), (std::vector<PlayedNote>{{0, 60, 1440}, {1440 + 1200, 48, 1440 + 1200 + 960}}));
}

TEST_F(Import, ClefTableBothWays) {
    // Each row must be found again as its own code, so two rows with different codes cannot share
    // sign, line and octave change.
    for (const CMusicXmlClef& row : kMusicXmlClefTable)
        EXPECT_EQ(FindClefFromXml(row.sign, row.line, row.octaveChange), row.code) << row.code;
    EXPECT_EQ(FindClefFromXml("G", 2, 1), kClefTreble8va);
    // 0 is the answer for a clef the table does not have.
    EXPECT_EQ(FindClefFromXml("F", 3, 0), 0);
}

// A tuplet the song cannot write keeps its notes, written plain, and says so.
TEST_F(Import, TripletsKeepTheirZoneAndOtherTupletsTheirNotes) {
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
        "</time-modification>";
    const std::string septuplet =
        "<time-modification><actual-notes>7</actual-notes><normal-notes>4</normal-notes>"
        "</time-modification>";
    // With 3 divisions to the quarter, duration 1 is 160 ticks, a triplet eighth. The F4 marked 7
    // in the time of 4 has the same duration and so also plays for 160 ticks: the length comes
    // from the duration and not from the ratio.
    const std::string xml = OnePart("<measure number=\"1\"><attributes><divisions>3</divisions></attributes>" +
                                    NoteXml("C", 4, 1, triplet) + NoteXml("D", 4, 1, triplet) +
                                    NoteXml("E", 4, 1, triplet) + NoteXml("F", 4, 1, septuplet) + "</measure>");
    const CEngineResult result = Load(xml);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]),
              (std::vector<PlayedNote>{{0, 60, 160}, {160, 62, 320}, {320, 64, 480}, {480, 65, 640}}));
    EXPECT_NE(result.message.find("(7 in the time of 4) is written as a plain note"), std::string::npos)
        << result.message;
}

// Zones of a staff measure as group:start-end:number, in list order.
std::string ZonesOf(CTrack* track, int measure) {
    // A missing measure gives an empty string. A triplet in the first quarter of an undivided
    // staff reads "0:0-480:3 ", with a space after each zone, which is why the expected strings
    // end in one.
    std::string out;
    CTrackMeasure* m = track->GetMeasure(measure, nullptr, CreateMissing::No);
    for (CTrackMeasureZone* z = m ? m->GetFirstZone() : nullptr; z; z = z->GetNext())
        out += std::to_string(z->GetVoiceGroup()) + ":" + std::to_string(z->GetStart().ToTicks()) + "-" +
               std::to_string(z->GetEndSlice().ToTicks()) + ":" + std::to_string(z->GetTupletNumber()) + " ";
    return out;
}

// Pitch and voice of every note of a staff measure, in slice order.
std::vector<std::pair<int, int>> VoicesOf(CTrack* track, int measure) {
    // Not sorted, so the expected lists also fix the order of notes within a slice.
    std::vector<std::pair<int, int>> out;
    CTrackMeasure* m = track->GetMeasure(measure, nullptr, CreateMissing::No);
    for (CTrackMeasureSlice* s = m ? m->GetFirstSlice() : nullptr; s; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            out.emplace_back(n->GetPitch(), n->GetVoice());
    return out;
}

TEST_F(Import, TupletsBecomeTupletZones) {
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    // Tuplet marks sit on the first and last note of a group; notes in the middle have the time
    // modification alone.
    const std::string start = "<notations><tuplet type=\"start\"/></notations>";
    const std::string stop = "<notations><tuplet type=\"stop\"/></notations>";
    const std::string up = "<stem>up</stem>", down = "<stem>down</stem>";
    // Durations equal ticks at 480 divisions. In measure 1, 3 * 160 fills 0 to 480, the quarter
    // reaches 960, and 3 * 320 ends at 1920. Groups without marks must be found from the notes
    // themselves: in measure 2, 320 + 160 makes 480, which closes one triplet at 960 and the next
    // at 1440, and the forward fills the rest. Measure 3 goes back by 1920 to lay C4 under the
    // upper voice.
    const std::string xml = OnePart(
        // Marked triplet eighths, a quarter, then triplet quarters without marks.
        "<measure number=\"1\"><attributes><divisions>480</divisions></attributes>" +
        NoteXml("C", 5, 160, triplet + start) + NoteXml("D", 5, 160, triplet) + NoteXml("E", 5, 160, triplet + stop) +
        NoteXml("F", 5, 480) + NoteXml("G", 4, 320, triplet) + NoteXml("A", 4, 320, triplet) +
        NoteXml("B", 4, 320, triplet) +
        // A rest begins a triplet; then two unmarked triplet groups of a quarter and an eighth.
        "</measure><measure number=\"2\"><note><rest/><duration>160</duration>" + triplet + start + "</note>" +
        NoteXml("D", 5, 160, triplet) + NoteXml("E", 5, 160, triplet + stop) + NoteXml("C", 5, 320, triplet) +
        NoteXml("D", 5, 160, triplet) + NoteXml("E", 5, 320, triplet) + NoteXml("F", 5, 160, triplet) +
        "<forward><duration>480</duration></forward>"
        // A triplet in the upper voice over a plain lower voice.
        "</measure><measure number=\"3\">" +
        NoteXml("C", 5, 160, triplet + start + up) + NoteXml("D", 5, 160, triplet + up) +
        NoteXml("E", 5, 160, triplet + stop + up) + NoteXml("F", 5, 1440, up) +
        "<backup><duration>1920</duration></backup>" + NoteXml("C", 4, 1920, down) + "</measure>");
    const CEngineResult read = Load(xml);
    ASSERT_TRUE(read.ok) << read.Text();
    CTrack* track = TracksOf(*song)[0];
    // The plain quarter between the two triplets gets a zone of its own with the tuplet number 0,
    // so the zones cover the measure without a gap.
    EXPECT_EQ(ZonesOf(track, 0), "0:0-480:3 0:480-960:0 0:960-1920:3 ");
    EXPECT_EQ(ZonesOf(track, 1), "0:0-480:3 0:480-960:3 0:960-1440:3 0:1440-1920:0 ");
    // Groups 1 and 2 are the upper and lower voice. The list goes by start, so the lower voice's
    // single zone stands between the two of the upper.
    EXPECT_EQ(ZonesOf(track, 2), "1:0-480:3 2:0-1920:0 1:480-1920:0 ");
    // Where the voices split, the first voice read is the upper one.
    EXPECT_EQ(VoicesOf(track, 2), (std::vector<std::pair<int, int>>{{72, 1}, {60, 2}, {74, 1}, {76, 1}, {77, 1}}));
}

TEST_F(Import, NoteHeadsKeepTheirShape) {
    // The same head has different shapes for different note types, as x on a quarter and on a half
    // shows. The filled attribute is given where it goes against the type: an unfilled triangle on
    // a quarter, a filled diamond on a whole note. The inverted triangle has no shape of its own
    // here and falls back to the default, as does a note with no head element.
    const struct {
        const char* head;
        const char* type;
        int shape;
    } cases[] = {
        {"<notehead>x</notehead>", "quarter", 220},
        {"<notehead>x</notehead>", "half", 219},
        {"<notehead filled=\"no\">triangle</notehead>", "quarter", 223},
        {"<notehead filled=\"yes\">diamond</notehead>", "whole", 228},
        {"<notehead>cross</notehead>", "eighth", 222},
        {"<notehead>square</notehead>", "half", 225},
        {"<notehead>normal</notehead>", "quarter", kNoteHeadDefaultShape},
        {"<notehead>inverted triangle</notehead>", "quarter", kNoteHeadDefaultShape},
        {"", "quarter", kNoteHeadDefaultShape},
    };
    for (const auto& c : cases) {
        // The duration stays at one quarter whatever the type says, so the shape is shown to
        // follow the type element and not the length.
        const std::string xml = OnePart("<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
                                        NoteXml("G", 4, 1, std::string("<type>") + c.type + "</type>" + c.head) +
                                        "</measure>");
        ASSERT_TRUE(Load(xml).ok) << c.head;
        CTrackMeasure* m = TracksOf(*song)[0]->GetMeasure(0, nullptr, CreateMissing::No);
        auto* note = dynamic_cast<CEngraveNote*>(m->GetFirstSlice()->GetFirstNote());
        ASSERT_NE(note, nullptr) << c.head;
        EXPECT_EQ(note->GetNoteHeadShape(), c.shape) << c.head << " " << c.type;
    }
}

TEST_F(Import, TiesJoinAndLyricsLand) {
    // The first G4 has no tie and ends at 960. The second starts there, is tied over the bar line
    // and joins the four quarters of measure 2, ending at 960 + 960 + 1920 = 3840.
    const std::string xml = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
        NoteXml("G", 4, 2, "<lyric number=\"1\"><syllabic>begin</syllabic><text>sing</text></lyric>") +
        NoteXml("G", 4, 2,
                "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>"
                "<lyric number=\"1\"><syllabic>end</syllabic><text>ing</text></lyric>"
                "<lyric number=\"2\"><syllabic>single</syllabic><text>la</text></lyric>") +
        "</measure><measure number=\"2\">" +
        NoteXml("G", 4, 4, "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>") + "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    CTrack* track = TracksOf(*song)[0];
    EXPECT_EQ(NotesOf(track), (std::vector<PlayedNote>{{0, 67, 960}, {960, 67, 3840}}));
    CEngraveLyric* first = FindOrAddEngraveLyricAt(track, 0, CSlice::FromTicks(0), nullptr, 0);
    CEngraveLyric* second = FindOrAddEngraveLyricAt(track, 0, CSlice::FromTicks(960), nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetLine(0), "sing-");
    EXPECT_EQ(second->GetLine(0), "ing");
    EXPECT_EQ(second->GetLine(1), "la");
}

TEST_F(Import, APickupNumberedZeroIsTheFirstMeasure) {
    // Measure 0 is short but not marked implicit, so it keeps its full length: D4 starts at 1920
    // and not at 480. The song has two measures, with none put in because of the numbers.
    const std::string xml = OnePart("<measure number=\"0\"><attributes><divisions>1</divisions></attributes>" +
                                    NoteXml("C", 4, 1) + "</measure><measure number=\"1\">" + NoteXml("D", 4, 1) +
                                    "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    EXPECT_EQ(song->GetConductor()->GetMeasureCount(), 2);
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]), (std::vector<PlayedNote>{{0, 60, 480}, {1920, 62, 2400}}));
}

// Grace notes as other programs write them: a slashed one before a note
// takes its time from the note before; one that steals from its note is
// played on the beat; a chord of two; one at the song's first beat, with no
// room before it, goes on the beat too.
TEST_F(Import, GraceNotesBecomeGraceNoteGroups) {
    const std::string grace = "<grace slash=\"yes\"/>";
    // Grace notes carry no duration and so do not move the time on: in measure 1 the plain notes
    // alone, 480 + 480 + 960, fill the 1920 ticks. The second grace of measure 2 has a chord mark
    // and joins the first, so both start together.
    const std::string xml = OnePart(
        std::string("<measure number=\"1\"><attributes><divisions>480</divisions></attributes>") +
        "<note><grace/><pitch><step>C</step><octave>5</octave></pitch></note>" + NoteXml("C", 4, 480) +
        NoteXml("E", 4, 480) + "<note>" + grace + "<pitch><step>A</step><octave>4</octave></pitch></note>" +
        NoteXml("G", 4, 960) + "</measure><measure number=\"2\">" +
        std::string("<note><grace steal-time-following=\"25\"/><pitch><step>D</step><octave>5</octave></pitch></note>"
                    "<note><grace/><chord/><pitch><step>F</step><octave>5</octave></pitch></note>") +
        NoteXml("C", 5, 960) + NoteXml("B", 4, 960) + "</measure>");
    const CEngineResult read = Load(xml);
    ASSERT_TRUE(read.ok) << read.Text();
    EXPECT_FALSE(read.HasWarning()) << read.Text();
    CTrack* track = TracksOf(*song)[0];
    // The grace before C4 has no room before the song's first beat: on the
    // beat, a 32nd taken from C4. A8 is a 32nd before G4, taken from E4; the
    // chord D5-F5 takes a quarter of C5's half note.
    EXPECT_EQ(NotesOf(track), (std::vector<PlayedNote>{{0, 72, 60},
                                                       {60, 60, 480},
                                                       {480, 64, 900},
                                                       {900, 69, 960},
                                                       {960, 67, 1920},
                                                       {1920, 77, 2160},
                                                       {1920, 74, 2160},
                                                       {2160, 72, 2880},
                                                       {2880, 71, 3840}}));
    // Packs kind and slash into one number, the kind in the tens and the slash in the ones; -1
    // means no group at that place.
    const auto kindAt = [&](int measure, LONG tick) {
        CEngraveGraceNoteGroup* group = CTrackGraceNotes::FindGroupAt(*track,
                                                                      CLocation(measure, CSlice::FromTicks(tick)));
        return group ? group->GetGraceKind() * 10 + group->GetSlashValue() : -1;
    };
    EXPECT_EQ(kindAt(0, 0), kGraceOnBeat * 10);
    // The group is found where it starts to sound, 60 ticks ahead of G4, and the slash adds 1.
    EXPECT_EQ(kindAt(0, 900), kGraceBeforeBeat * 10 + 1);
    EXPECT_EQ(kindAt(1, 0), kGraceOnBeat * 10);
    EXPECT_EQ(kindAt(1, 1440), -1);
}

// A grace note with no note after it in its measure has nothing to lead to:
// it is left out, and the user is told.
TEST_F(Import, AGraceNoteWithoutItsNoteIsLeftOutWithAWarning) {
    // C4 fills the measure, so the grace after it stands at the end with nothing to follow.
    const std::string xml = OnePart("<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
                                    NoteXml("C", 4, 4) +
                                    "<note><grace/><pitch><step>D</step><octave>4</octave></pitch></note>"
                                    "</measure>");
    const CEngineResult read = Load(xml);
    ASSERT_TRUE(read.ok) << read.Text();
    // The load succeeds and the song keeps C4 at its full length: the dropped grace takes no time
    // from it.
    EXPECT_NE(read.Text().find("grace note"), std::string::npos) << read.Text();
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]), (std::vector<PlayedNote>{{0, 60, 1920}}));
}

// A clef change inside a measure of the second staff of a piano part stays
// there; one at the measure's end holds from the next measure.
TEST_F(Import, ClefChangesInsideAMeasureReachTheirStaff) {
    const std::string bass = "<clef number=\"2\"><sign>F</sign><line>4</line></clef>";
    const std::string treble = "<clef number=\"2\"><sign>G</sign><line>2</line></clef>";
    // The backup returns to the start after the upper staff's whole note. The lower staff's C3
    // lasts two quarters, so the treble clef falls on tick 960. In measure 2 the bass clef comes
    // after the four quarters of the lower staff, which is the end of the measure. Measure 3 names
    // no clef, so it shows which one is in force.
    const std::string xml = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><staves>2</staves>" + bass + "</attributes>" +
        NoteXml("C", 5, 4) + "<backup><duration>4</duration></backup>" + NoteXml("C", 3, 2, "<staff>2</staff>") +
        "<attributes>" + treble + "</attributes>" + NoteXml("E", 4, 2, "<staff>2</staff>") +
        "</measure><measure number=\"2\">" + NoteXml("C", 5, 4) + "<backup><duration>4</duration></backup>" +
        NoteXml("C", 5, 4, "<staff>2</staff>") + "<attributes>" + bass +
        "</attributes></measure><measure number=\"3\">" + NoteXml("C", 3, 4, "<staff>2</staff>") + "</measure>");
    const CEngineResult read = Load(xml);
    ASSERT_TRUE(read.ok) << read.Text();
    CTrack* lower = TracksOf(*song)[1];
    CTrackMeasure* first = lower->GetMeasure(0, nullptr, CreateMissing::No);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClef(), kClefBass);
    CTrackMidMeasureClef* change = first->GetFirstMidMeasureClef();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetClef(), kClefTreble);
    EXPECT_EQ(change->GetPosition().ToTicks(), 960);
    EXPECT_EQ(change->GetNext(), nullptr);
    // Measure 2 opens with the treble clef brought in halfway through measure 1, and the clef at
    // its own end is not stored as a change inside it.
    EXPECT_EQ(lower->GetMeasure(1, nullptr, CreateMissing::No)->GetClef(), kClefTreble);
    EXPECT_EQ(lower->GetMeasure(1, nullptr, CreateMissing::No)->GetFirstMidMeasureClef(), nullptr);
    EXPECT_EQ(lower->GetMeasure(2, nullptr, CreateMissing::No)->GetClef(), kClefBass);
    // The upper staff keeps its treble clef throughout.
    EXPECT_EQ(TracksOf(*song)[0]->GetMeasure(0, nullptr, CreateMissing::No)->GetFirstMidMeasureClef(), nullptr);
}

TEST_F(Import, HostileFilesGiveAClearErrorAndNoSong) {
    // The nesting is 5000 deep and nothing is closed, so the text is malformed as well as deep.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        // An entity holds ten of the one before it: lol1 stands for ten lol, lol2 for a hundred,
        // and lol9 for 10^9 copies. The expected message names the declaration, so no expansion is
        // needed to refuse the file.
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
        laughs += "\">";
    }
    laughs +=
        "]><score-partwise><part-list><score-part id=\"P\"><part-name>&lol9;</part-name></score-part>"
        "</part-list></score-partwise>";
    const std::string divisions = "<attributes><divisions>1</divisions></attributes>";
    // message is a piece of the error text that tells the reasons apart, since a bare failure
    // could have another cause.
    const struct {
        const char* what;
        std::string xml;
        const char* message;
    } cases[] = {
        {"empty", "", "not well-formed"},
        {"malformed", "<score-partwise><part-list>", "not well-formed"},
        {"deeply nested", deep, "not well-formed"},
        {"entity expansion", laughs, "declares entities"},
        {"huge", std::string(kMaxMusicXmlFileSize + 1, ' '), "too large"},
        {"timewise", "<score-timewise/>", "timewise"},
        {"no part list", "<score-partwise/>", "no part list"},
        // Nothing to show: no part listed, or listed parts without a measure.
        {"no part", Score("", ""), "holds no music"},
        {"parts without measures", Score("<score-part id=\"P1\"/><score-part id=\"P2\"/>", "<part id=\"P1\"/>"),
         "holds no music"},
        {"10,000 measures", OnePart([] {
             std::string measures;
             // One more than the 9999 allowed.
             for (int i = 0; i < 10000; ++i) measures += "<measure/>";
             return measures;
         }()),
         "more than 9999 measures"},
        // Counted before the document is built: a file cut after them is refused for its measures.
        {"10,000 measures, then cut",
         [] {
             std::string measures;
             for (int i = 0; i < 10000; ++i) measures += "<measure number=\"" + std::to_string(i + 1) + "\"/>";
             const std::string whole = OnePart(measures);
             // The end tag of the score is 17 characters, so a cut of 20 also breaks the part's
             // end tag and leaves the measures whole. The error must name the measures and not the
             // broken XML.
             return whole.substr(0, whole.size() - 20);
         }(),
         "more than 9999 measures"},
        {"beat type 0",
         OnePart("<measure number=\"1\"><attributes><time><beats>4</beats><beat-type>0</beat-type></time>"
                 "</attributes></measure>"),
         "beat type"},
        {"zero beats",
         OnePart("<measure number=\"1\"><attributes><time><beats>0</beats><beat-type>4</beat-type></time>"
                 "</attributes></measure>"),
         "beats"},
        {"divisions 0", OnePart("<measure number=\"1\"><attributes><divisions>0</divisions></attributes></measure>"),
         "divisions"},
        {"negative backup",
         OnePart("<measure number=\"1\">" + divisions + "<backup><duration>-4</duration></backup></measure>"),
         "duration -4"},
        {"negative duration", OnePart("<measure number=\"1\">" + divisions + NoteXml("C", 4, -1) + "</measure>"),
         "duration -1"},
        {"staff 1000",
         OnePart("<measure number=\"1\"><note><staff>1000</staff><rest/><duration>1</duration></note>"
                 "</measure>"),
         "staff 1000"},
        {"too many staff measures",
         Score(
             [] {
                 std::string list;
                 for (int i = 0; i < 60; ++i) list += "<score-part id=\"P" + std::to_string(i) + "\"/>";
                 return list;
             }(),
             [] {
                 std::string parts;
                 // Each part is far below the measure limit with 1 + 110 measures. The total is
                 // what counts: 60 parts * 16 staves * 111 measures are 106560 staff measures.
                 for (int i = 0; i < 60; ++i) {
                     parts += "<part id=\"P" + std::to_string(i) +
                              "\"><measure number=\"1\"><attributes><staves>16</staves></attributes></measure>";
                     for (int m = 0; m < 110; ++m) parts += "<measure/>";
                     parts += "</part>";
                 }
                 return parts;
             }()),
         "too large"},
        {"staves 10^6", OnePart("<measure number=\"1\"><attributes><staves>1000000</staves></attributes></measure>"),
         "staves"},
    };
    for (const auto& c : cases) {
        const CEngineResult result = Load(c.xml);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(song, nullptr) << c.what;
        EXPECT_NE(result.Text().find(c.message), std::string::npos) << c.what << ": " << result.Text();
    }
}

TEST_F(Import, OddButHarmlessInputIsSkipped) {
    // A pitch off the MIDI range, a backup past the start and a duration
    // past the measure's end are left out or held to the measure; a measure
    // without a number is read where it stands (at the divisions in force).
    const std::string xml = OnePart(
        "<measure><note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note></measure>"
        "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
        NoteXml("C", 40, 1) + "<backup><duration>5</duration></backup>" + NoteXml("E", 4, 1) +
        NoteXml("D", 4, 1000000000) +
        "<note><pitch><step>C</step><alter>nan</alter><octave>4</octave></pitch><duration>1</duration></note>"
        "<note><pitch><step>C</step><octave>8198552921648689607</octave></pitch><duration>1</duration></note>"
        "</measure>");
    ASSERT_TRUE(Load(xml).ok);
    EXPECT_EQ(NotesOf(TracksOf(*song)[0]), (std::vector<PlayedNote>{{0, 60, 1}, {1920, 64, 2400}, {2400, 62, 3840}}));
}

}  // namespace
}  // namespace musicxmltest
