// Values a damaged song may hold in the records the symbols read: every one
// that picks an entry of a table or counts a loop falls back to something
// drawable, and the page still draws, measures and exports (the sanitizer
// build catches a read beyond a table).
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <limits>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace symboltest {
namespace {

TEST(DamagedValues, NoteHeadsAndChordsFallBackToPlainGlyphs) {
    SymbolScene scene(1, 2);
    scene.Engrave(0, 2);
    // Accidental codes outside every group, and a dotted chord with far too
    // many dots and flags.
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{76, 1, 99}, {72, 3, -4}, {67, 5, 200}}, 1, 50);
    chord->m_flags = std::numeric_limits<decltype(chord->m_flags)>::max();
    chord->m_tremoloStrokes = std::numeric_limits<decltype(chord->m_tremoloStrokes)>::max();
    CNoteHead* head = scene.Head(chord, 0);
    FakeNote* note = scene.NoteOf(head);
    const struct {
        LONG shape;
        LONG glyph;
    } shapes[] = {{-7, 71}, {256, 71}, {5000, 71}, {219, 219}, {0, 0}};
    for (const auto& s : shapes) {
        note->m_shape = s.shape;
        EXPECT_EQ(head->GetHeadGlyph(), s.glyph) << s.shape;
    }
    note->m_shape = CEngraveNoteLink::kNoHeadShape;
    chord->m_headKind = std::numeric_limits<decltype(chord->m_headKind)>::max();
    EXPECT_EQ(head->GetHeadGlyph(), 71);
    // A rest whose value names no rest draws nothing and exports no type.
    CRest* rest = scene.AddRest(1, 0, 0, 0, 0);
    rest->m_flags = 77;
    EXPECT_EQ(MusicXmlNoteTypeName(rest->GetNoteValue()), nullptr);
    bool parenthesised = true;
    EXPECT_EQ(MusicXmlAccidentalName(99, parenthesised), nullptr);
    EXPECT_FALSE(parenthesised);
    scene.LayOut();
    CRect bounds;
    chord->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_FALSE(bounds.IsRectEmpty());
    EXPECT_FALSE(scene.Render(0).isNull());
}

TEST(DamagedValues, MarksAndSignsOutsideTheirTables) {
    SymbolScene scene(1, 3);
    CTrack* track = scene.m_tracks[0];
    // A clef code no song should hold, with a key of nine signs of no kind.
    track->GetMeasure(1, nullptr, CreateMissing::No)->SetClef(nullptr, 4242);
    track->GetMeasure(1, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 9, 5, 1);
    track->GetMeasure(2, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 2, 1, 1);
    scene.Engrave(0, 3);
    for (LONG m = 0; m < 3; ++m) scene.AddChord(m, 0, 0, 0, {{67, 5}}, -2);

    // Articulation kinds outside the table make no mark; the record stays.
    for (const auto& kinds : {std::pair<LONG, LONG>{11, 99}, {-1, 99}, {1000, 99}, {2, 77}}) {
        auto record = std::make_unique<FakeArticulation>();
        record->m_first = kinds.first, record->m_second = kinds.second;
        CChord* chord = FindChordAt(scene.Score(), track, 0, CSlice::FromTicks(0), kAnyVoice);
        EXPECT_EQ(CArticulation::CreateFromRecord(chord, record.get()), nullptr) << kinds.first;
        EXPECT_FALSE(record->m_deleted);
    }
    EXPECT_STREQ(CArticulation::GetKindDescription(11), "");

    // Dynamic types and placements outside the table.
    const struct { LONG type, placement; } dynamics[] = {{0, 4}, {20, 3}, {-3, 9}, {1 << 20, -1}};
    std::vector<CDynamicMark*> marks;
    LONG tick = 0;
    for (const auto& d : dynamics) {
        CDynamicMark* mark = CDynamicMark::AddDynamicMark(scene.Score(), track, CLocation(1, CSlice::FromTicks(tick)));
        auto* engraved = static_cast<FakeDynamic*>(mark->GetEngrave());
        engraved->m_type = d.type;
        engraved->m_placement = d.placement;
        marks.push_back(mark);
        tick += 480;
    }
    EXPECT_EQ(CDynamicMark::KindOfPlacement(-1), 16);
    scene.LayOut();

    CClef* clef = FindClef(scene.Score(), track, 1, CSlice(0, 1920));
    ASSERT_NE(clef, nullptr);
    CRect bounds;
    clef->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty());
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = doc.NewElement("attributes");
    doc.InsertEndChild(root);
    tinyxml2::XMLElement* written = BuildClefElement(root, clef->GetClefCode());
    EXPECT_STREQ(written->FirstChildElement("sign")->GetText(), "none");
    doc.DeleteNode(written);

    CBarline* barline = FindBarline(scene.Score(), 0, CSlice(kSliceAfterEnd, 90));
    ASSERT_NE(barline, nullptr);
    barline->SetStyle(kBarDouble);
    ASSERT_NE(scene.m_services.m_barlines[0], nullptr);
    scene.m_services.m_barlines[0]->m_style = 42;
    EXPECT_EQ(barline->GetStyle(), kBarSingle);
    CMusicXmlExportContext context(doc);
    context.SetDC(scene.DC());
    tinyxml2::XMLElement* measure = doc.NewElement("measure");
    root->InsertEndChild(measure);
    tinyxml2::XMLElement* bar = doc.NewElement("barline");
    measure->InsertEndChild(bar);
    context.SetCurrentBarline(bar);
    context.RegisterNode(scene.Measure(1, 0), measure);
    for (LONG pass : {9, 16, 17, 20}) {
        context.SetPass(pass);
        barline->ExportMusicXml(context);
        for (CDynamicMark* mark : marks) mark->ExportMusicXml(context);
    }
    EXPECT_EQ(bar->FirstChildElement("bar-style"), nullptr);
    EXPECT_EQ(measure->FirstChildElement("direction"), nullptr);
    EXPECT_FALSE(scene.Render(0).isNull());
}

}  // namespace
}  // namespace symboltest
