// Dynamics, rehearsal and style marks, sound changes, fingerings, free texts
// and symbols, the tempo edit record and the hand-split work records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/BiabStyle.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/HandSplitNode.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/TempoEditValue.h"

namespace symboltest {
namespace {

using tinyxml2::XMLElement;

class Marks : public ::testing::Test {
protected:
    SymbolScene scene{1, 3};
    void SetUp() override { scene.Engrave(0, 3); }

    CDynamicMark* Dynamic(LONG measure, LONG tick, LONG type, LONG placement) {
        CDynamicMark* mark = CDynamicMark::AddDynamicMark(scene.Score(), scene.m_tracks[0],
                                                          CLocation(measure, CSlice::FromTicks(tick)));
        auto* engraved = static_cast<FakeDynamic*>(mark->GetEngrave());
        engraved->m_type = type;
        mark->SetPlacement(placement);
        return mark;
    }
};

TEST_F(Marks, DynamicPlacementsChooseRows) {
    CDynamicMark* mark = Dynamic(0, 0, 6, 3);
    EXPECT_EQ(mark->GetKind(), 9);
    // The offset is made non-zero first, so the zeros read back below show that changing the
    // placement drops an offset the user gave for the old row.
    mark->SetMarkOffset(30, 40);
    mark->SetPlacement(4);
    EXPECT_EQ(mark->GetKind(), 16);
    const auto& below = scene.Measure(0, 0)->GetCellsOfKind(16);
    EXPECT_NE(std::find(below.begin(), below.end(), mark), below.end());
    // The old row must be empty as well: changing from placement 3 to 4 moves the mark from kind 9
    // to kind 16 and does not list it twice.
    EXPECT_TRUE(scene.Measure(0, 0)->GetCellsOfKind(9).empty());
    // Starting at -1 makes an output that was never written differ from the expected 0.
    LONG x = -1, y = -1;
    mark->GetMarkOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(CDynamicMark::FindDynamicMark(scene.Score(), scene.m_tracks[0], 0, CSlice(0, 1920)), mark);
    // A placement outside the table is read as below.
    EXPECT_EQ(CDynamicMark::KindOfPlacement(9), 16);
    // The mark is still at placement 4 here, which counts in row spacing; placement 1 below does
    // not.
    EXPECT_FALSE(mark->StaysOutOfRowSpacing());
    mark->SetPlacement(1);
    EXPECT_TRUE(mark->StaysOutOfRowSpacing());
}

TEST_F(Marks, DynamicsInMusicXml) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CDynamicMark* onNote = Dynamic(0, 0, 6, 1);
    // No chord stands at 480 or 960, so these marks can't hang on a note and become directions of
    // the measure. Of the types used, 6 comes out as mf, 17 as the word "crescendo" and 11 as sp.
    CDynamicMark* direction = Dynamic(0, 480, 6, 3);
    CDynamicMark* words = Dynamic(0, 960, 17, 1);
    CDynamicMark* sp = Dynamic(1, 0, 11, 4);
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    context.SetDC(scene.DC());
    XMLElement* measure = doc.NewElement("measure");
    doc.InsertEndChild(measure);
    XMLElement* note = doc.NewElement("note");
    measure->InsertEndChild(note);
    context.RegisterNode(scene.Measure(0, 0), measure);
    // Both measures are registered to one XML element, so the mark of measure 1 lands in the same
    // list of directions as those of measure 0.
    context.RegisterNode(scene.Measure(1, 0), measure);
    context.RegisterNode(chord->GetFirstNoteHead(), note);
    // The four marks are exported in both passes, eight calls in all, and yet three directions are
    // expected. A mark must therefore write itself in one pass and stay silent in the other.
    for (LONG pass : {9, 20})
        for (CDynamicMark* m : {onNote, direction, words, sp}) {
            context.SetPass(pass);
            m->ExportMusicXml(context);
        }
    XMLElement* dynamics = note->FirstChildElement("notations")->FirstChildElement("dynamics");
    ASSERT_NE(dynamics, nullptr);
    EXPECT_STREQ(dynamics->Attribute("placement"), "above");
    EXPECT_NE(dynamics->FirstChildElement("mf"), nullptr);
    std::vector<XMLElement*> directions;
    for (XMLElement* d = measure->FirstChildElement("direction"); d; d = d->NextSiblingElement("direction"))
        directions.push_back(d);
    ASSERT_EQ(directions.size(), 3u);
    EXPECT_STREQ(directions[0]->Attribute("placement"), "above");
    EXPECT_NE(
        directions[0]->FirstChildElement("direction-type")->FirstChildElement("dynamics")->FirstChildElement("mf"),
        nullptr);
    // The mark's position within the measure comes out unscaled: slice 480 gives an offset of 480.
    EXPECT_STREQ(directions[0]->FirstChildElement("offset")->GetText(), "480");
    EXPECT_STREQ(directions[1]->FirstChildElement("direction-type")->FirstChildElement("words")->GetText(),
                 "crescendo");
    // MusicXML has no dynamics element named sp, so the text has to travel inside other-dynamics.
    XMLElement* other = directions[2]
                            ->FirstChildElement("direction-type")
                            ->FirstChildElement("dynamics")
                            ->FirstChildElement("other-dynamics");
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetText(), "sp");
}

