// MusicXML import of large and malformed scores: a note tied through many
// measures, elements with many attributes, references to the character 0,
// and part lists that do not match the parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/musicxml/MusicXmlTextCheck.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace musicxmltest {
namespace {

using namespace KE;

// A score built with this list has to give its part the id P1, unless the mismatch itself is under
// test.
const char* const kList = "<part-list><score-part id=\"P1\"><part-name>P</part-name></score-part></part-list>";
// With divisions at 1 a duration counts quarter notes: duration 4 fills the 4/4 measure, which is
// 1920 ticks at 480 to the quarter.
const char* const kAttributes =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<clef><sign>G</sign><line>2</line></clef></attributes>";

std::string Score(const std::string& list, const std::string& parts) {
    return "<?xml version=\"1.0\"?><score-partwise>" + list + parts + "</score-partwise>";
}

// One C4 whole note in every measure, each tied to the next.
std::string TieChain(int measures) {
    std::string xml;
    for (int i = 1; i <= measures; ++i) {
        // The first measure has no stop and the last no start, so the chain is closed at both
        // ends. A chain of one measure would carry no tie marks at all.
        const bool first = i == 1, last = i == measures;
        xml += "<measure number=\"" + std::to_string(i) + "\">" + (first ? kAttributes : "") +
               "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>" +
               (first ? "" : "<tie type=\"stop\"/>") + (last ? "" : "<tie type=\"start\"/>") + "<notations>" +
               (first ? "" : "<tied type=\"stop\"/>") + (last ? "" : "<tied type=\"start\"/>") +
               "</notations></note></measure>";
    }
    return Score(kList, "<part id=\"P1\">" + xml + "</part>");
}

class ImportBounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngraveLayer(); }
    std::unique_ptr<CSong> song;

    CEngineResult Load(const std::string& xml) { return LoadMusicXmlIntoSong(xml.data(), xml.size(), song); }
    // Call it after a successful Load, as it goes straight through song. at(0) throws when there
    // is no track, so an empty list fails the test instead of being read past its end.
    std::vector<CEventNoteOn*> NotesOfFirstTrack() {
        std::vector<CTrack*> tracks;
        song->GetTrackList()->CollectTracks(tracks, false);
        std::vector<CEventNoteOn*> notes;
        for (CMidiEvent* e = tracks.at(0)->GetNextEvent(nullptr); e; e = e->GetNext())
            if (auto* on = dynamic_cast<CEventNoteOn*>(e)) notes.push_back(on);
        return notes;
    }
};

// A note tied through every measure of a long score is one played note.
TEST_F(ImportBounds, ANoteTiedThroughAThousandMeasuresIsOneNote) {
    const int measures = 1000;
    ASSERT_TRUE(Load(TieChain(measures)).ok);
    EXPECT_EQ(song->GetConductor()->GetMeasureCount(), measures);
    const std::vector<CEventNoteOn*> notes = NotesOfFirstTrack();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetPitch(), 60);
    EXPECT_EQ(notes[0]->GetTick(), 0);
    ASSERT_NE(notes[0]->GetNoteOff(), nullptr);
    // The end is that of the last measure: 1000 * 1920 = 1920000 ticks.
    EXPECT_EQ(notes[0]->GetEndTime(), measures * 1920);
}

TEST_F(ImportBounds, AttributesPerElementAreBounded) {
    auto withAttributes = [](int count) {
        std::string attributes;
        // The > inside the quoted value must not count as the end of the tag; the first attribute
        // reads a0='x>y'.
        for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "='x>y'";
        return Score(kList, "<part id=\"P1\"><measure number=\"1\"" + attributes + ">" + kAttributes +
                                "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                                "</measure></part>");
    };
    // The tag already has its number attribute, so one less than the limit is added to land
    // exactly on it.
    EXPECT_TRUE(Load(withAttributes(kMaxMusicXmlAttributes - 1)).ok);
    const CEngineResult refused = Load(withAttributes(100000));
    EXPECT_FALSE(refused.ok);
    // The load before this one succeeded, so a refusal must also drop the song that was there.
    EXPECT_EQ(song, nullptr);
    EXPECT_NE(refused.Text().find("more than 64 attributes"), std::string::npos) << refused.Text();
    EXPECT_NE(refused.Text().find("line 1"), std::string::npos) << refused.Text();
    // Equals signs in texts, comments and quoted values are no attributes.
    const std::string many(200, '=');
    // One real attribute, and 200 equals signs in its value, in the comment and in the text, each
    // run far above the limit. The empty string returned is the sign that the text passed.
    const std::string plain = "<a b='" + many + "'><!-- <c " + many + "> -->" + many + "</a>";
    EXPECT_EQ(CheckMusicXmlText(plain.data(), plain.size()), "");
}

// A reference to the character 0 would cut the text where it stands.
TEST_F(ImportBounds, AReferenceToTheCharacterZeroIsRefused) {
    for (const char* reference : {"&#0;", "&#x0;", "&#X00;", "&#000;"}) {
        const std::string name = std::string("Vio") + reference + "lin";
        const std::string list = "<part-list><score-part id=\"P1\"><part-name>" + name +
                                 "</part-name></score-part></part-list>";
        const CEngineResult refused = Load(Score(list, "<part id=\"P1\"></part>"));
        EXPECT_FALSE(refused.ok) << reference;
        // A part without measures is refused as well, so it is the message that shows the
        // reference to be the reason.
        EXPECT_NE(refused.Text().find("character 0"), std::string::npos) << refused.Text();
        EXPECT_FALSE(Load(Score("<part-list><score-part id=\"P&#0;1\"/></part-list>", "<part id=\"P1\"/>")).ok);
    }
    // Other references and a zero in a comment read as before.
    const std::string list =
        "<part-list><score-part id=\"P1\"><part-name>A&#10;&#x30;&#100;<!-- &#0; --></part-name></score-part>"
        "</part-list>";
    // The digits hold zeros but the values do not come to 0: 10 is a line feed, hex 30 the digit 0
    // and 100 the letter d. The measure is needed, as a score without one is refused.
    EXPECT_TRUE(Load(Score(list, "<part id=\"P1\"><measure number=\"1\"/></part>")).ok);
}

// Music in parts the list does not name is a failure that names the part,
// never an empty song.
TEST_F(ImportBounds, APartListThatDoesNotMatchThePartsIsRefused) {
    const std::string measure = std::string("<measure number=\"1\">") + kAttributes +
                                "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                                "</measure>";
    // The second case has a matching P1 beside the stray P9, so one unlisted part is enough to
    // refuse the whole score. named is the piece of the message that points to the part.
    const struct {
        std::string list, parts, named;
    } cases[] = {
        {kList, "<part id=\"P2\">" + measure + "</part>", "\"P2\""},
        {kList, "<part id=\"P1\">" + measure + "</part><part id=\"P9\">" + measure + "</part>", "\"P9\""},
        {kList, "<part>" + measure + "</part>", "no id"},
    };
    for (const auto& c : cases) {
        const CEngineResult refused = Load(Score(c.list, c.parts));
        EXPECT_FALSE(refused.ok) << c.parts;
        EXPECT_EQ(song, nullptr);
        EXPECT_NE(refused.Text().find(c.named), std::string::npos) << refused.Text();
    }
}

}  // namespace
}  // namespace musicxmltest
