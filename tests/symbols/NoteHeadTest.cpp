// Note heads: staff pitches, head glyphs and sides, drum heads, enharmonic
// steps, lighting, MusicXML notes and the note-level edits.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QPainter>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/ScrivelLayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolScoreServices.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"
#include "undo/UndoManager.h"

namespace symboltest {
namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

class NoteHeads : public ::testing::Test {
protected:
    SymbolScene scene{2, 4};
    void SetUp() override { scene.Engrave(0, 4); }

    // Writes the chord (pass 0) into a measure element of its own.
    XMLElement* Export(CChord* chord, XMLDocument& doc, LONG pass = 0) {
        XMLElement* measure = doc.NewElement("measure");
        doc.InsertEndChild(measure);
        CMusicXmlExportContext context(doc);
        context.RegisterNode(chord->GetMeasure(), measure);
        context.SetPass(pass);
        chord->ExportMusicXml(context);
        return measure;
    }
};

TEST_F(NoteHeads, StaffPositionsGiveThePitchesOfTheClefAndKey) {
    CMeasure* measure = scene.Measure(0, 0);
    const CSlice start(0, 1920);
    EXPECT_EQ(measure->GetPitchAtPosition(start, 0, false), 77);
    EXPECT_EQ(measure->GetPitchAtPosition(start, 8, false), 64);
    EXPECT_EQ(measure->GetPitchAtPosition(start, -2, false), 81);
    CTrackMeasure* tm = scene.m_tracks[0]->GetMeasure(1, nullptr, CreateMissing::No);
    tm->SetClef(nullptr, 354);
    tm->SetKeySignature(nullptr, 2, 1, 1);
    // Bass clef with F sharp and C sharp: the F on step 2 is F sharp 3.
    EXPECT_EQ(scene.Measure(1, 0)->GetPitchAtPosition(start, 2, false), 54);
}

TEST_F(NoteHeads, GlyphsAndSidesOfSeconds) {
    CChord* up = scene.AddChord(0, 0, 0, 0, {{67, 5}, {69, 4}}, 0, 0, kStemUp);
    ASSERT_EQ(up->m_stemDirection, kStemUp);
    // Up stem: the lower head stays left of the stem, the upper one goes right.
    EXPECT_FALSE(scene.Head(up, 1)->m_flipped);
    EXPECT_TRUE(scene.Head(up, 0)->m_flipped);
    EXPECT_TRUE(scene.Head(up, 1)->IsLeftOfStem());
    EXPECT_FALSE(scene.Head(up, 0)->IsLeftOfStem());
    CRect left, right;
    scene.Head(up, 1)->GetBounds(left, scene.DC(), 0, true);
    scene.Head(up, 0)->GetBounds(right, scene.DC(), 0, true);
    EXPECT_GT(right.left, left.left + left.Width() / 2);

    CChord* down = scene.AddChord(0, 0, 480, 0, {{72, 3}, {74, 2}}, -1);
    ASSERT_EQ(down->m_stemDirection, kStemDown);
    EXPECT_FALSE(scene.Head(down, 0)->m_flipped);
    EXPECT_TRUE(scene.Head(down, 1)->m_flipped);
    scene.Head(down, 0)->GetBounds(right, scene.DC(), 0, true);
    scene.Head(down, 1)->GetBounds(left, scene.DC(), 0, true);
    EXPECT_LT(left.left, right.left);
    // Kinds 1 to 4 are the breve, whole, half and filled glyphs; others are glyphs themselves.
    const std::pair<LONG, LONG> kinds[] = {{1, 68}, {2, 69}, {3, 70}, {4, 71}, {0, 0}, {225, 225}};
    for (auto [kind, glyph] : kinds) {
        down->m_headKind = kind;
        EXPECT_EQ(scene.Head(down, 0)->GetHeadGlyph(), glyph) << kind;
    }
    // The user's head shape wins over the chord's kind.
    scene.NoteOf(scene.Head(down, 0))->m_shape = 227;
    EXPECT_EQ(scene.Head(down, 0)->GetHeadGlyph(), 227);
}

TEST_F(NoteHeads, DrumStavesTurnAccidentalsIntoHeads) {
    scene.m_tracks[1]->SetDrumSettings(nullptr, 1, 5, 0, 0);
    CChord* chord = scene.AddChord(0, 1, 0, 0, {{38, 4}}, 0);
    CNoteHead* head = chord->GetFirstNoteHead();
    head->SetAccidentalCode(4);
    EXPECT_EQ(head->GetAccidentalCode(), 44);
    EXPECT_EQ(head->GetHeadGlyph(), 231);
    head->SetAccidentalCode(16);
    EXPECT_EQ(head->GetAccidentalCode(), 16);
}

TEST_F(NoteHeads, EnharmonicSteps) {
    // C sharp raised once is D flat a step higher; raised again the table repeats itself: refused.
    LONG step = 9, accidental = 1;
    EXPECT_TRUE(CNoteHead::EnharmonicStep(61, 1, step, accidental));
    EXPECT_EQ(accidental, 4);
    EXPECT_EQ(step, 8);
    EXPECT_FALSE(CNoteHead::EnharmonicStep(61, 1, step, accidental));
    EXPECT_EQ(step, 8);
    // Lowering twice from D natural: C double sharp, then back refused? Down from C double sharp is B triple: none.
    step = 8, accidental = 3;
    EXPECT_TRUE(CNoteHead::EnharmonicStep(62, -1, step, accidental));
    EXPECT_EQ(accidental, 2);
    EXPECT_EQ(step, 9);
}

TEST_F(NoteHeads, StoredSpellingsRespellTheHead) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{61, 9, 1}}, 0);
    CNoteHead* head = chord->GetFirstNoteHead();
    FakeNote* note = scene.NoteOf(head);
    CNoteHead::CStoredSpellingOptions options;
    options.clef = chord->m_clef;
    options.clear = true;
    int asked = -1;
    const auto rule = [&](int pitch, LONG letter, LONG& step, LONG& accidental) {
        asked = pitch;
        if (letter != 'D') return false;
        step = 8, accidental = 4;
        return true;
    };
    // No stored spelling: nothing happens.
    head->ApplyStoredSpelling(options, rule);
    EXPECT_EQ(asked, -1);
    // A relative spelling one step up: C sharp becomes D flat.
    note->m_hasSpelling = true, note->m_explicit = false, note->m_spelling = 1;
    head->ApplyStoredSpelling(options, rule);
    EXPECT_EQ(head->GetAccidentalCode(), 4);
    EXPECT_EQ(head->m_step, 8);
    EXPECT_TRUE(note->m_hasSpelling);
    // Once more it changes nothing: while the undo context replays the
    // spelling stays, otherwise the clear flag forgets it.
    options.replaying = true;
    head->ApplyStoredSpelling(options, rule);
    EXPECT_TRUE(note->m_hasSpelling);
    options.replaying = false;
    head->ApplyStoredSpelling(options, rule);
    EXPECT_FALSE(note->m_hasSpelling);
    // An explicit letter goes through the pass's rule with the written pitch.
    head->SetAccidentalCode(1);
    head->m_step = 9;
    note->m_hasSpelling = true, note->m_explicit = true, note->m_spelling = 'D';
    head->ApplyStoredSpelling(options, rule);
    EXPECT_EQ(asked, 61);
    EXPECT_EQ(head->GetAccidentalCode(), 4);
    EXPECT_EQ(head->m_step, 8);
    // A tied continuation under the same clef copies the head it continues.
    CChord* next = scene.AddChord(0, 0, 480, 0, {{61, 9, 1}}, 0);
    new CTie(head, next->GetFirstNoteHead());
    next->GetFirstNoteHead()->ApplyStoredSpelling(options, rule);
    EXPECT_EQ(next->GetFirstNoteHead()->GetAccidentalCode(), 4);
    EXPECT_EQ(next->GetFirstNoteHead()->m_step, 8);
}