TEST_F(Marks, RehearsalAndStyleMarks) {
    CRehearsalMark* a = CRehearsalMark::AddRehearsalMark(scene.Score(), scene.m_tracks[0],
                                                         CLocation(0, CSlice(0, 1920)));
    CRehearsalMark* b = CRehearsalMark::AddRehearsalMark(scene.Score(), scene.m_tracks[0],
                                                         CLocation(2, CSlice(0, 1920)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // An empty mark still has a box the size of "X" and the margins.
    const CRect box = a->GetBox(scene.DC());
    EXPECT_EQ(box.left, -36);
    EXPECT_EQ(box.top, -24);
    EXPECT_GT(box.right, 36);
    a->SetText("A");
    b->SetText("A");
    // Both marks are called "A"; the search returns the one in the earlier measure. It is
    // case-sensitive, so "a" finds nothing.
    EXPECT_EQ(CRehearsalMark::FindRehearsalMarkByName(scene.Score(), "A"), a);
    EXPECT_EQ(CRehearsalMark::FindRehearsalMarkByName(scene.Score(), "a"), nullptr);
    std::vector<CRehearsalMark*> marks;
    CRehearsalMark::CollectRehearsalMarks(scene.Score(), marks);
    EXPECT_EQ(marks, (std::vector<CRehearsalMark*>{a, b}));

    // Keeps the strings in plain members and ignores the undo manager, so the test can change the
    // file behind the mark's back.
    struct FakeStyle : FakeLink<CEngraveStyleMarkLink> {
        std::string GetStyleFile() const override { return m_file; }
        void SetStyleFile(CUndoManager*, const std::string& path) override { m_file = path; }
        std::string GetSecondText() const override { return m_second; }
        void SetSecondText(CUndoManager*, const std::string& text) override { m_second = text; }
        LONG GetFontIndex() const override { return 0; }
        void SetFontIndex(CUndoManager*, LONG) override {}
        std::string m_file, m_second;
    } style;
    const std::string file = "C:\\STYLES\\JAZZSWG.STY", second = "swing";
    // The displayed text joins the bare style name and the second text: the directory and ".STY"
    // are cut from the path, leaving "JAZZSWG", then ": swing" follows.
    auto* mark = new CBiabStyle(nullptr, &scene.Score(), scene.m_tracks[0], 1, CSlice(0, 1920), &file, &second, &style);
    EXPECT_EQ(mark->GetDisplayedText(), "JAZZSWG: swing");
    // The member is written directly, without telling the mark, so the text must be read through
    // the link on each call. "A.S" stays whole, so the name is not simply cut at its last dot.
    style.m_file = "A.S";
    EXPECT_EQ(mark->GetDisplayedText(), "A.S: swing");
    scene.Score().DeleteAllPages(false, false);  // before the engraved stand-in goes
}

TEST_F(Marks, SoundChanges) {
    CInstrumentSoundChange* change = CInstrumentSoundChange::AddInstrumentSoundChange(scene.Score(), scene.m_tracks[0],
                                                                                      CLocation(0, CSlice(0, 1920)));
    ASSERT_NE(change, nullptr);
    change->SetMode(2);
    // Channels are stored from 0 and shown from 1, so 9 reads "ch 10".
    change->SetChannel(9);
    EXPECT_EQ(change->GetModeLabel(), "ch 10");
    change->SetMode(1);
    change->SetKeySwitchNote(60);
    // Only the prefix is compared, which leaves the way the note itself is spelled open.
    EXPECT_EQ(change->GetModeLabel().substr(0, 3), "ks ");
    // With the signs hidden (no application to say otherwise) only a label shows.
    CRect bounds;
    change->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty() || bounds.IsRectNull());
    change->SetLabelText("Strings");
    change->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_FALSE(bounds.IsRectEmpty());
    // Moving onto a column that holds a change of the track does nothing.
    scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    // The chord gives measure 0 a column at 480, and this call puts a second change there. The
    // first change, at 0, now has an occupied neighbour to the right, so the move is refused and
    // returns false.
    CInstrumentSoundChange::AddInstrumentSoundChange(scene.Score(), scene.m_tracks[0], CLocation(0, CSlice(480, 1920)));
    EXPECT_FALSE(change->MoveToNeighbourSlice(true));
}

TEST_F(Marks, FingeringsShowAtMostFive) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{60, 10}, {62, 9}, {64, 8}, {65, 7}, {67, 6}, {69, 5}}, 0);
    LONG finger = 1;
    // Fingers 1 to 6 are given in the order of GetNoteHeads, so the test does not depend on which
    // way the chord sorts its pitches. Five are collected, and a 5 in the last place shows that
    // the order was kept and the sixth was left out.
    for (CNoteHead* h : chord->GetNoteHeads()) scene.NoteOf(h)->m_finger = finger++;
    std::array<LONG, 5> fingers{}, substitutes{};
    EXPECT_EQ(CFingering::CollectFingers(fingers, substitutes, chord->GetChordCell()), 5);
    EXPECT_EQ(fingers[4], 5);
}

