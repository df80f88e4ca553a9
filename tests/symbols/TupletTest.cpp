// Tuplets: chord order, bracket and placement, the line's snapping and
// slopes, and the MusicXML marks.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Tuplet.h"

namespace symboltest {
namespace {

class Tuplets : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override { scene.Engrave(0, 4); }

    // The chord joins the beam (made on the chord's measure when null).
    void Beam(CBeam*& beam, CChord* chord, LONG left, LONG right, LONG stemEnd) {
        if (!beam) beam = new CBeam(chord->GetMeasure());
        auto* node = new CBeamNode(chord);
        node->SetCounts(left, 0, right, 0);
        node->SetStemEnd(stemEnd);
        beam->AppendNode(node);
    }
    // Three eighths of a voice at ticks 0, 160, 320 of a measure.
    CTuplet* Triplet(LONG measure, int voice, std::vector<Note> notes, LONG stem, bool beamed) {
        auto* tuplet = new CTuplet(scene.Measure(measure, 0), CSlice(0, 1920), 3);
        CBeam* beam = nullptr;
        for (int i = 0; i < 3; ++i) {
            CChord* c = scene.AddChord(measure, 0, 160 * i, voice, {notes[size_t(i)]}, 1, 0, stem);
            if (beamed) Beam(beam, c, i > 0 ? 1 : 0, i < 2 ? 1 : 0, stem == kStemUp ? -64 : 320);
            tuplet->AddChord(c);
        }
        return tuplet;
    }
};

TEST_F(Tuplets, ChordsStayInTimeOrder) {
    auto* tuplet = new CTuplet(scene.Measure(0, 0), CSlice(0, 1920), 3);
    CChord* third = scene.AddChord(0, 0, 320, 0, {{67, 5}}, 1);
    CChord* first = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 1);
    CChord* second = scene.AddChord(0, 0, 160, 0, {{67, 5}}, 1);
    tuplet->AddChord(third);
    tuplet->AddChord(first);
    tuplet->AddChord(second);
    EXPECT_EQ(tuplet->GetFirstChord(), first);
    EXPECT_EQ(first->GetNextInTuplet(), second);
    EXPECT_EQ(second->GetNextInTuplet(), third);
    EXPECT_EQ(tuplet->GetLastChord(), third);
    CChord* again = scene.AddChord(0, 0, 160, kVoiceUpper, {{72, 3}}, 1);
    EXPECT_THROW(tuplet->AddChord(again), COndrelException);
}

TEST_F(Tuplets, BracketAndPlacement) {
    // Three beamed eighths, stems up, nothing beamed beyond them: no bracket, above.
    CTuplet* plain = Triplet(0, 0, {{67, 5}, {69, 4}, {71, 3}}, kStemUp, true);
    plain->UpdatePlacement(scene.DC());
    EXPECT_FALSE(plain->HasBracket());
    EXPECT_TRUE(plain->IsAbove());
    EXPECT_EQ(plain->GetHookLength(), 64);
    // Unbeamed notes get a bracket.
    CTuplet* loose = Triplet(1, 0, {{67, 5}, {69, 4}, {71, 3}}, kStemUp, false);
    loose->UpdatePlacement(scene.DC());
    EXPECT_TRUE(loose->HasBracket());
    // Voice 2 stands below even with stems up; stems down in voice 0 put it below too.
    CTuplet* lower = Triplet(2, kVoiceLower, {{60, 10}, {62, 9}, {64, 8}}, kStemUp, true);
    lower->UpdatePlacement(scene.DC());
    EXPECT_FALSE(lower->IsAbove());
    CTuplet* down = Triplet(3, 0, {{74, 2}, {76, 1}, {77, 0}}, kStemDown, true);
    down->UpdatePlacement(scene.DC());
    EXPECT_FALSE(down->IsAbove());
    // A beam that goes on past the group asks for a bracket.
    plain->GetLastChord()->GetBeamNode()->SetCounts(1, 0, 1, 0);
    plain->UpdatePlacement(scene.DC());
    EXPECT_TRUE(plain->HasBracket());
}

TEST_F(Tuplets, EqualStemCountsStandAbove) {
    auto* tuplet = new CTuplet(scene.Measure(0, 0), CSlice(0, 1920), 4);
    const LONG stems[] = {kStemUp, kStemDown, kStemUp, kStemDown};
    for (int i = 0; i < 4; ++i) tuplet->AddChord(scene.AddChord(0, 0, 120 * i, 0, {{67, 5}}, 2, 0, stems[i]));
    tuplet->UpdatePlacement(scene.DC());
    EXPECT_TRUE(tuplet->IsAbove());
}