TEST_F(NoteHeads, LateNotesAreNotLit) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CNoteHead* head = chord->GetFirstNoteHead();
    scene.NoteOf(head)->m_sincePlayed = 150;
    EXPECT_FALSE(head->SetPlaying(true));
    EXPECT_FALSE(head->HasFlags(kOndrelSounding));
    scene.NoteOf(head)->m_sincePlayed = 20;
    EXPECT_TRUE(head->SetPlaying(true));
    EXPECT_TRUE(head->HasFlags(kOndrelSounding));
    EXPECT_TRUE(head->SetPlaying(false));
    EXPECT_FALSE(head->HasFlags(kOndrelSounding));
}

TEST_F(NoteHeads, MusicXmlNotes) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{66, 7, 1}, {62, 9}}, 1, 1);
    scene.NoteOf(scene.Head(chord, 0))->m_velocity = 127;
    scene.NoteOf(scene.Head(chord, 1))->m_velocity = 64;
    auto* node = new CBeamNode(chord);
    node->SetCounts(0, 0, 1, 0);
    (new CBeam(chord->GetMeasure()))->AppendNode(node);
    XMLDocument doc;
    XMLElement* measure = Export(chord, doc);
    XMLElement* first = measure->FirstChildElement("note");
    ASSERT_NE(first, nullptr);
    XMLElement* second = first->NextSiblingElement("note");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(first->FirstChildElement("pitch")->FirstChildElement("step")->GetText()), "F");
    EXPECT_EQ(std::string(first->FirstChildElement("pitch")->FirstChildElement("alter")->GetText()), "1");
    EXPECT_EQ(std::string(first->FirstChildElement("pitch")->FirstChildElement("octave")->GetText()), "4");
    EXPECT_EQ(std::string(first->FirstChildElement("accidental")->GetText()), "sharp");
    EXPECT_EQ(std::string(first->FirstChildElement("type")->GetText()), "eighth");
    EXPECT_NE(first->FirstChildElement("dot"), nullptr);
    EXPECT_EQ(std::string(first->FirstChildElement("duration")->GetText()), "360");
    EXPECT_EQ(std::string(first->FirstChildElement("beam")->GetText()), "begin");
    EXPECT_EQ(first->FirstChildElement("chord"), nullptr);
    EXPECT_NE(second->FirstChildElement("chord"), nullptr);
    EXPECT_EQ(second->FirstChildElement("pitch")->FirstChildElement("alter"), nullptr);
    // Dynamics are percent of velocity 90, as MusicXML defines them.
    EXPECT_EQ(std::string(first->Attribute("dynamics")), "141");
    EXPECT_EQ(std::string(second->Attribute("dynamics")), "71");
}

