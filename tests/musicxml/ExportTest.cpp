// MusicXML export of laid-out scores: the document's frame, the part list,
// measures and their attributes, notes, barlines and the structure the
// partwise format prescribes.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeEngraves.h"
#include "MusicXmlChecks.h"
#include "SymbolScene.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/musicxml/MusicXmlMeasures.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Tuplet.h"

namespace musicxmltest {

// The song's tuplet zone of the upper voice's first beat.
void AddTripletZone(KE::CTrackMeasure* measure);

namespace {

using namespace KE;
using symboltest::Note;
using symboltest::SymbolScene;
using tinyxml2::XMLElement;

// Yields an empty string when the element, the child or the child's text is missing, so a chain
// such as Text(note->FirstChildElement("pitch"), "step") fails its comparison instead of crashing.
// An absent element and an empty one look the same here; tests that must tell them apart check
// FirstChildElement themselves.
std::string Text(const XMLElement* e, const char* child) {
    const XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? c->GetText() : "";
}

// Binary mode keeps the bytes exactly as they stand on disk, which the before-and-after comparison
// of a failed save needs. When the file cannot be opened the result is false and out keeps its
// former content.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    out.clear();
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return true;
}

// Direct children of that name only, in document order. A null element gives an empty list, which
// lets Part and Measure answer null for something missing instead of following a null pointer.
std::vector<XMLElement*> Children(XMLElement* e, const char* name) {
    std::vector<XMLElement*> out;
    for (XMLElement* c = e ? e->FirstChildElement(name) : nullptr; c; c = c->NextSiblingElement(name)) out.push_back(c);
    return out;
}

// Two staves over three measures: a treble staff in three flats with a
// chord, a rest, an F sharp, a triplet and a lower voice; a bass staff.
class Export : public ::testing::Test {
protected:
    SymbolScene scene{2, 3};
    tinyxml2::XMLDocument doc;
    CTuplet* triplet = nullptr;

    // The song's clefs and keys are set before Engrave, the symbols go in after it, and LayOut
    // comes last. A test that adds symbols to the score later has to call LayOut again before it
    // exports; those that change only the song or its conductor go straight to the export.
    void SetUp() override {
        RegisterMusicXmlLayer();
        scene.m_tracks[1]->SetClefForMeasures(nullptr, 0, 2, kClefBass);
        // Only the upper staff gets the three flats, and in each of its measures, so no key change
        // falls inside the part. The bass staff keeps no flats, which is why its first key is
        // expected with fifths 0.
        for (int m = 0; m < 3; ++m)
            scene.m_tracks[0]->GetMeasure(m, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 3, kKeyFlats, true);
        // The calls below take measure, staff, tick and voice, then heads as MIDI pitch and staff
        // position, then the note value. Positions count downwards from the top line: in the
        // treble clef F5 is 0, C5 is 3 and E4 is 8. Note values are 0 for a quarter, 1 for an
        // eighth, -1 for a half and -2 for a whole.
        scene.Engrave(0, 3);
        // Measure 1: C5-G4-E4 quarter, quarter rest, F#4 half.
        scene.AddChord(0, 0, 0, 0, {{72, 3}, {67, 6}, {64, 8}}, 0);
        scene.AddRest(0, 0, 480, 0, 0);
        // Pitch 66 at position 7 is the F line or space with a sharp, given by accidental code 1.
        // The half note runs from 960 to 1920, so chord, rest and half fill the measure without a
        // gap and no forward is expected.
        scene.AddChord(0, 0, 960, 0, {{66, 7, 1}}, -1);
        // Measure 2: a triplet of eighths, then a half note, over a lower whole note.
        triplet = new CTuplet(scene.Measure(1, 0), CSlice(0, 1920), 3);
        // The engraved tuplet alone is not enough: its writer needs the zone in the song to know
        // the length. A tuplet in a measure without one makes the whole export fail, as
        // AWriterThatFailsFailsTheExportAndKeepsTheFile shows.
        AddTripletZone(scene.m_tracks[0]->GetMeasure(1, nullptr, CreateMissing::No));
        for (int i = 0; i < 3; ++i) {
            // The chords start at 0, 160 and 320 with pitches 67, 69 and 71 at positions 6, 5 and
            // 4, that is G4, A4 and B4. Three eighths share one quarter of 480 ticks, so each has
            // to be given a span of 160, the duration expected in the file.
            CChord* c = scene.AddChord(1, 0, 160 * i, kVoiceUpper, {{67 + 2 * i, LONG(6 - i)}}, 1);
            c->SetSpan(160);
            triplet->AddChord(c);
        }
        // The triplet ends at 480 and this note starts at 960. The gap is deliberate: it is what
        // makes the export write a forward within the voice.
        scene.AddChord(1, 0, 960, kVoiceUpper, {{74, 2}}, -1);
        scene.AddChord(1, 0, 0, kVoiceLower, {{60, 10}}, -2);
        // The bass staff: whole notes C3 and E3, and a whole-measure rest.
        scene.AddChord(0, 1, 0, 0, {{48, 5}}, -2);
        scene.AddChord(1, 1, 0, 0, {{52, 3}}, -2);
        CRest* rest = scene.AddRest(2, 1, 0, 0, -2);
        rest->m_wholeMeasure = true;
        scene.LayOut();
    }

