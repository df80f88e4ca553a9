// Spanning marks: their pieces over system and page breaks, the slur's
// default curve, hit tests and handles, hairpin wedges, octave texts, pedal
// ends, anchors past the song's end, and their MusicXML.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <QPainter>

#include <memory>
#include <typeinfo>
#include <vector>

#include "FakeSpans.h"
#include "SymbolScene.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Trill.h"

namespace symboltest {

// Quarter notes in every measure, so that systems break at a few measures;
// a whole note in the measure left out, when one is.
void FillWithQuarters(SymbolScene& scene, LONG measures, LONG wholeNoteMeasure = -1) {
    for (LONG m = 0; m < measures; ++m) {
        if (m == wholeNoteMeasure) {
            scene.AddChord(m, 0, 0, 0, {{72, 3}}, -2);
            continue;
        }
        for (LONG q = 0; q < 4; ++q) scene.AddChord(m, 0, q * 480, 0, {{71 - q, 4 + q}}, 0);
    }
}

// A trill's engraved answers: its kind, no accidental, the wave.
class TrillRecord : public COrnamentRecord {
public:
    int GetType() const override { return 3; }
    void SetType(CUndoManager*, int) override {}
    bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const override {
        aboveOnly = true, belowOnly = false, above = below = 16;
        return true;
    }
    void SetAccidentals(CUndoManager*, int, int, bool) override {}
    bool GetWavyLine() const override { return true; }
    void GetRange(CLocation& s, CLocation& e, bool& inclusive) const override { s = start, e = end, inclusive = false; }
    void Remove(CUndoManager*, bool, bool, bool) override {}
    void RemoveRestoringNotes(CUndoManager*) override {}
    void GetSoundingRange(LONG& first, LONG& last) const override { first = last = 0; }
    CLocation start, end;
};

CLocation At(LONG measure, LONG ticks = 0) { return CLocation(measure, CSlice::FromTicks(ticks)); }

template <typename Fake>
Fake& AddSpan(SymbolScene& scene, std::vector<std::unique_ptr<CEngraveSpanningLink>>& owned, CLocation start,
              CLocation end, LONG y = -48) {
    auto fake = std::make_unique<Fake>();
    fake->m_track = scene.m_tracks[0];
    fake->m_start = start, fake->m_end = end, fake->m_sy = y, fake->m_ey = y;
    Fake& ref = *fake;
    scene.m_services.m_spans.push_back(&ref);
    owned.push_back(std::move(fake));
    return ref;
}

// The pieces of an engraved mark, first to last.
std::vector<CSpanningObject*> PiecesOf(CEngraveSpanningLink& span) {
    std::vector<CSpanningObject*> out;
    auto* any = dynamic_cast<CSpanningObject*>(span.GetDrawnTwin());
    if (!any) return out;
    for (COndrel* p = any->GetFirstPiece(); p; p = p->GetNextPiece()) out.push_back(static_cast<CSpanningObject*>(p));
    return out;
}

// Where the first system and the first page break, from a scene laid out without marks.
LONG FirstBreak(LONG measures, LONG* pageBreak = nullptr) {
    SymbolScene probe(1, measures);
    probe.Engrave(0, measures);
    FillWithQuarters(probe, measures);
    probe.LayOut(100);
    if (pageBreak) *pageBreak = probe.Page(0)->GetSystems().back()->GetLastMeasure();
    return probe.Page(0)->GetTopSystem()->GetLastMeasure();
}

namespace {

TEST(SlurCurve, DefaultControlPoints) {
    struct Case {
        LONG width, ys, ye;
        bool above;
        CPoint first, second;
    };
    // A level slur of width 1000: 600 units out, 554 high at 67.5 degrees, cut to 144.
    const Case cases[] = {
        {1000, 0, 0, true, CPoint(59, -144), CPoint(-59, -144)},
        {1000, 100, 100, false, CPoint(59, 244), CPoint(-59, 244)},
    };
    for (const Case& c : cases) {
        CPoint a, b;
        CSlur::DefaultControlPoints(c.width, c.ys, c.ye, c.above, a, b);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
    // An end higher than the start: above, the start bends more steeply (its
    // control point stands closer to it); below, the end does.
    CPoint a, b;
    CSlur::DefaultControlPoints(200, 0, -100, true, a, b);
    EXPECT_LT(a.x, -b.x);
    CSlur::DefaultControlPoints(200, 0, -100, false, a, b);
    EXPECT_GT(a.x, -b.x);
}

TEST(SpanningPieces, SystemAndPageBreaks) {
    const LONG measures = 160;
    const LONG brk = FirstBreak(measures);
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;  // outlives the pieces
    SymbolScene scene(1, measures);
    scene.Engrave(0, measures);
    FillWithQuarters(scene, measures);
    FakeSlur& inside = AddSpan<FakeSlur>(scene, owned, At(0), At(0, 1440));
    FakeSlur& across = AddSpan<FakeSlur>(scene, owned, At(brk, 960), At(brk + 1, 960));
    FakeHairpin& wedge = AddSpan<FakeHairpin>(scene, owned, At(brk, 960), At(brk + 1, 960), 200);
    FakePedal& pedal = AddSpan<FakePedal>(scene, owned, At(brk - 1, 0), At(brk + 1, 1440));
    scene.LayOut(100);
    ASSERT_NE(scene.Page(1), nullptr);

    // One piece inside a system: whole, both fractions at the ends.
    std::vector<CSpanningObject*> p = PiecesOf(inside);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_FALSE(p[0]->IsPartialPiece());
    EXPECT_TRUE(p[0]->IsFirstOfSpan() && p[0]->IsLastOfSpan());

    // Over the break: a piece per system, fractions split by ticks.
    p = PiecesOf(across);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NE(p[0]->GetSystem(), p[1]->GetSystem());
    LONG a, b, c, d;
    p[0]->GetFractions(a, b, c, d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c * 2, d);  // the break lies half-way in ticks
    p[1]->GetFractions(a, b, c, d);
    EXPECT_EQ(a * 2, b);
    EXPECT_EQ(c, d);
    // Slur handles 0 and 1 on the first piece only, 2 and 3 on the last.
    CPoint at;
    DWORD word = 0;
    EXPECT_TRUE(p[0]->GetHandlePos(scene.DC(), 0, at, word));
    EXPECT_FALSE(p[0]->GetHandlePos(scene.DC(), 3, at, word));
    EXPECT_FALSE(p[1]->GetHandlePos(scene.DC(), 0, at, word));
    EXPECT_TRUE(p[1]->GetHandlePos(scene.DC(), 3, at, word));

    // The hairpin continues its opening across the pieces.
    std::vector<CSpanningObject*> h = PiecesOf(wedge);
    ASSERT_EQ(h.size(), 2u);
    const CCrescendo::CWedge w0 = static_cast<CCrescendo*>(h[0])->LayoutHairpin();
    const CCrescendo::CWedge w1 = static_cast<CCrescendo*>(h[1])->LayoutHairpin();
    EXPECT_EQ(w0.bottom0 - w0.top0, 0);
    EXPECT_EQ(w0.bottom1 - w0.top1, 64);
    EXPECT_EQ(w1.bottom0 - w1.top0, 64);
    EXPECT_EQ(w1.bottom1 - w1.top1, 128);

    // The pedal's first piece has no end hook, the last no start hook.
    std::vector<CSpanningObject*> ped = PiecesOf(pedal);
    ASSERT_EQ(ped.size(), 2u);
    EXPECT_TRUE(static_cast<CPedal*>(ped[0])->ContinuesOnNext());
    EXPECT_FALSE(static_cast<CPedal*>(ped[0])->ContinuesFromPrevious());
    EXPECT_TRUE(static_cast<CPedal*>(ped[1])->ContinuesFromPrevious());

    // Ends keep their margins inside the system.
    for (CSpanningObject* piece : p) {
        const CSpanningObject::CEnds e = piece->LayoutEnds();
        LONG left = 0, right = 0;
        piece->GetSystem()->GetMeasureEdges(piece->GetSystem()->GetLastMeasure(), left, right);
        EXPECT_GE(e.x0, CSpanningObject::kEndMargin);
        EXPECT_LE(e.x1, right - CSpanningObject::kEndMargin);
    }
}

TEST(SpanningPieces, SlurHitTestAndLookup) {
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    FillWithQuarters(scene, 4);
    FakeSlur& slur = AddSpan<FakeSlur>(scene, owned, At(0), At(1), -40);
    FakeSlur& twin = AddSpan<FakeSlur>(scene, owned, At(0), At(1), 300);
    CSlur::DefaultControlPoints(600, -40, -40, true, slur.m_cp[0], slur.m_cp[1]);
    CSlur::DefaultControlPoints(600, 300, 300, false, twin.m_cp[0], twin.m_cp[1]);
    scene.LayOut(100);
    auto* piece = static_cast<CSlur*>(PiecesOf(slur).at(0));
    EXPECT_TRUE(piece->IsAbove());
    EXPECT_FALSE(static_cast<CSlur*>(PiecesOf(twin).at(0))->IsAbove());
    // The curve's middle hits; a point far below it does not.
    const std::array<CPoint, 4> curve = piece->GetCurve(scene.DC());
    const CPoint origin = piece->GetSystem()->GetAbsoluteOrigin();
    const LONG mx = (curve[0].x + 3 * curve[1].x + 3 * curve[2].x + curve[3].x) / 8;
    const LONG my = (curve[0].y + 3 * curve[1].y + 3 * curve[2].y + curve[3].y) / 8;
    LONG part = 0;
    EXPECT_TRUE(piece->HitTest(origin.x + mx, origin.y + my, 0, 0, scene.DC(), part, origin));
    EXPECT_FALSE(piece->HitTest(origin.x + mx, origin.y + my + 400, 0, 0, scene.DC(), part, origin));
    // Two slurs at one note are told apart by their start heights.
    CSystem& system = *piece->GetSystem();
    EXPECT_EQ(CSpanningObject::FindSpanAt(system, scene.m_tracks[0], At(0), -30, RUNTIME_CLASS(CSlur)), piece);
    EXPECT_EQ(CSpanningObject::FindSpanAt(system, scene.m_tracks[0], At(0), 280, RUNTIME_CLASS(CSlur)),
              PiecesOf(twin).at(0));
    EXPECT_EQ(CSpanningObject::FindSpanAt(system, scene.m_tracks[0], At(0), 0, RUNTIME_CLASS(CCrescendo)), nullptr);
}

TEST(SpanningPieces, EachKindHasItsOwnHandle) {
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    FillWithQuarters(scene, 4);
    // Every kind starts at one note and one height: only the kind tells them apart.
    using MakeKey = COndrelPtr* (*)(CScore*, CTrack*, const CLocation&, LONG);
    const struct {
        const char* name;
        CEngraveSpanningLink* span;
        MakeKey key;
    } rows[] = {
        {"slur", &AddSpan<FakeSlur>(scene, owned, At(1), At(2)),
         [](CScore* s, CTrack* t, const CLocation& at, LONG y) -> COndrelPtr* { return new CSlurPtr(s, t, at, y); }},
        {"hairpin", &AddSpan<FakeHairpin>(scene, owned, At(1), At(2)),
         [](CScore* s, CTrack* t, const CLocation& at, LONG y) -> COndrelPtr* {
             return new CCrescendoPtr(s, t, at, y);
         }},
        {"octave", &AddSpan<FakeOctave>(scene, owned, At(1), At(2)),
         [](CScore* s, CTrack* t, const CLocation& at, LONG y) -> COndrelPtr* { return new COctavePtr(s, t, at, y); }},
        {"shape", &AddSpan<FakeShape>(scene, owned, At(1), At(2)),
         [](CScore* s, CTrack* t, const CLocation& at, LONG y) -> COndrelPtr* { return new CShapePtr(s, t, at, y); }},
        // A pedal is named by its start alone, whatever its height.
        {"pedal", &AddSpan<FakePedal>(scene, owned, At(1), At(2)),
         [](CScore* s, CTrack* t, const CLocation& at, LONG) -> COndrelPtr* { return new CPedalPtr(s, t, at); }},
    };
    scene.LayOut(100);
    std::vector<std::unique_ptr<COndrelPtr>> made;
    for (const auto& row : rows) {
        CSpanningObject* piece = PiecesOf(*row.span).at(0);
        made.emplace_back(piece->CreatePtr());
        const COndrelPtr& handle = *made.back();
        std::unique_ptr<COndrelPtr> key(row.key(&scene.Score(), scene.m_tracks[0], At(1), piece->GetStartYOffset()));
        const COndrelPtr& keyRef = *key;
        EXPECT_EQ(typeid(handle), typeid(keyRef)) << row.name;
        EXPECT_TRUE(handle.IsEqual(*key)) << row.name;
        EXPECT_EQ(key->Resolve(false), piece) << row.name;
        std::unique_ptr<COndrelPtr> clone(handle.Clone());
        const COndrelPtr& cloneRef = *clone;
        EXPECT_EQ(typeid(cloneRef), typeid(handle)) << row.name;
        EXPECT_TRUE(clone->IsEqual(handle)) << row.name;
    }
    for (size_t i = 0; i < made.size(); ++i) {
        for (size_t j = 0; j < made.size(); ++j) {
            if (i != j) {
                EXPECT_FALSE(made[i]->IsEqual(*made[j])) << rows[i].name << " and " << rows[j].name;
            }
        }
    }
}

TEST(SlurTool, GeometryRoundTripsAndMoveAndBowSteps) {
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    FillWithQuarters(scene, 4);
    FakeSlur& slur = AddSpan<FakeSlur>(scene, owned, At(0), At(1), -40);
    CSlur::DefaultControlPoints(600, -40, -40, true, slur.m_cp[0], slur.m_cp[1]);
    scene.LayOut(100);
    auto* piece = static_cast<CSlur*>(PiecesOf(slur).at(0));

    CSlurGeometry g = piece->GetSlurGeometry();
    EXPECT_EQ(g.track, scene.m_tracks[0]);
    EXPECT_EQ(g.start, At(0));
    EXPECT_EQ(g.end, At(1));
    EXPECT_EQ(g.control1, slur.m_cp[0]);
    g.start = At(0, 480), g.startX = 12, g.startY = -56, g.end = At(0, 1440), g.endX = -20, g.endY = -72;
    g.control1 = CPoint(50, -200), g.control2 = CPoint(-50, -210);
    piece->SetSlurGeometry(g);
    EXPECT_EQ(slur.m_start, At(0, 480));
    EXPECT_EQ(slur.m_end, At(0, 1440));
    EXPECT_EQ(slur.GetEndTrack(), scene.m_tracks[0]);
    EXPECT_EQ(slur.m_sx, 12);
    EXPECT_EQ(slur.m_sy, -56);
    EXPECT_EQ(slur.m_ex, -20);
    EXPECT_EQ(slur.m_ey, -72);
    EXPECT_EQ(slur.m_cp[0], CPoint(50, -200));
    EXPECT_EQ(slur.m_cp[1], CPoint(-50, -210));

    // Steps of the tool on s = -56, e = -72, c1 = -200, c2 = -210.
    struct Step {
        const char* what;
        void (*apply)(CSlurGeometry&);
        LONG sx, sy, ex, ey, c1, c2;
    };
    const Step steps[] = {
        {"up", [](CSlurGeometry& x) { MoveSlurGeometry(x, ESlurMove::Up); }, 12, -64, -20, -80, -208, -218},
        {"down", [](CSlurGeometry& x) { MoveSlurGeometry(x, ESlurMove::Down); }, 12, -48, -20, -64, -192, -202},
        {"left", [](CSlurGeometry& x) { MoveSlurGeometry(x, ESlurMove::Left); }, 4, -56, -28, -72, -200, -210},
        {"right", [](CSlurGeometry& x) { MoveSlurGeometry(x, ESlurMove::Right); }, 20, -56, -12, -72, -200, -210},
        {"out above", [](CSlurGeometry& x) { BowSlurGeometry(x, true, true); }, 12, -56, -20, -72, -208, -218},
        {"in above", [](CSlurGeometry& x) { BowSlurGeometry(x, false, true); }, 12, -56, -20, -72, -192, -202},
        {"out below", [](CSlurGeometry& x) { BowSlurGeometry(x, true, false); }, 12, -56, -20, -72, -192, -202},
        // Below its notes the control points may come no nearer than 64 under the ends.
        {"in below", [](CSlurGeometry& x) { BowSlurGeometry(x, false, false); }, 12, -56, -20, -72, 8, -8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        CSlurGeometry x = piece->GetSlurGeometry();
        step.apply(x);
        EXPECT_EQ(x.startX, step.sx);
        EXPECT_EQ(x.startY, step.sy);
        EXPECT_EQ(x.endX, step.ex);
        EXPECT_EQ(x.endY, step.ey);
        EXPECT_EQ(x.control1.y, step.c1);
        EXPECT_EQ(x.control2.y, step.c2);
        EXPECT_EQ(x.control1.x, 50) << "control points keep their offsets from the ends";
    }
    // Bowing in an above slur already 64 over its ends leaves it there.
    CSlurGeometry near = piece->GetSlurGeometry();
    near.control1.y = near.startY - 64, near.control2.y = near.endY - 64;
    BowSlurGeometry(near, false, true);
    EXPECT_EQ(near.control1.y, -120);
    EXPECT_EQ(near.control2.y, -136);
}

TEST(SlurTool, ReleaseRefitsOnlyWhenAsked) {
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;
    SymbolScene scene(1, 4);
    scene.Engrave(0, 4);
    FillWithQuarters(scene, 4);
    FakeSlur& slur = AddSpan<FakeSlur>(scene, owned, At(0), At(0, 1440), -400);
    slur.m_sx = 40;
    CSlur::DefaultControlPoints(600, -400, -400, true, slur.m_cp[0], slur.m_cp[1]);
    scene.LayOut(100);
    auto* piece = static_cast<CSlur*>(PiecesOf(slur).at(0));
    piece->EndDrag(scene.DC(), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(slur.m_sy, -400);
    EXPECT_EQ(slur.m_sx, 40);
    piece->EndDrag(scene.DC(), 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(slur.m_sx, 0) << "refitted to the note";
    EXPECT_GT(slur.m_sy, -400) << "down onto the notes";
    EXPECT_LT(slur.m_cp[0].y, slur.m_sy) << "still above";

    // A slur whose end does not lie after its start is left alone.
    slur.m_sy = -400;
    slur.m_end = slur.m_start;
    piece->EndDrag(scene.DC(), 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(slur.m_sy, -400);
}

TEST(SpanningPieces, EndPastTheSongAndDeletedEndTrack) {
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;
    SymbolScene scene(2, 4);
    scene.Engrave(0, 4);
    FillWithQuarters(scene, 4);
    FakeShape& shape = AddSpan<FakeShape>(scene, owned, At(2), At(40));
    // An end track that is no longer in the song is never followed.
    shape.m_endTrack = reinterpret_cast<CTrack*>(uintptr_t(0x10));
    scene.LayOut(100);
    std::vector<CSpanningObject*> p = PiecesOf(shape);
    ASSERT_EQ(p.size(), 1u);
    const CLocation end = p[0]->GetEndLocation();
    EXPECT_EQ(scene.Conductor()->GetTickOfLocation(end), scene.Conductor()->GetSongEndTick());
    EXPECT_EQ(p[0]->GetEndStaff(), p[0]->GetStartStaff());
    EXPECT_TRUE(p[0]->IsLastOfSpan());
    // Deleting the engraved object leaves pieces that draw nothing.
    p[0]->UnlinkEngrave(true);
    EXPECT_FALSE(p[0]->HasSpan());
    scene.Render(0, 50);
}

// Every kind of mark on one page and the top of the next, as an engraver would check them.
TEST(GoldenPages, SpanningMarks) {
    const LONG measures = 160;
    LONG pageBreak = 0;
    const LONG brk = FirstBreak(measures, &pageBreak);
    // The marks take room: a page break two systems earlier keeps the last
    // system of the first page where the slur over the page break starts.
    pageBreak -= 2 * (brk + 1);
    std::vector<std::unique_ptr<CEngraveSpanningLink>> owned;  // outlives the pieces
    FakeOrnament trillLink;                                    // outlives its sign
    const LONG trilled = 5;
    SymbolScene scene(1, measures);
    scene.Conductor()->GetMeasureAt(pageBreak + 1)->SetPageBreak(nullptr, scene.Part(), true, false);
    scene.Engrave(0, measures);
    FillWithQuarters(scene, measures, trilled);
    auto slur = [&](CLocation a, CLocation b, LONG y, bool above) {
        FakeSlur& s = AddSpan<FakeSlur>(scene, owned, a, b, y);
        CSlur::DefaultControlPoints(900, y, y, above, s.m_cp[0], s.m_cp[1]);
    };
    // Slurs: within a measure, over the system break and over the page break.
    slur(At(0), At(0, 1440), -40, true);
    slur(At(brk, 480), At(brk + 1, 960), 300, false);
    slur(At(pageBreak, 480), At(pageBreak + 1, 960), -40, true);
    // Hairpins both ways under the staff.
    AddSpan<FakeHairpin>(scene, owned, At(1), At(1, 1440), 330);
    AddSpan<FakeHairpin>(scene, owned, At(2), At(2, 1440), 330).m_dim = true;
    // A crescendo over the system break keeps opening.
    AddSpan<FakeHairpin>(scene, owned, At(brk, 0), At(brk + 1, 1440), 330);
    // 8va above, 15mb below with their texts; a short one shows "8".
    AddSpan<FakeOctave>(scene, owned, At(brk + 1), At(brk + 2, 1440));
    AddSpan<FakeOctave>(scene, owned, At(brk + 3), At(brk + 4, 1440)).m_kind = 1;
    AddSpan<FakeOctave>(scene, owned, At(3, 960), At(3, 1440));
    AddSpan<FakeOctave>(scene, owned, At(6), At(7, 1440)).m_kind = 2;
    // A trill with its wave over a whole note.
    {
        auto record = std::make_unique<TrillRecord>();
        record->start = At(trilled), record->end = At(trilled + 1);
        CChord* chord = FindChordAt(scene.Score(), scene.m_tracks[0], trilled, CSlice(0, kSliceDenominator), 0);
        ASSERT_NE(chord, nullptr);
        chord->m_span = 1920;
        new CTrill(chord, &trillLink, std::move(record));
    }
    // Pedal marks: a bracket over the break and press and release symbols.
    AddSpan<FakePedal>(scene, owned, At(brk - 1), At(brk + 1, 1440));
    AddSpan<FakePedal>(scene, owned, At(brk + 3), At(brk + 3, 1440), 300).m_style = 1;
    // Line shapes: solid, dotted, dashed, a wave and a labelled glissando.
    const LONG second = brk + 5;
    for (LONG i = 0; i < 5; ++i) {
        FakeShape& shape = AddSpan<FakeShape>(scene, owned, At(second + i), At(second + i, 1440), 64 * (i % 2));
        shape.m_ey = 256 - 64 * (i % 2);
        shape.m_style = i == 4 ? 5 : i == 3 ? 3 : i;
    }
    scene.LayOut(100);
    ASSERT_NE(scene.Page(1), nullptr);
    ASSERT_EQ(scene.Page(0)->GetLastMeasure(), pageBreak);
    const QImage first = scene.Render(0, 100);
    const QImage next = scene.Render(1, 100);
    const int topOfNext = std::min(260, next.height());
    QImage page(first.width(), first.height() + topOfNext, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, first);
        painter.drawImage(0, first.height(), next.copy(0, 0, next.width(), topOfNext));
        // Where one page ends and the next begins, so that the gap between the
        // pages is not taken for a gap between systems.
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        painter.drawLine(0, first.height(), page.width(), first.height());
    }
    if (qEnvironmentVariableIsSet("KE_INSPECT")) page.save("inspect_spanning_marks.png");
    CheckAgainstGolden(page, "spanning_marks");
}

TEST(OctaveLine, ShortTextWhenTheFullOneDoesNotFit) {
    EXPECT_EQ(COctave::GetOctaveText(0, true), "8va");
    EXPECT_EQ(COctave::GetOctaveText(1, true), "8va bassa");
    EXPECT_EQ(COctave::GetOctaveText(2, false), "15");
    EXPECT_EQ(COctave::GetOctaveText(7, true), "8va");
    // A piece on a later system says its label again.
    EXPECT_EQ(COctave::GetPieceText(1, true, true), "(8va bassa)");
    EXPECT_EQ(COctave::GetPieceText(0, false, true), "(8)");
    EXPECT_EQ(COctave::GetPieceText(1, true, false), "8va bassa");
}

TEST(SpanningMusicXml, NumbersAndTenths) {
    tinyxml2::XMLDocument doc;
    auto* a = doc.NewElement("notations");
    auto* b = doc.NewElement("notations");
    doc.InsertEndChild(a);
    doc.InsertEndChild(b);
    EXPECT_EQ(FirstFreeSpanNumber("slur", {a, b}, false), 1);
    a->InsertNewChildElement("slur")->SetAttribute("number", 1);
    b->InsertNewChildElement("slur")->SetAttribute("number", 2);
    EXPECT_EQ(FirstFreeSpanNumber("slur", {a, b}, false), 3);
    a->InsertNewChildElement("slur")->SetAttribute("number", 3);
    a->InsertNewChildElement("slur")->SetAttribute("number", 4);
    EXPECT_EQ(FirstFreeSpanNumber("slur", {a, b}, false), 5);
    // Tenths from layout units, truncating toward zero.
    EXPECT_EQ(TenthsFromLogical(64), 10);
    EXPECT_EQ(TenthsFromLogical(-100), -15);
}

}  // namespace
}  // namespace symboltest