TEST_F(Tuplets, BracketsSnapToTheStaffAndSlopesAreBounded) {
    // Chords whose tops lie inside the staff near its top line: with a bracket the line stands as if they were at 0.
    CTuplet* tuplet = Triplet(0, 0, {{62, 9}, {62, 9}, {62, 9}}, kStemUp, false);
    tuplet->UpdatePlacement(scene.DC());
    ASSERT_TRUE(tuplet->HasBracket());
    LONG top = 0, bottom = 0, a = 0, b = 0;
    tuplet->GetFirstChord()->GetVerticalExtent(scene.DC(), false, true, true, top, bottom, a, b);
    ASSERT_GT(top, 0);
    ASSERT_LT(top, 160);
    const LONG x1 = tuplet->GetStartX(scene.DC()), x2 = tuplet->GetEndX(scene.DC());
    LONG y1 = 0, y2 = 0;
    tuplet->ComputeYAbove(scene.DC(), x1, x2, y1, y2);
    EXPECT_LT(y1, 0);
    EXPECT_EQ(y1, y2);

    // Eight steps apart over a short width: the slope is exactly 15/100.
    CTuplet* steep = Triplet(1, 0, {{60, 10}, {67, 6}, {72, 2}}, kStemDown, false);
    steep->UpdatePlacement(scene.DC());
    steep->m_above = false;
    const LONG s1 = steep->GetStartX(scene.DC()), s2 = steep->GetEndX(scene.DC());
    steep->ComputeYBelow(scene.DC(), s1, s2, y1, y2);
    EXPECT_EQ(y2 - y1, LONG(std::int64_t(-15) * (s2 - s1) / 100));
    // One step over a wide group: flat.
    CTuplet* flat = new CTuplet(scene.Measure(2, 0), CSlice(0, 1920), 3);
    flat->AddChord(scene.AddChord(2, 0, 0, 0, {{67, 5}}, 1, 0, kStemUp));
    CChord* far = scene.AddChord(2, 0, 1440, 0, {{69, 4}}, 1, 0, kStemUp);
    flat->AddChord(far);
    // Spaced wide, whatever the columns' minimum gap.
    scene.Part()->SetHorizontalSpacing(nullptr, 200);
    scene.LayOut();
    flat->UpdatePlacement(scene.DC());
    flat->ComputeYAbove(scene.DC(), flat->GetStartX(scene.DC()), flat->GetEndX(scene.DC()), y1, y2);
    EXPECT_EQ(y1, y2);
}

TEST_F(Tuplets, MusicXmlMarksStartAndStop) {
    CTuplet* tuplet = Triplet(0, 0, {{67, 5}, {69, 4}, {71, 3}}, kStemUp, true);
    tuplet->UpdatePlacement(scene.DC());
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    std::vector<tinyxml2::XMLElement*> notes;
    for (CChord* c = tuplet->GetFirstChord(); c; c = c->GetNextInTuplet()) {
        notes.push_back(doc.NewElement("note"));
        doc.InsertEndChild(notes.back());
        context.RegisterNode(c->GetFirstNoteHead(), notes.back());
    }
    context.SetPass(2);
    tuplet->ExportMusicXml(context);
    EXPECT_EQ(notes[0]->FirstChildElement("notations"), nullptr);
    context.SetPass(3);
    tuplet->ExportMusicXml(context);
    auto* start = notes[0]->FirstChildElement("notations")->FirstChildElement("tuplet");
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->Attribute("type"), "start");
    EXPECT_STREQ(start->Attribute("number"), "1");
    EXPECT_STREQ(start->Attribute("bracket"), "no");  // whether a bracket is shown
    EXPECT_STREQ(start->Attribute("line-shape"), "straight");
    EXPECT_STREQ(start->Attribute("show-number"), "actual");
    EXPECT_STREQ(start->Attribute("placement"), "above");
    EXPECT_EQ(notes[1]->FirstChildElement("notations"), nullptr);
    auto* stop = notes[2]->FirstChildElement("notations")->FirstChildElement("tuplet");
    ASSERT_NE(stop, nullptr);
    EXPECT_STREQ(stop->Attribute("type"), "stop");
    tuplet->m_bracket = true;
    tinyxml2::XMLElement* other = doc.NewElement("note");
    context.RegisterNode(tuplet->GetFirstChord()->GetFirstNoteHead(), other);
    tuplet->ExportMusicXml(context);
    EXPECT_STREQ(other->FirstChildElement("notations")->FirstChildElement("tuplet")->Attribute("bracket"), "yes");
}

}  // namespace
}  // namespace symboltest