    // Fills the fixture's doc, so it has to run before Part or Measure is used. The checks are
    // EXPECT because a fatal gtest assertion cannot stand in a function that returns a value. A
    // warning counts as a failure too; a test that expects one calls WriteMusicXml itself.
    XMLElement* DoExport() {
        const CEngineResult result = scene.Score().WriteMusicXml(doc, scene.DC());
        EXPECT_TRUE(result.ok) << result.Text();
        EXPECT_FALSE(result.HasWarning()) << result.Text();
        return doc.RootElement();
    }
    // Parts are counted from 0 in document order, the upper staff first. An index past the last
    // part gives null.
    XMLElement* Part(int index) {
        std::vector<XMLElement*> parts = Children(doc.RootElement(), "part");
        return index < int(parts.size()) ? parts[size_t(index)] : nullptr;
    }
    // Takes the part first and the measure second, the other way round from scene.Measure and
    // scene.AddChord, which take the measure first. Both count from 0, and a missing part or
    // measure gives null.
    XMLElement* Measure(int part, int index) {
        std::vector<XMLElement*> measures = Children(Part(part), "measure");
        return index < int(measures.size()) ? measures[size_t(index)] : nullptr;
    }
};

TEST_F(Export, DocumentStartsWithThePrologAndIsWellFormed) {
    DoExport();
    const std::string text = PrintMusicXml(doc);
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means the text starts with this prolog and no whitespace or byte order mark comes before it.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                         "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                         "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version=\"1.1\">",
                         0),
              0u)
        << text.substr(0, 300);
    // The printed text is parsed again so that the check covers what the printer puts out, not
    // only the tree in memory. The order of elements is then checked on the tree read back.
    tinyxml2::XMLDocument again;
    ASSERT_EQ(again.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << again.ErrorStr();
    EXPECT_EQ(CheckElementOrder(again), "");
    EXPECT_EQ(Text(doc.RootElement()->FirstChildElement("defaults")->FirstChildElement("scaling"), "tenths"), "40");
    // An empty title writes no work.
    EXPECT_EQ(doc.RootElement()->FirstChildElement("work"), nullptr);
}

TEST_F(Export, PartListGroupsTheSystemsStaves) {
    // The song counts channels and programs from 0 and the file from 1: channel 2 is expected as 3
    // and sound 40 as 41.
    scene.m_tracks[0]->SetMidiChannel(nullptr, 2);
    scene.m_tracks[0]->SetInstrumentSound(nullptr, 0, 40, false);
    DoExport();
    XMLElement* list = doc.RootElement()->FirstChildElement("part-list");
    std::vector<std::string> names;
    for (XMLElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) names.push_back(e->Name());
    // This test adds no bracket, yet the two staves are enclosed in one group with a brace. The
    // opening part-group stands before the first score-part and the closing one after the last.
    EXPECT_EQ(names, (std::vector<std::string>{"part-group", "score-part", "score-part", "part-group"}));
    XMLElement* group = list->FirstChildElement("part-group");
    EXPECT_STREQ(group->Attribute("type"), "start");
    EXPECT_EQ(Text(group, "group-symbol"), "brace");
    std::vector<XMLElement*> parts = Children(list, "score-part");
    EXPECT_STREQ(parts[0]->Attribute("id"), "T1");
    EXPECT_STREQ(parts[1]->Attribute("id"), "T2");
    EXPECT_EQ(Text(parts[0], "part-name"), "Track 1");
    XMLElement* midi = parts[0]->FirstChildElement("midi-instrument");
    EXPECT_STREQ(midi->Attribute("id"), "IT1");
    EXPECT_EQ(Text(midi, "midi-channel"), "3");
    EXPECT_EQ(Text(midi, "midi-program"), "41");
    EXPECT_STREQ(Part(0)->Attribute("id"), "T1");
    EXPECT_STREQ(Part(1)->Attribute("id"), "T2");
}