TEST_F(Marks, FreeTextsAndSymbolsInMusicXml) {
    FakeFreeText end, middle, text;
    // The anchor decides what the export does with a symbol. This one lies after the end of the
    // measure and becomes a right barline; the one at 480 has no barline to go to.
    end.m_anchor = CSlice(kSliceAfterEnd, 90);
    auto* fermata = new CSymbol(scene.Measure(0, 0), &end);
    fermata->SetSymbolCode(165);
    // The code is stored as text: a backslash followed by the decimal digits, four characters for
    // 165. GetSymbolCode reads the number back from it.
    EXPECT_EQ(end.m_text, "\\165");
    EXPECT_EQ(fermata->GetSymbolCode(), 165);
    middle.m_anchor = CSlice(480, 1920);
    auto* segno = new CSymbol(scene.Measure(0, 0), &middle);
    segno->SetSymbolCode(37);
    text.m_text = "dolce";
    text.m_x = 64;
    auto* words = new CFreeText(scene.Measure(0, 0), &text);
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    XMLElement* measure = doc.NewElement("measure");
    doc.InsertEndChild(measure);
    context.RegisterNode(scene.Measure(0, 0), measure);
    fermata->ExportMusicXml(context);
    segno->ExportMusicXml(context);
    words->ExportMusicXml(context);
    XMLElement* barline = measure->FirstChildElement("barline");
    ASSERT_NE(barline, nullptr);
    EXPECT_STREQ(barline->Attribute("location"), "right");
    EXPECT_NE(barline->FirstChildElement("fermata"), nullptr);
    EXPECT_EQ(barline->NextSiblingElement("barline"), nullptr);  // no segno in the middle of a measure
    // The segno was exported before the words, so finding "dolce" in the first direction also
    // shows that the segno left none ahead of it. The text's x of 64 comes out as a relative-x of
    // 10.
    XMLElement* direction = measure->FirstChildElement("direction");
    ASSERT_NE(direction, nullptr);
    XMLElement* w = direction->FirstChildElement("direction-type")->FirstChildElement("words");
    EXPECT_STREQ(w->GetText(), "dolce");
    EXPECT_STREQ(w->Attribute("relative-x"), "10");
    EXPECT_STREQ(w->Attribute("halign"), "left");
    // A box margin of 0 grows nothing; below 0 there is no box.
    CRect plain, boxed;
    words->GetBounds(plain, scene.DC(), 0, false);
    // The margin is added on both sides, so 12 makes the box 2 * 12 = 24 wider.
    text.m_box = 12;
    words->GetBounds(boxed, scene.DC(), 0, false);
    EXPECT_EQ(boxed.Width(), plain.Width() + 24);
    scene.Score().DeleteAllPages(false, false);  // before the engraved stand-ins go
}