// Score services whose tuplet zones last 960 ticks.
struct ZoneServices : CSymbolScoreServices {
    CObject* FindZoneAt(CTrack*, LONG, LONG, const CSlice&) override { return reinterpret_cast<CObject*>(this); }
    CSlice GetZoneStart(CObject*) override { return CSlice(0, 1920); }
    CSlice GetZoneEnd(CObject*) override { return CSlice(960, 1920); }
};

TEST_F(NoteHeads, MusicXmlTupletNormalTypes) {
    ZoneServices zones;
    CScoreServices::Register(&zones);
    CChord* third = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 1);
    third->SetWrittenLength(320);
    CChord* sixth = scene.AddChord(0, 0, 320, 0, {{67, 5}}, 2);
    sixth->SetWrittenLength(160);
    auto* tuplet = new CTuplet(scene.Measure(0, 0), CSlice(0, 1920), 3);
    tuplet->AddChord(third);
    tuplet->AddChord(sixth);
    EXPECT_EQ(tuplet->GetLength(), 960);
    XMLDocument doc;
    XMLElement* mod = Export(third, doc)->FirstChildElement("note")->FirstChildElement("time-modification");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(std::string(mod->FirstChildElement("actual-notes")->GetText()), "3");
    EXPECT_EQ(std::string(mod->FirstChildElement("normal-notes")->GetText()), "2");
    EXPECT_EQ(mod->FirstChildElement("normal-type"), nullptr);
    XMLDocument doc2;
    mod = Export(sixth, doc2)->FirstChildElement("note")->FirstChildElement("time-modification");
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(mod->FirstChildElement("normal-type"), nullptr);
    EXPECT_EQ(std::string(mod->FirstChildElement("normal-type")->GetText()), "quarter");
    CSymbolScoreServices::RegisterDefault();
}