TEST_F(Export, StaffGroupsBecomePartGroups) {
    CTrack* top = scene.m_tracks[0];
    CTrack* bottom = scene.m_tracks[1];
    const std::string piano = "Piano";
    // Groups are numbered in the order in which they open: the two that start at the upper staff
    // take 1 and 2 as they were added, the one at the lower staff 3. All three end at the lower
    // staff, and the expected stops follow their numbers, not the reverse order of nesting.
    AddEngraveBracket(nullptr, *scene.Conductor(), top, bottom, kEngraveSquareBracket, nullptr);
    AddEngraveBracket(nullptr, *scene.Conductor(), top, bottom, kEngraveBrace, &piano)
        ->SetGroupNames(nullptr, "Piano", "Pno.");
    // A group over the lower staff alone opens and closes there, numbered as at its start.
    AddEngraveBracket(nullptr, *scene.Conductor(), bottom, bottom, kEngraveSquareBracket, nullptr);
    // The short name is what the lower staff's part-name is expected to show below; the upper
    // staff is given none and still reads "Track 1".
    bottom->SetShortName(nullptr, "Lo");
    DoExport();
    XMLElement* list = doc.RootElement()->FirstChildElement("part-list");
    std::vector<std::string> items;
    // Each entry is folded into one string of element, type, number, symbol and names, so a single
    // comparison covers both the order and the content. The number is read only where a type
    // stands, so an entry with a type must carry a number too. A stop has no symbol or name and
    // stays short.
    for (XMLElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string item = e->Name();
        if (e->Attribute("type")) item += std::string(" ") + e->Attribute("type") + " " + e->Attribute("number");
        if (e->FirstChildElement("group-symbol")) item += " " + Text(e, "group-symbol");
        if (e->FirstChildElement("group-name"))
            item += " " + Text(e, "group-name") + "/" + Text(e, "group-abbreviation");
        if (e->FirstChildElement("part-name")) item += " " + Text(e, "part-name");
        items.push_back(item);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"part-group start 1 bracket", "part-group start 2 brace Piano/Pno.",
                                               "score-part Track 1", "part-group start 3 bracket", "score-part Lo",
                                               "part-group stop 1", "part-group stop 2", "part-group stop 3"}));
    // Beside the named group the staves' own names are not shown.
    EXPECT_STREQ(list->FirstChildElement("score-part")->FirstChildElement("part-name")->Attribute("print-object"),
                 "no");
    EXPECT_EQ(CheckElementOrder(doc), "");
}

TEST_F(Export, FirstMeasureCarriesDivisionsKeyTimeAndClef) {
    DoExport();
    XMLElement* first = Measure(0, 0)->FirstChildElement("attributes");
    // 480 divisions to the quarter is the song's own tick, so durations in the file can be
    // compared directly with the ticks used to build the scene.
    EXPECT_EQ(Text(first, "divisions"), "480");
    // Fifths count sharps upwards and flats downwards from 0, so three flats are -3.
    EXPECT_EQ(Text(first->FirstChildElement("key"), "fifths"), "-3");
    EXPECT_EQ(Text(first->FirstChildElement("time"), "beats"), "4");
    EXPECT_EQ(Text(first->FirstChildElement("time"), "beat-type"), "4");
    EXPECT_EQ(Text(first->FirstChildElement("clef"), "sign"), "G");
    XMLElement* bass = Measure(1, 0)->FirstChildElement("attributes");
    EXPECT_EQ(Text(bass, "divisions"), "480");
    EXPECT_EQ(Text(bass->FirstChildElement("key"), "fifths"), "0");
    EXPECT_EQ(Text(bass->FirstChildElement("clef"), "sign"), "F");
    EXPECT_EQ(Text(bass->FirstChildElement("clef"), "line"), "4");
    // A later measure without changes: only its staff details.
    XMLElement* later = Measure(0, 1)->FirstChildElement("attributes");
    // These two are ASSERT because the lines after them follow the pointers; a missing element
    // would otherwise crash the test program instead of failing this one test.
    ASSERT_NE(later, nullptr);
    ASSERT_NE(later->FirstChildElement(), nullptr);
    EXPECT_STREQ(later->FirstChildElement()->Name(), "staff-details");
    EXPECT_EQ(later->FirstChildElement()->NextSiblingElement(), nullptr);
    EXPECT_STREQ(later->FirstChildElement()->Attribute("print-object"), "yes");
}

