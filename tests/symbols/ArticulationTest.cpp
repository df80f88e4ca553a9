// Articulations: the order of marks in a record, what a rest keeps, where
// the marks stand, and their MusicXML.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"

namespace symboltest {
namespace {

class Articulations : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override { scene.Engrave(0, 4); }

    FakeArticulation* Record(LONG first, LONG second = 99) {
        scene.m_articulations.push_back(std::make_unique<FakeArticulation>());
        FakeArticulation* r = scene.m_articulations.back().get();
        r->m_first = first;
        r->m_second = second;
        r->m_flip = true;  // single-voice records place marks on the note-head side
        return r;
    }
    FakeArticulation* RecordOf(CChord* chord) {
        auto it = scene.m_services.m_articulations.find(
            FakeServices::KeyOf(scene.m_tracks[0], chord->GetChordLocation(), chord->m_voice));
        return it == scene.m_services.m_articulations.end() ? nullptr : it->second.get();
    }
};

TEST_F(Articulations, MarksKeepTheLargerKindFirst) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    chord->AddArticulationMark(0, false);
    FakeArticulation* r = RecordOf(chord);
    ASSERT_NE(r, nullptr);
    const struct {
        LONG add;
        LONG first;
        LONG second;
    } steps[] = {{2, 2, 0}, {3, 3, 2}, {1, 3, 1}};
    for (const auto& s : steps) {
        chord->AddArticulationMark(s.add, false);
        EXPECT_EQ(r->m_first, s.first) << "after adding " << s.add;
        EXPECT_EQ(r->m_second, s.second) << "after adding " << s.add;
    }
    // The same kind with the same flip changes nothing; with the other flip it only flips.
    const int changes = r->m_changes;
    chord->AddArticulationMark(3, false);
    EXPECT_EQ(r->m_changes, changes);
    chord->AddArticulationMark(3, true);
    EXPECT_TRUE(r->m_flip);
    EXPECT_EQ(r->m_first, 3);
    EXPECT_EQ(r->m_second, 1);
    // Removing the first mark moves the second up; replacing leaves one mark.
    chord->RemoveArticulationMark(3);
    EXPECT_EQ(r->m_first, 1);
    EXPECT_EQ(r->m_second, 99);
    chord->ReplaceArticulationMarks(9, false);
    EXPECT_EQ(r->m_first, 9);
    EXPECT_EQ(r->m_second, 99);
}

TEST_F(Articulations, RestsShowTheirFermatasAndLoseNoMark) {
    CRest* rest = scene.AddRest(0, 0, 0, 0, 0);
    FakeArticulation* staccato = Record(0);
    EXPECT_EQ(CArticulation::CreateFromRecord(rest, staccato), nullptr);
    EXPECT_FALSE(staccato->m_deleted);  // the pass deletes nothing the user did not delete
    for (LONG fermata : {9, 10}) {
        CRest* r = scene.AddRest(1, 0, 480 * (fermata - 9), 0, 0);
        FakeArticulation* record = Record(fermata, 0);
        CArticulation* a = CArticulation::CreateFromRecord(r, record);
        ASSERT_NE(a, nullptr) << fermata;
        EXPECT_EQ(a->GetFirstKind(), fermata);
        EXPECT_EQ(a->GetSecondKind(), 99);
        EXPECT_EQ(record->m_second, 0);
        EXPECT_EQ(r->GetArticulation(), a);
    }
    // Kinds no song should hold make nothing.
    CChord* chord = scene.AddChord(2, 0, 0, 0, {{67, 5}}, 0);
    EXPECT_EQ(CArticulation::CreateFromRecord(chord, Record(57)), nullptr);
    EXPECT_EQ(CArticulation::CreateFromRecord(chord, Record(0, -4)), nullptr);
    EXPECT_NE(CArticulation::CreateFromRecord(chord, Record(0)), nullptr);
}