TEST_F(NoteHeads, ChangePitchKeepsMidiRangeAndFollowsTheSelection) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{120, -12}, {67, 5}}, 0);
    CNoteHead* top = chord->GetFirstNoteHead();
    scene.Score().SelectObject(top, 0);
    EXPECT_TRUE(top->ChangePitch(125, false));
    EXPECT_EQ(scene.NoteOf(top)->m_pitch, 125);
    auto* handle = dynamic_cast<CNoteHeadPtr*>(scene.Score().FindSelectedPtr(top));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->m_pitch, 125);
    // A change past 127 is refused, never wrapped; the chord's change rolls back.
    EXPECT_FALSE(top->ChangePitch(130, false));
    EXPECT_EQ(scene.NoteOf(top)->m_pitch, 125);
    EXPECT_FALSE(chord->ChangePitch(5));
    EXPECT_EQ(scene.NoteOf(top)->m_pitch, 125);
    EXPECT_TRUE(chord->ChangePitch(-5));
    EXPECT_EQ(scene.NoteOf(top)->m_pitch, 120);
    EXPECT_EQ(scene.NoteOf(chord->GetLastNoteHead())->m_pitch, 62);
    scene.Score().ClearSelection(false);
}

TEST_F(NoteHeads, TimingEditsOfGraceNotesAndZeroLengthsAreRefused) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CNoteHead* head = chord->GetFirstNoteHead();
    for (auto [kind, code] : {std::pair{3, 2402}, std::pair{4, 2403}}) {
        chord->m_ornamentKind = kind;
        try {
            head->CanChangeTiming();
            ADD_FAILURE() << "grace kind " << kind << " allowed";
        } catch (const COndrelException& e) {
            EXPECT_EQ(e.GetCode(), code);
        }
        EXPECT_FALSE(head->ChangeDuration(240, 0, false));
    }
    chord->m_ornamentKind = 0;
    chord->m_performanceKind = 11;
    EXPECT_THROW(head->CanChangeTiming(), COndrelException);
    chord->m_performanceKind = 1;
    EXPECT_FALSE(head->ChangeDuration(0, 0, false));
    EXPECT_EQ(scene.NoteOf(head)->m_writtenLength, 0);
    EXPECT_TRUE(head->ChangeDuration(960, 2, false));
    EXPECT_EQ(scene.NoteOf(head)->m_writtenLength, 960);
    EXPECT_EQ(scene.NoteOf(head)->m_lengthMode, 2);
}

TEST_F(NoteHeads, MovingTheAttackPastTheReleaseIsRefused) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CUndoManager& undo = *scene.m_song.GetUndoManager();
    EXPECT_FALSE(chord->GetFirstNoteHead()->MoveNoteAttack(480, false, false, false, false));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 10100);
    EXPECT_FALSE(undo.IsTransactionOpen());
    EXPECT_TRUE(scene.m_services.m_addedNotes.empty());
    // A shorter move writes a new note of the remaining length.
    EXPECT_TRUE(chord->GetFirstNoteHead()->MoveNoteAttack(240, true, false, false, false));
    ASSERT_EQ(scene.m_services.m_addedValues.size(), 1u);
    EXPECT_EQ(scene.m_services.m_addedValues[0].length, 240);
    EXPECT_EQ(scene.m_services.m_addedValues[0].location, CLocation(0, CSlice(240, 1920)));
    EXPECT_TRUE(scene.NoteOf(chord->GetFirstNoteHead())->m_deleted);
}

TEST_F(NoteHeads, MovingATiedSeriesToAnotherTrackKeepsItsTies) {
    CChord* a = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CChord* b = scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    CChord* c = scene.AddChord(0, 0, 960, 0, {{67, 5}}, 0);
    new CTie(a->GetFirstNoteHead(), b->GetFirstNoteHead());
    new CTie(b->GetFirstNoteHead(), c->GetFirstNoteHead());
    scene.Score().SelectObject(b->GetFirstNoteHead(), 0);
    EXPECT_TRUE(b->GetFirstNoteHead()->MoveToTrack(scene.m_tracks[1], 0));
    ASSERT_EQ(scene.m_services.m_addedNotes.size(), 3u);
    // Copied from the last back to the first; each copy joins the next.
    for (const auto& copy : scene.m_services.m_addedNotes) EXPECT_EQ(copy->m_track, scene.m_tracks[1]);
    EXPECT_EQ(scene.m_services.m_addedNotes[2]->m_joined.size(), 1u);
    EXPECT_EQ(scene.m_services.m_addedNotes[1]->m_joined.size(), 1u);
    // The selection's entry (keyed by the series' first note) now names the new track.
    CNoteHeadPtr moved(&scene.Score(), scene.m_tracks[1], 0, CSlice(0, 1920), 0, 67);
    EXPECT_NE(scene.Score().GetSelection()->FindEntry(&moved), nullptr);
    // Grace notes stay.
    c->m_ornamentKind = 3;
    EXPECT_FALSE(c->GetFirstNoteHead()->MoveToTrack(scene.m_tracks[1], 0));
    scene.Score().ClearSelection(false);
}

}  // namespace
}  // namespace symboltest