TEST_F(Export, NotesOfAChordRestAndAlteration) {
    DoExport();
    std::vector<XMLElement*> notes = Children(Measure(0, 0), "note");
    // Three heads of the first chord, the rest and the F sharp make five notes. Each head is a
    // note of its own, and the chord element on the second and third says that they start together
    // with the note before them instead of after it.
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0]->FirstChildElement("chord"), nullptr);
    EXPECT_NE(notes[1]->FirstChildElement("chord"), nullptr);
    EXPECT_NE(notes[2]->FirstChildElement("chord"), nullptr);
    EXPECT_EQ(Text(notes[0]->FirstChildElement("pitch"), "step"), "C");
    EXPECT_EQ(Text(notes[0]->FirstChildElement("pitch"), "octave"), "5");
    EXPECT_EQ(Text(notes[0], "duration"), "480");
    EXPECT_EQ(Text(notes[0], "type"), "quarter");
    EXPECT_NE(notes[3]->FirstChildElement("rest"), nullptr);
    EXPECT_EQ(Text(notes[4]->FirstChildElement("pitch"), "step"), "F");
    EXPECT_EQ(Text(notes[4]->FirstChildElement("pitch"), "alter"), "1");
    EXPECT_EQ(Text(notes[4], "accidental"), "sharp");
    // A half note has a stem, a whole note none.
    EXPECT_NE(notes[4]->FirstChildElement("stem"), nullptr);
    EXPECT_EQ(Measure(1, 0)->FirstChildElement("note")->FirstChildElement("stem"), nullptr);
    // No forward where the notes follow one another.
    EXPECT_EQ(Measure(0, 0)->FirstChildElement("forward"), nullptr);
}

TEST_F(Export, TripletsCarryTimeModificationAndVoicesABackup) {
    DoExport();
    XMLElement* measure = Measure(0, 1);
    std::vector<XMLElement*> notes = Children(measure, "note");
    // Three triplet notes, the half note and the lower voice's whole note.
    ASSERT_EQ(notes.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        XMLElement* mod = notes[size_t(i)]->FirstChildElement("time-modification");
        ASSERT_NE(mod, nullptr) << i;
        EXPECT_EQ(Text(mod, "actual-notes"), "3");
        EXPECT_EQ(Text(mod, "normal-notes"), "2");
        // Three notes in the time of two of the same written value: normal-type is needed only
        // where the normal notes have another value than the note itself.
        EXPECT_EQ(mod->FirstChildElement("normal-type"), nullptr);
        EXPECT_EQ(Text(notes[size_t(i)], "duration"), "160");
    }
    XMLElement* start = notes[0]->FirstChildElement("notations")->FirstChildElement("tuplet");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->Attribute("type"), "start");
    EXPECT_STREQ(notes[2]->FirstChildElement("notations")->FirstChildElement("tuplet")->Attribute("type"), "stop");
    // Upper voice: triplet, a gap to beat 3, the half note; then back to the
    // start for the lower voice.
    std::vector<std::string> order;
    // Attributes and print are left out because they do not move the position in the measure; what
    // remains is the path through time.
    for (XMLElement* e = measure->FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::string(e->Name()) != "attributes" && std::string(e->Name()) != "print") order.push_back(e->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"note", "note", "note", "forward", "note", "backup", "note"}));
    // The triplet brings the position to 3 x 160 = 480 and the half note starts at 960, hence a
    // forward of 480. The half note ends at 960 + 960 = 1920, so the backup of 1920 leads to 0 for
    // the lower voice.
    EXPECT_EQ(Text(measure->FirstChildElement("forward"), "duration"), "480");
    EXPECT_EQ(Text(measure->FirstChildElement("backup"), "duration"), "1920");
}

// A backup as the last element would leave the position short of the measure's end, with nothing
// written at the place it leads to. The check covers both parts and every measure, with one and
// with two voices.
TEST_F(Export, NoMeasureEndsWithABackup) {
    DoExport();
    for (int p = 0; p < 2; ++p)
        for (XMLElement* m : Children(Part(p), "measure"))
            EXPECT_STRNE(m->LastChildElement()->Name(), "backup")
                << "part " << p << " measure " << m->Attribute("number");
    // The whole-measure rest of the bass staff is written as a whole rest.
    XMLElement* rest = Measure(1, 2)->FirstChildElement("note");
    ASSERT_NE(rest, nullptr);
    EXPECT_NE(rest->FirstChildElement("rest"), nullptr);
    EXPECT_EQ(Text(rest, "type"), "whole");
}

