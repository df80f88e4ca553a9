// Rests: their steps, whole-measure rests, hiding, adding and deleting, MusicXML.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/ScoreEdits.h"

namespace symboltest {
namespace {

// Each test gets a fresh, engraved scene of one track and four measures, and places its own rests
// in it.
class Rests : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override { scene.Engrave(0, 4); }
};

TEST_F(Rests, VoicesStartAtTheirSteps) {
    // Steps count downward: a lone voice's rest starts at step 3, an upper voice's three steps
    // higher and a lower voice's three steps lower.
    EXPECT_EQ(scene.AddRest(0, 0, 0, kVoiceSingle, 0)->m_step, 3);
    EXPECT_EQ(scene.AddRest(0, 0, 480, kVoiceUpper, 0)->m_step, 0);
    EXPECT_EQ(scene.AddRest(0, 0, 960, kVoiceLower, 0)->m_step, 6);
}

TEST_F(Rests, WholeMeasureRestsAreCentred) {
    // Measure 2 has only its leading space: centred in the whole measure.
    CRest* plain = scene.AddRest(1, 0, 0, 0, -2);
    plain->m_wholeMeasure = true;
    // Measure 4 starts with a key signature: centred between the first beat and the right edge.
    scene.m_tracks[0]->GetMeasure(3, nullptr, CreateMissing::No)->SetKeySignature(nullptr, 3, 1, 1);
    CRest* keyed = scene.AddRest(3, 0, 0, 0, -2);
    keyed->m_wholeMeasure = true;
    scene.LayOut();
    CScrivelDC& dc = scene.ScrivelDC();
    // Finds the drawn middle of the rest in measure coordinates: the slice's x, plus the centring
    // shift, plus the middle of the glyph box. Two notehead widths come off the box's right first;
    // left in, they would move the middle one notehead width to the right.
    auto centre = [&](CRest* rest) {
        CRect glyph = dc.GetRestBounds(-2, rest->m_step, 0);
        glyph.right -= 2 * dc.Metrics().noteheadWidthLogical;
        return rest->GetVerticalSlice()->GetX() + rest->GetCentringOffset(dc) + (glyph.left + glyph.right) / 2;
    };
    CMeasure* m0 = plain->GetMeasure();
    EXPECT_NEAR(centre(plain), m0->GetWidth() / 2, 1);
    CMeasure* m1 = keyed->GetMeasure();
    const LONG zero = m1->GetVerticalMeasure()->GetVerticalSlice(CSlice(0, 1920), false)->GetX();
    // With the first beat at x 200 in a measure 1000 wide, the middle would be (200 + 1000) / 2 =
    // 600, not 500. The tolerance of 1 takes up integer division.
    EXPECT_NEAR(centre(keyed), (zero + m1->GetWidth()) / 2, 1);
    // A whole-measure rest takes no room of its own.
    CRect bounds;
    plain->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty() || bounds.IsRectNull());
}

TEST_F(Rests, HiddenRestsHaveNoBounds) {
    CRest* rest = scene.AddRest(0, 0, 0, 0, 0);
    CRect bounds;
    rest->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_FALSE(bounds.IsRectEmpty());
    rest->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
    // The same rectangle is passed in again, still holding the visible rest's bounds, so the call
    // has to empty it and not just leave it alone.
    rest->GetBounds(bounds, scene.DC(), 0, false);
    EXPECT_TRUE(bounds.IsRectEmpty());
    EXPECT_EQ(rest->GetHiddenValue(), -1);
    rest->SetHidden(true);
    EXPECT_EQ(rest->GetHiddenValue(), 1);
}

TEST_F(Rests, AddingReportsARolledBackEdit) {
    CUndoManager* undo = scene.m_song.GetUndoManager();
    // Starts at 480 and lasts 480 ticks, so the service must record an end of 960.
    EXPECT_TRUE(AddRest(scene.Score(), scene.m_tracks[0], CLocation(0, CSlice(480, 1920)), 480, 0, 0));
    ASSERT_EQ(scene.m_services.m_rests.size(), 1u);
    EXPECT_EQ(scene.m_services.m_rests[0].end, CLocation(0, CSlice(960, 1920)));
    EXPECT_FALSE(undo->IsTransactionOpen());
    // Makes the service refuse the next rest, one that would run from 1680 to 2160 and so past the
    // barline at 1920. The transaction must be closed after the failure as well.
    scene.m_services.m_restError = "The new tuplet member cannot cross a barline.";
    EXPECT_FALSE(AddRest(scene.Score(), scene.m_tracks[0], CLocation(0, CSlice(1680, 1920)), 480, 3, 0));
    std::string message;
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 26001);
    EXPECT_FALSE(undo->IsTransactionOpen());
    // Without the song's undo the rest is written all the same.
    scene.m_services.m_restError.clear();
    scene.m_song.SetUndoEnabled(0);
    EXPECT_TRUE(AddRest(scene.Score(), scene.m_tracks[0], CLocation(1, CSlice(0, 1920)), 480, 0, 0));
    // One rest from the first call and one from this call; the refused one added nothing.
    EXPECT_EQ(scene.m_services.m_rests.size(), 2u);
}

TEST_F(Rests, DeletingARestLengthensTheChordBefore) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}, {72, 3}}, 0);
    // The quarter at 0 and this dotted half at 480 fill the measure: 480 + 1440 = 1920, the length
    // every note of the chord must have once the rest is gone.
    CRest* rest = scene.AddRest(0, 0, 480, 0, -1, 1);
    rest->OnRemoved();
    for (CNoteHead* h : chord->GetNoteHeads()) {
        EXPECT_EQ(scene.NoteOf(h)->m_writtenLength, 1920);
        EXPECT_EQ(scene.NoteOf(h)->m_lengthMode, 2);
    }
}

TEST_F(Rests, MusicXml) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* measure = doc.NewElement("measure");
    doc.InsertEndChild(measure);
    CMusicXmlExportContext context(doc);
    context.RegisterNode(scene.Measure(0, 0), measure);
    CRest* eighth = scene.AddRest(0, 0, 480, 0, 1);
    CRest* whole = scene.AddRest(1, 0, 0, 0, -2);
    whole->m_wholeMeasure = true;
    // Both score measures are registered with the same element, so the second rest's note is
    // looked up as the last child.
    context.RegisterNode(scene.Measure(1, 0), measure);
    context.SetPass(2);
    eighth->ExportMusicXml(context);
    EXPECT_EQ(measure->FirstChildElement(), nullptr);
    context.SetPass(1);
    eighth->ExportMusicXml(context);
    // The gap before the rest is a forward; the rest's duration moves the cursor.
    ASSERT_NE(measure->FirstChildElement("forward"), nullptr);
    EXPECT_STREQ(measure->FirstChildElement("forward")->FirstChildElement("duration")->GetText(), "480");
    tinyxml2::XMLElement* note = measure->FirstChildElement("note");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->FirstChildElement("rest"), nullptr);
    EXPECT_STREQ(note->FirstChildElement("type")->GetText(), "eighth");
    // The forward brings the cursor from 0 to 480, and the eighth adds 240.
    EXPECT_EQ(context.GetTimeCursor(scene.Measure(0, 0)), 720);
    whole->ExportMusicXml(context);
    tinyxml2::XMLElement* last = measure->LastChildElement("note");
    EXPECT_STREQ(last->FirstChildElement("type")->GetText(), "whole");
    EXPECT_EQ(context.GetTimeCursor(scene.Measure(1, 0)), 0);
}

}  // namespace
}  // namespace symboltest