namespace symboltest {
namespace {

// The bar of the played span: two systems of two measures, so that a tie
// from measure 1 to 2 goes into another staff.
class PerformanceBars : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override {
        scene.Engrave(0, 2);
        scene.Engrave(2, 2);
        scene.ScrivelDC().SetPerformanceBarMode(1);
    }
    CNoteHead* Quarter(LONG measure, LONG tick) {
        CNoteHead* head = scene.AddChord(measure, 0, tick, 0, {{67, 5}}, 0)->GetFirstNoteHead();
        FakeNote* note = scene.NoteOf(head);
        note->m_attack = Tick(measure, tick);
        note->m_release = note->m_attack + 480;
        note->m_end = CLocation(measure, CSlice::FromTicks(tick + 480));
        return head;
    }
    LONG Tick(LONG measure, LONG tick) {
        return scene.Conductor()->GetTickOfLocation(CLocation(measure, CSlice::FromTicks(tick)));
    }
    // x in the head's coordinates of an x in its measure's.
    LONG InHead(CNoteHead* head, LONG x) {
        return head->GetChord()->GetMeasure()->GetAbsoluteOrigin().x + x - head->GetAbsoluteOrigin().x;
    }
    CRect Bar(CNoteHead* head) {
        CRect bar;
        EXPECT_TRUE(head->GetPerformanceBar(scene.DC(), bar));
        return bar;
    }
};

TEST_F(PerformanceBars, SpanThePlayedTicksAndClampOutsideTheMeasure) {
    CNoteHead* head = Quarter(0, 480);
    scene.LayOut();
    CMeasure* measure = head->GetChord()->GetMeasure();
    bool before = false, after = false;
    const CVerticalMeasure* vertical = measure->GetVerticalMeasure();
    CRect bar = Bar(head);
    EXPECT_EQ(bar.left, InHead(head, vertical->GetXOfTick(480, before, after)));
    EXPECT_EQ(bar.right, InHead(head, vertical->GetXOfTick(960, before, after)));
    const LONG y = scene.ScrivelDC().StaffStepToY(5 - 1);
    EXPECT_EQ(bar.top, y - 16);
    EXPECT_EQ(bar.bottom, y + 16);

    // Played long before and long after: held to 320 beyond the edges.
    FakeNote* note = scene.NoteOf(head);
    note->m_attack = Tick(0, 0) - 100000;
    note->m_release = Tick(0, 0) + 100000;
    bar = Bar(head);
    EXPECT_EQ(bar.left, InHead(head, -320));
    EXPECT_EQ(bar.right, InHead(head, measure->GetWidth() + 320));

    // The bar widens the head's bounds only while the mode is set.
    CRect bounds;
    head->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_EQ(bounds.left, bar.left);
    EXPECT_EQ(bounds.right, bar.right);
    scene.ScrivelDC().SetPerformanceBarMode(0);
    head->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_GT(bounds.left, bar.left);
}

TEST_F(PerformanceBars, TiedHeadsOnOneStaffOrAcrossStaves) {
    // Not laid out: the two systems stay.
    ASSERT_EQ(scene.Measure(0)->GetStaff(), scene.Measure(1)->GetStaff());
    ASSERT_NE(scene.Measure(1)->GetStaff(), scene.Measure(2)->GetStaff());
    // Within a staff the end head shows no bar of its own.
    CNoteHead* a = Quarter(0, 1440);
    CNoteHead* b = Quarter(1, 0);
    new CTie(a, b);
    CRect bar;
    EXPECT_FALSE(b->GetPerformanceBar(scene.DC(), bar));
    EXPECT_TRUE(a->GetPerformanceBar(scene.DC(), bar));

    // Into the next system: the start's bar runs 128 past its staff, the
    // end's starts at its staff's left edge.
    CNoteHead* c = Quarter(1, 1440);
    CNoteHead* d = Quarter(2, 0);
    new CTie(c, d);
    CStaff* first = scene.Measure(1)->GetStaff();
    CMeasure* last = first->GetMeasureAtSlot(first->GetMeasureSlotCount() - 1);
    EXPECT_EQ(Bar(c).right, last->GetAbsoluteOrigin().x + last->GetWidth() + 128 - c->GetAbsoluteOrigin().x);
    CMeasure* opening = scene.Measure(2)->GetStaff()->GetMeasureAtSlot(0);
    EXPECT_EQ(Bar(d).left, opening->GetAbsoluteOrigin().x - d->GetAbsoluteOrigin().x);
}

// The page drawn at 300 dpi by a context in a bar mode, with or without the
// velocity line.
QImage DrawPage(SymbolScene& scene, int mode, bool velocityLine) {
    CScrivelDC::COptions options;
    CScrivelDC probe(300, 300, options);
    QImage image(int(probe.LogToDevX(scene.Score().GetPageWidth())),
                 int(probe.LogToDevY(scene.Score().GetPageHeight())), QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CScrivelLayoutDC dc(std::make_unique<CScrivelDC>(&painter, options));
        dc.GetScrivelDC().SetPerformanceBarMode(mode);
        dc.GetScrivelDC().SetVelocityLine(velocityLine);
        dc.GetScrivelDC().SetHoldBack(true);
        scene.Page(0)->DrawAll(&dc);
    }
    return image;
}

TEST_F(PerformanceBars, FilledBarsWideVelocityLinesAndGreyChords) {
    // High above the staff with its stem up, clear of staff lines and clef.
    CNoteHead* head = Quarter(0, 960);
    CChord* chord = head->GetChord();
    head->m_step = -5;
    MiniEngrave(*chord, scene.ScrivelDC(), kStemUp);
    scene.NoteOf(head)->m_velocity = 100;
    scene.LayOut();
    CScrivelDC probe(300, 300, CScrivelDC::COptions());
    const CPoint at = head->GetAbsoluteOrigin();
    CRect bar = Bar(head);
    bar.OffsetRect(at);
    probe.LogicalToDeviceRect(bar);
    // Above the staff's top line, across the bar.
    const LONG staffTop = probe.LogToDevY(chord->GetMeasure()->GetAbsoluteOrigin().y);
    const QRect area(int(bar.left), 0, int(bar.Width()), int(staffTop) - 2);
    const auto pixels = [&](const QImage& image, const QRect& within, auto test) {
        int n = 0;
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto count = [&](const QImage& image, QRgb colour) {
        return pixels(image, area, [&](QRgb p) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); });
    };
    const auto dark = [&](const QImage& image) {
        return pixels(image, area, [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; });
    };
    const QImage plain = DrawPage(scene, 0, false);
    EXPECT_EQ(count(plain, qRgb(255, 255, 0)), 0);
    EXPECT_GT(dark(plain), 0);