TEST_F(Export, RepeatsAndEndingsGoToTheTopPartOnly) {
    CConductor* conductor = scene.Conductor();
    conductor->GetMeasureAt(0)->SetRepeatStart(nullptr, true, false);
    // Each bit of the mask stands for one pass: 0x3 sets bits 0 and 1, which is expected as "1,
    // 2". With a length of 2 the ending covers the measures at index 1 and 2, so its start is
    // looked for in the one and its stop in the other.
    conductor->GetMeasureAt(1)->SetEndingMask(nullptr, 0x3, false);
    conductor->GetMeasureAt(1)->SetEndingLength(nullptr, 2);
    conductor->GetMeasureAt(2)->SetRepeatEnd(nullptr, true, false);
    DoExport();
    XMLElement* left = Measure(0, 0)->FirstChildElement("barline");
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->Attribute("location"), "left");
    EXPECT_STREQ(left->FirstChildElement("repeat")->Attribute("direction"), "forward");
    XMLElement* ending = Measure(0, 1)->FirstChildElement("barline")->FirstChildElement("ending");
    ASSERT_NE(ending, nullptr);
    EXPECT_STREQ(ending->Attribute("type"), "start");
    EXPECT_STREQ(ending->Attribute("number"), "1, 2");
    EXPECT_STREQ(ending->GetText(), "1, 2");
    bool stop = false, backward = false;
    // The stop of the ending and the backward repeat may stand in one barline element or in two,
    // so all barlines of the measure are searched and each finding is noted on its own.
    for (XMLElement* b : Children(Measure(0, 2), "barline")) {
        if (b->FirstChildElement("ending"))
            stop = std::string(b->FirstChildElement("ending")->Attribute("type")) == "stop";
        if (b->FirstChildElement("repeat"))
            backward = std::string(b->FirstChildElement("repeat")->Attribute("direction")) == "backward";
    }
    EXPECT_TRUE(stop);
    EXPECT_TRUE(backward);
    for (XMLElement* m : Children(Part(1), "measure")) EXPECT_EQ(m->FirstChildElement("barline"), nullptr);
    EXPECT_EQ(CheckElementOrder(doc), "");
}

TEST_F(Export, TempoIsASoundAtItsPosition) {
    // The tempo is given in microseconds to the quarter: 60,000,000 / 400,000 = 150 quarters a
    // minute. The range starts at tick 960, which is beat 3.
    scene.Conductor()->SetTempoInRange(400000, 960, 1920, 0);
    DoExport();
    XMLElement* measure = Measure(0, 0);
    XMLElement* sound = measure->FirstChildElement("sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->Attribute("tempo"), "150");
    // The sound stands at beat 3: the notes reached the measure's end, so a
    // backup of two beats leads to it, and the position returns to the start.
    XMLElement* before = sound->PreviousSiblingElement();
    ASSERT_NE(before, nullptr);
    EXPECT_STREQ(before->Name(), "backup");
    EXPECT_EQ(Text(before, "duration"), "960");
}

TEST_F(Export, SavingIsWholeOrNothing) {
    // The exported scene is kept in the build folder for a look with other programs.
    const std::string path = "musicxml_scene.xml";
    const CEngineResult saved = SaveScoreAsMusicXml(scene.Score(), scene.DC(), path);
    ASSERT_TRUE(saved.ok) << saved.Text();
    tinyxml2::XMLDocument read;
    ASSERT_EQ(read.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_EQ(CheckElementOrder(read), "");
    // A folder that cannot be written: a failure, and nothing is made.
    const CEngineResult blocked = SaveScoreAsMusicXml(scene.Score(), scene.DC(), path + "/inside.xml");
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.code, kFileWriteError);
    // An export that fails leaves the good file as it was.
    CScore empty(nullptr, nullptr);
    // A score without a song cannot be exported. It is aimed at the path of the good file, so that
    // reading this file afterwards shows whether the failure touched it.
    const CEngineResult failed = SaveScoreAsMusicXml(empty, scene.DC(), path);
    EXPECT_FALSE(failed.ok);
    tinyxml2::XMLDocument again;
    ASSERT_EQ(again.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_NE(again.RootElement()->FirstChildElement("part"), nullptr);
}

TEST_F(Export, AWriterThatFailsFailsTheExportAndKeepsTheFile) {
    const std::string path = "musicxml_failed.xml";
    // A good file has to exist first, as there would otherwise be nothing to preserve. Its name
    // differs from that of the other saving test, so neither depends on what the other leaves
    // behind.
    ASSERT_TRUE(SaveScoreAsMusicXml(scene.Score(), scene.DC(), path).ok);
    std::string before;
    ASSERT_TRUE(ReadWholeFile(path, before));
    // A tuplet whose zone the song lost: its writer cannot say its length.
    auto* lost = new CTuplet(scene.Measure(2, 0), CSlice(0, 1920), 3);
    CChord* chord = scene.AddChord(2, 0, 0, kVoiceUpper, {{67, 6}}, 1);
    chord->SetSpan(160);
    lost->AddChord(chord);
    scene.LayOut();
    const CEngineResult failed = SaveScoreAsMusicXml(scene.Score(), scene.DC(), path);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find("measure 3 of the part \"" + scene.m_tracks[0]->GetName() + "\""), std::string::npos)
        << failed.Text();
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path, after));
    // Compared byte for byte: a file that was written anew or cut short would show here even if it
    // could still be parsed.
    EXPECT_EQ(after, before);
}