TEST_F(Articulations, PlacesAboveAndBelow) {
    const LONG staffHeight = scene.ScrivelDC().Metrics().staffHeightLogical;
    // Inside the staff a mark moves into the middle of a space.
    CChord* up = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    ASSERT_EQ(up->m_stemDirection, kStemUp);
    auto* dot = new CArticulation(up, Record(0));
    EXPECT_FALSE(dot->IsAbove());
    CPoint at = dot->GetPosition(scene.DC());
    EXPECT_EQ(((at.y - 32) % 64 + 64) % 64, 0);
    EXPECT_GE(at.y, up->GetFirstNoteHead()->m_step * 32);
    // A fermata above a chord inside the staff ends at -32 or higher.
    CChord* mid = scene.AddChord(0, 0, 480, 0, {{72, 3}}, 0);
    auto* fermata = new CArticulation(mid, Record(9));
    EXPECT_TRUE(fermata->IsAbove());
    EXPECT_LE(fermata->GetPosition(scene.DC()).y, -32);
    // Voice 2 takes its fermata below, at least 32 under the bottom line.
    CChord* lower = scene.AddChord(0, 0, 960, kVoiceLower, {{64, 7}}, 0);
    auto* below = new CArticulation(lower, Record(9));
    EXPECT_FALSE(below->IsAbove());
    EXPECT_GE(below->GetPosition(scene.DC()).y, staffHeight + 32);
    // A dragged mark keeps its offset.
    FakeArticulation* moved = Record(2);
    moved->m_y = 20;
    CChord* other = scene.AddChord(1, 0, 0, 0, {{67, 5}}, 0);
    auto* tenuto = new CArticulation(other, moved);
    const LONG y = tenuto->GetPosition(scene.DC()).y;
    moved->m_y = 0;
    EXPECT_NE(tenuto->GetPosition(scene.DC()).y, y);
}

TEST_F(Articulations, MusicXmlPasses) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    auto* marks = new CArticulation(chord, Record(2, 0));
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    tinyxml2::XMLElement* note = doc.NewElement("note");
    doc.InsertEndChild(note);
    context.RegisterNode(chord->GetFirstNoteHead(), note);
    for (LONG pass : {7, 10}) {
        context.SetPass(pass);
        marks->ExportMusicXml(context);
    }
    EXPECT_EQ(note->FirstChildElement("notations"), nullptr);
    context.SetPass(8);
    marks->ExportMusicXml(context);
    auto* articulations = note->FirstChildElement("notations")->FirstChildElement("articulations");
    ASSERT_NE(articulations, nullptr);
    // Tenuto with staccato is one detached-legato, not doubled.
    ASSERT_NE(articulations->FirstChildElement("detached-legato"), nullptr);
    EXPECT_EQ(articulations->FirstChildElement("staccato"), nullptr);
    EXPECT_EQ(articulations->FirstChildElement("tenuto"), nullptr);
    EXPECT_STREQ(articulations->FirstChildElement("detached-legato")->Attribute("placement"), "below");

    // Harmonic and staccato: one technical mark in pass 7, one articulation in pass 8.
    CChord* other = scene.AddChord(1, 0, 0, 0, {{67, 5}}, 0);
    auto* both = new CArticulation(other, Record(5, 0));
    tinyxml2::XMLElement* second = doc.NewElement("note");
    context.RegisterNode(other->GetFirstNoteHead(), second);
    for (LONG pass : {7, 8, 10}) {
        context.SetPass(pass);
        both->ExportMusicXml(context);
    }
    auto* notations = second->FirstChildElement("notations");
    ASSERT_NE(notations, nullptr);
    EXPECT_NE(notations->FirstChildElement("technical")->FirstChildElement("harmonic"), nullptr);
    EXPECT_NE(notations->FirstChildElement("articulations")->FirstChildElement("staccato"), nullptr);
    EXPECT_EQ(notations->FirstChildElement("fermata"), nullptr);
}

}  // namespace
}  // namespace symboltest