TEST_F(Marks, DraggedFreeTextsFollowThePointer) {
    for (LONG m = 0; m < 3; ++m)
        for (LONG q = 0; q < 4; ++q) scene.AddChord(m, 0, q * 480, 0, {{67, 5}}, 0);
    // Column positions are needed below, so the layout has to run after the twelve chords are in,
    // one on each quarter of each measure.
    scene.LayOut();
    FakeFreeText text;
    text.m_text = "dolce";
    text.m_y = -96;
    auto* words = new CFreeText(scene.Measure(0, 0), &text);
    const CPoint before = words->GetTextOrigin(scene.DC());
    // Within the measure: a later anchor, the text where it was dropped.
    LONG changed = 0;
    // The distance from the first column to the second. Dragging by this plus 4 lands just past
    // the column at 480: the anchor jumps there, and the remaining 4 must go into the text's own
    // offset for it to stay under the pointer.
    const LONG beat = scene.Measure(0, 0)->GetVerticalMeasure()->GetXOfPosition(CSlice(480, 1920)) -
                      scene.Measure(0, 0)->GetVerticalMeasure()->GetXOfPosition(CSlice(0, 1920));
    words->MoveBy(beat + 4, 10, scene.DC(), changed, 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(words->GetMeasure(), scene.Measure(0, 0));
    EXPECT_EQ(text.m_anchor, CSlice(480, 1920));
    EXPECT_EQ(words->GetTextOrigin(scene.DC()), before + CPoint(beat + 4, 10));
    // Still -1: a move inside the measure must not tell the engraved text to change measure.
    EXPECT_EQ(text.m_movedTo, -1);
    // Into the next measure: the engraved text moves with it.
    const CPoint here = words->GetTextOrigin(scene.DC());
    // Aims 20 units right of the next measure's left edge, measured from where the text stands
    // now. That is close to the first column, so the new anchor is slice 0 of measure 1.
    const LONG dx = scene.Measure(1, 0)->GetAbsoluteOrigin().x + 20 - here.x;
    words->MoveBy(dx, 0, scene.DC(), changed, 0);
    EXPECT_EQ(words->GetMeasure(), scene.Measure(1, 0));
    EXPECT_EQ(text.m_movedTo, 1);
    EXPECT_EQ(text.m_anchor, CSlice(0, 1920));
    EXPECT_EQ(words->GetTextOrigin(scene.DC()), here + CPoint(dx, 0));
    const auto& list = scene.Measure(1, 0)->GetFreeTexts();
    EXPECT_NE(std::find(list.begin(), list.end(), words), list.end());
    EXPECT_TRUE(scene.Measure(0, 0)->GetFreeTexts().empty());
    // `text` is a local and dies before the scene, so the drawn text that points at it has to go
    // first.
    scene.Score().DeleteAllPages(false, false);
}

TEST(TempoEdit, BeatsOfTheMeasuresMeter) {
    SymbolScene scene(1, 2, CMeterDef(6, 8));
    CTempoEditValue value;
    value.SetFromLocation(*scene.Conductor(), CLocation(0, CSlice(0, 1920)));
    // In 6/8 the beat is a dotted quarter, 3 * 240 = 720 ticks. At 120 quarters a minute that
    // makes 120 * 480 / 720 = 80 beats, and GetQuarterBpm converts back to 120.
    EXPECT_EQ(value.m_beatUnit, 720);
    EXPECT_EQ(value.m_tempo, 80);
    EXPECT_EQ(value.GetQuarterBpm(), 120);
    // The same value object is filled again from a scene with the default meter, so both the beat
    // unit and the tempo must be overwritten.
    SymbolScene common(1, 2);
    value.SetFromLocation(*common.Conductor(), CLocation(0, CSlice(0, 1920)));
    EXPECT_EQ(value.m_beatUnit, 480);
    EXPECT_EQ(value.m_tempo, 120);
    LONG field = 1200;
    // 1200 is refused while the last argument is false, and neither the tempo nor `field` changes;
    // the second call can therefore store the same 1200 once the argument is true.
    EXPECT_FALSE(value.Exchange(field, true, false));
    EXPECT_EQ(value.m_tempo, 120);
    EXPECT_TRUE(value.Exchange(field, true, true));
    EXPECT_EQ(value.m_tempo, 1200);
}

TEST(HandSplit, FlaggedRecordsFirstThenByCost) {
    CHandSplitNode start(0, nullptr, 72, 60, 0, 0, 2, 0, 2, 0, nullptr);
    EXPECT_EQ(start.m_cost, 0);
    start.m_cost = 40;
    CHandSplitNode next(500, nullptr, 0, 0, 55, 48, 0, 2, 0, 2, &start);
    // The cost is copied from the predecessor when the record is made. Raising the predecessor to
    // 99 afterwards does not reach it, so a predecessor's cost must be final before records are
    // chained to it.
    EXPECT_EQ(next.m_cost, 40);
    // Chaining a record does not raise its predecessor's count of successors.
    EXPECT_EQ(start.m_successors, 0);
    start.m_cost = 99;
    EXPECT_EQ(next.m_cost, 40);
    EXPECT_EQ(next.m_rightHighest, 0);
    EXPECT_EQ(next.m_leftNotes, 2);

    CHandSplitNode flagged(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), plain = flagged, cheap = flagged,
                                                                         negative = flagged, other = flagged;
    flagged.m_cost = 900, flagged.m_best = 7;
    plain.m_cost = 100;
    cheap.m_cost = 100;
    negative.m_cost = -5;
    other.m_cost = 900, other.m_best = 1;
    // qsort hands over the addresses of the elements, and the elements are themselves pointers, so
    // the comparison takes a pointer to a pointer. The lambda adds that level.
    auto compare = [](CHandSplitNode* a, CHandSplitNode* b) { return CompareHandSplitNodes(&a, &b); };
    EXPECT_EQ(compare(&flagged, &plain), -1);
    EXPECT_EQ(compare(&plain, &flagged), 1);
    EXPECT_EQ(compare(&plain, &cheap), 0);
    EXPECT_EQ(compare(&negative, &plain), -1);
    // Both are flagged at cost 900, with 7 and 1 in m_best. They tie, so only zero or non-zero
    // matters there and the number itself gives no rank.
    EXPECT_EQ(compare(&flagged, &other), 0);
    std::vector<CHandSplitNode*> batch = {&plain, &flagged, &negative, &other};
    std::qsort(batch.data(), batch.size(), sizeof(CHandSplitNode*), CompareHandSplitNodes);
    // qsort keeps no order between equal elements, so `flagged` and `other` may come out either
    // way round and only the flag is tested. `cheap` is left out of the batch because it ties with
    // `plain` and would leave the last place open.
    EXPECT_NE(batch[0]->m_best, 0u);
    EXPECT_NE(batch[1]->m_best, 0u);
    EXPECT_EQ(batch[2], &negative);
    EXPECT_EQ(batch[3], &plain);
}

}  // namespace
}  // namespace symboltest