TEST(MusicXmlNames, AccidentalsAsTheFormatSpellsThem) {
    // Codes of 9 and above are cautionary accidentals. 13 is 5 + 8 and gives the same name as 5,
    // with only the flag different.
    const std::pair<LONG, const char*> cases[] = {{1, "sharp"}, {2, "double-sharp"}, {3, "natural"},
                                                  {4, "flat"},  {5, "flat-flat"},    {13, "flat-flat"}};
    for (const auto& [code, name] : cases) {
        // Set back for each case, so that the flag of one code cannot pass for the answer to the
        // next.
        bool cautionary = false;
        const char* written = MusicXmlAccidentalName(code, cautionary);
        ASSERT_NE(written, nullptr) << code;
        EXPECT_STREQ(written, name) << code;
        EXPECT_EQ(cautionary, code >= 9) << code;
    }
}

TEST_F(Export, TitleCreatorsAndRightsInTheHeader) {
    // The title holds an accented letter of two UTF-8 bytes and a euro sign of three. The space
    // after \xA9 matters in the source: a hexadecimal escape takes in every hex digit that follows
    // it.
    scene.m_song.SetTitle(nullptr, "Caf\xC3\xA9 \xE2\x82\xAC");
    scene.m_song.SetMusicAuthor(nullptr, "Composer & Co");
    scene.m_song.SetCopyright(nullptr, "(c) 2026");
    DoExport();
    XMLElement* root = doc.RootElement();
    EXPECT_EQ(Text(root->FirstChildElement("work"), "work-title"), "Caf\xC3\xA9 \xE2\x82\xAC");
    XMLElement* id = root->FirstChildElement("identification");
    XMLElement* creator = id->FirstChildElement("creator");
    ASSERT_NE(creator, nullptr);
    EXPECT_STREQ(creator->Attribute("type"), "composer");
    // The tree holds the plain ampersand; escaping belongs to the printed text, which this test
    // does not look at. Only the composer was set, so no second creator may follow.
    EXPECT_STREQ(creator->GetText(), "Composer & Co");
    EXPECT_EQ(creator->NextSiblingElement("creator"), nullptr);
    EXPECT_EQ(Text(id, "rights"), "(c) 2026");
    EXPECT_EQ(CheckElementOrder(doc), "");
}

TEST_F(Export, ALyricWithoutANoteIsAWarning) {
    // The lyric stands at beat 3 of the lower staff's last measure, which holds nothing but a
    // whole-measure rest, so there is no note to carry it.
    auto* lyric = new CLyric(nullptr, &scene.Score(), scene.m_tracks[1], 2, CSlice::FromTicks(960), nullptr);
    static_cast<symboltest::FakeText*>(lyric->GetEngravedText())->m_text = "lost";
    scene.LayOut();
    // Called directly because DoExport treats a warning as a failure. Here the result has to be ok
    // and carry the warning at the same time.
    const CEngineResult result = scene.Score().WriteMusicXml(doc, scene.DC());
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.HasWarning());
    EXPECT_EQ(result.message, kMusicXmlLyricWarningText);
    // The rest of the score is written all the same.
    EXPECT_NE(Measure(1, 2)->FirstChildElement("note"), nullptr);
}