    // Mode 1: the filled bar under the head, outlined in red.
    const QImage filled = DrawPage(scene, 1, false);
    EXPECT_GT(count(filled, qRgb(255, 255, 0)), bar.Width() * bar.Height() / 2);
    EXPECT_GT(count(filled, qRgb(255, 0, 0)), bar.Width());
    head->SetFlags(kOndrelSelected, kFlagsSet);
    EXPECT_GT(count(DrawPage(scene, 1, false), qRgb(192, 192, 255)), bar.Width() * bar.Height() / 2);
    head->SetFlags(kOndrelSelected, kFlagsClear);

    // Mode 2: head, ledger lines and stem grey under the outline.
    const QImage grey = DrawPage(scene, 2, false);
    EXPECT_EQ(dark(grey), 0);
    EXPECT_GT(count(grey, qRgb(192, 192, 192)), 0);

    // The velocity line: a pen a fifth of a head wide, (100 * 192) >> 7 = 150
    // units up and right.
    const QImage line = DrawPage(scene, 0, true);
    const LONG length = probe.LogToDevX(150);
    const LONG width = probe.LogToDevX(probe.Metrics().noteheadWidthLogical / 5);
    ASSERT_GE(width, 3);
    EXPECT_GT(pixels(line, line.rect(), [](QRgb p) { return (p & 0xFFFFFF) == 0xFF0000u; }), length * (width - 1));
}

}  // namespace
}  // namespace symboltest