// Chord names stand before the note (or rest) at or after them in the top
// staff's part, moved back by relative-x when they fall between notes; one
// after the measure's last note has nothing to stand on.
TEST_F(Export, ChordNamesStandBeforeTheirNotes) {
    // The first two names fall exactly on the chord at 0 and the rest at 480. The one at 720 lies
    // between notes and goes before the half note at 960, moved left. The one at 1800 has no later
    // note and is dropped without a warning, since DoExport accepts none. The last falls on beat 3
    // of the second measure.
    const struct {
        LONG measure, tick;
        const char* text;
    } names[] = {{0, 0, "Cm"}, {0, 480, "F#7"}, {0, 720, "Ab/C"}, {0, 1800, "G"}, {1, 960, "Bb7b9"}};
    for (const auto& n : names)
        FindOrAddEngraveChordNameAt(scene.Conductor(), int(n.measure), CSlice::FromTicks(n.tick), nullptr, 1)
            ->SetText(nullptr, n.text);
    DoExport();
    std::vector<std::string> first;
    for (XMLElement* e = Measure(0, 0)->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string item = e->Name();
        if (item == "harmony") {
            XMLElement* root = e->FirstChildElement("root");
            // Root step, root alteration and bass step are joined without a separator: Ab/C
            // becomes "A-1C" and F#7 becomes "F1". The kind of chord is not part of the string.
            item += " " + Text(root, "root-step") + Text(root, "root-alter") +
                    Text(e->FirstChildElement("bass"), "bass-step");
            const int x = e->IntAttribute("relative-x", 0);
            if (x) item += x < 0 ? " left" : " right";
        }
        if (item == "note") item += e->FirstChildElement("rest") ? " rest" : e->FirstChildElement("chord") ? " +" : "";
        if (item != "print" && item != "attributes") first.push_back(item);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"harmony C", "note", "note +", "note +", "harmony F1", "note rest",
                                               "harmony A-1C left", "note"}));
    // The second measure's name stands on the upper voice's half note.
    std::vector<XMLElement*> harmonies = Children(Measure(0, 1), "harmony");
    ASSERT_EQ(harmonies.size(), 1u);
    EXPECT_EQ(Text(harmonies[0]->FirstChildElement("root"), "root-alter"), "-1");
    EXPECT_STREQ(harmonies[0]->NextSiblingElement()->Name(), "note");
    // D is the upper voice's half note; had the name been put with the lower voice, the next note
    // would be the C of the whole note.
    EXPECT_EQ(Text(harmonies[0]->NextSiblingElement()->FirstChildElement("pitch"), "step"), "D");
    // Only the top staff's part carries them.
    EXPECT_EQ(Measure(1, 0)->FirstChildElement("harmony"), nullptr);
    EXPECT_EQ(CheckElementOrder(doc), "");
}

// A B-flat part and a bass written an octave above its sound: shown as
// written they are written so, with how they sound; at concert pitch as
// they sound. The heads stand as the engraving places them: shown as
// written, the bass's an octave up and the B-flat part's a tone up.
TEST(ExportTransposing, APartShownAsWrittenSaysHowItSounds) {
    RegisterMusicXmlLayer();
    for (const bool written : {true, false}) {
        SymbolScene scene(2, 1);
        scene.m_tracks[0]->SetTransposition(nullptr, -2);
        scene.m_tracks[1]->SetTransposition(nullptr, -12);
        scene.m_tracks[1]->SetClefForMeasures(nullptr, 0, 0, kClefBass);
        scene.Part()->SetShowTransposedPitches(nullptr, written ? 1 : 0);
        scene.Engrave(0, 1);
        // C5 in the B-flat part, drawn as D5 when written; E1 in the bass,
        // drawn as E2 when written.
        CChord* trumpet = scene.AddChord(0, 0, 0, 0, {{72, written ? 2 : 3}}, -2);
        scene.Head(trumpet, 0)->m_octaveShift = written ? 2 : 0;
        CChord* bass = scene.AddChord(0, 1, 0, 0, {{28, written ? 10 : 17}}, -2);
        scene.Head(bass, 0)->m_octaveShift = written ? 12 : 0;
        scene.LayOut();
        tinyxml2::XMLDocument doc;
        ASSERT_TRUE(scene.Score().WriteMusicXml(doc, scene.DC()).ok);
        std::vector<std::string> got;
        for (XMLElement* part : Children(doc.RootElement(), "part")) {
            XMLElement* measure = part->FirstChildElement("measure");
            XMLElement* t = measure->FirstChildElement("attributes")->FirstChildElement("transpose");
            XMLElement* pitch = measure->FirstChildElement("note")->FirstChildElement("pitch");
            // Each part becomes "diatonic chromatic octave-change: pitch". The B-flat part has no
            // octave-change, which leaves the blank before its colon. The bass's -12 semitones are
            // written as one octave down with 0 steps and 0 semitones left over. At concert pitch
            // there is no transpose element and only the pitch remains.
            got.push_back((t ? Text(t, "diatonic") + " " + Text(t, "chromatic") + " " + Text(t, "octave-change") + ": "
                             : std::string()) +
                          Text(pitch, "step") + Text(pitch, "alter") + Text(pitch, "octave"));
        }
        EXPECT_EQ(got, written ? (std::vector<std::string>{"-1 -2 : D5", "0 0 -1: E2"})
                               : (std::vector<std::string>{"C5", "E1"}));
        EXPECT_EQ(CheckElementOrder(doc), "");
        // Read back, both sound as they did.
        RegisterEngraveLayer();
        const std::string text = PrintMusicXml(doc);
        std::unique_ptr<CSong> song;
        ASSERT_TRUE(LoadMusicXmlIntoSong(text.data(), text.size(), song).ok);
        std::vector<CTrack*> tracks;
        song->GetTrackList()->CollectTracks(tracks, false);
        std::vector<int> sounding;
        for (CTrack* track : tracks)
            for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = e->GetNext())
                if (auto* on = dynamic_cast<CEventNoteOn*>(e)) sounding.push_back(on->GetPitch());
        // The same pitches are expected in both rounds: reading has to apply the transpose element
        // to the written D5 and E2, and to take C5 and E1 as they are where there is none.
        EXPECT_EQ(sounding, (std::vector<int>{72, 28}));
    }
}

// An upbeat is an implicit measure of its own length, on every staff (an
// empty one reaches it with a forward); the meter it shows is not shown
// again in the measure after it. Read back, it is the same upbeat.
TEST(ExportUpbeat, AnUpbeatIsAnImplicitShortMeasure) {
    RegisterMusicXmlLayer();
    SymbolScene scene(2, 2, CMeterDef(3, 4));
    CConductorMeasure* first = scene.Conductor()->GetMeasureAt(0);
    // The measure's real length becomes one quarter, while the meter symbol added further down
    // shows 3/4. The two differ on purpose: the file has to show the 3/4 and still keep the
    // measure short.
    first->SetMeterAndGrouping(nullptr, CMeterDef(1, 4), CMeterDef(1, 4));
    first->SetUpbeat(nullptr, true);
    scene.Engrave(0, 2);
    scene.AddMeter(0, CMeterDef(3, 4));
    scene.AddChord(0, 0, 0, 0, {{67, 6}}, 0);
    scene.AddChord(1, 0, 0, 0, {{72, 3}}, -1, 1);
    scene.AddChord(1, 1, 0, 0, {{48, 5}}, -1, 1);
    scene.LayOut();
    tinyxml2::XMLDocument doc;
    ASSERT_TRUE(scene.Score().WriteMusicXml(doc, scene.DC()).ok);
    for (XMLElement* part : Children(doc.RootElement(), "part")) {
        XMLElement* upbeat = part->FirstChildElement("measure");
        EXPECT_STREQ(upbeat->Attribute("implicit"), "yes");
        // Measure 0, as other programs number a pickup; the full bars count from 1.
        EXPECT_STREQ(upbeat->Attribute("number"), "0");
        EXPECT_STREQ(upbeat->NextSiblingElement("measure")->Attribute("number"), "1");
        EXPECT_EQ(Text(upbeat->FirstChildElement("attributes")->FirstChildElement("time"), "beats"), "3");
        EXPECT_EQ(upbeat->NextSiblingElement("measure")->FirstChildElement("attributes")->FirstChildElement("time"),
                  nullptr);
        EXPECT_EQ(upbeat->NextSiblingElement("measure")->Attribute("implicit"), nullptr);
    }
    XMLElement* empty = Children(doc.RootElement(), "part")[1]->FirstChildElement("measure");
    EXPECT_EQ(empty->FirstChildElement("note"), nullptr);
    // The lower staff has no symbol in the upbeat, so a forward of one quarter, 480 divisions, is
    // what gives its measure the same length as the one above.
    EXPECT_EQ(Text(empty->FirstChildElement("forward"), "duration"), "480");

    RegisterEngraveLayer();
    const std::string text = PrintMusicXml(doc);
    std::unique_ptr<CSong> song;
    ASSERT_TRUE(LoadMusicXmlIntoSong(text.data(), text.size(), song).ok);
    CConductorMeasure* read = song->GetConductor()->GetMeasureAt(0);
    EXPECT_TRUE(read->IsUpbeat());
    // The time element in the file says 3/4, so the 1/4 read back has to come from the length of
    // the implicit measure. The second measure has no time element of its own and must still come
    // out as 3/4.
    EXPECT_EQ(read->GetMeter(), CMeterDef(1, 4));
    EXPECT_EQ(song->GetConductor()->GetMeasureAt(1)->GetMeter(), CMeterDef(3, 4));
}

}  // namespace
}  // namespace musicxmltest
