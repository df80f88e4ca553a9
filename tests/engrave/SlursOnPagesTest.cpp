// The spanning marks of a song on its laid-out pages: every engraved mark
// gets its drawn pieces, one per system it crosses, and the score's slur
// operations make slurs anchored to their notes.
#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>

#include "PagedScore.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/engrave/EngraveCrescendo.h"
#include "scrivel/engrave/EngraveShape.h"
#include "scrivel/engrave/EngraveSlur.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/EngraveSlurLink.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE::test {
namespace {

class SlursOnPages : public PagedScoreFixture {
public:
    // Quarter notes E F G A in measures 0 to 6 (stems up, below the middle line).
    void Quarters() {
        for (int m = 0; m < 7; ++m)
            for (int q = 0; q < 4; ++q)
                Note(m, q * 480, 64 + (q == 0 ? 0 : q == 1 ? 1 : q == 2 ? 3 : 5), L(m, q * 480 + 480));
    }
    void LayOut() {
        if (auto failure = LayOutPages(song, *score)) FAIL() << *failure;
        m_dc = CreateMeasuringContext(100);
    }
    COndrelDC* DC() { return m_dc.get(); }
    CChord* ChordAt(int measure, LONG tick) { return FindChordAt(*score, track, measure, T(tick), 0); }

private:
    std::unique_ptr<CLayoutDC> m_dc;
};

CSpanningObject* DrawnOf(CEngraveSpanningObject* engraved) {
    return dynamic_cast<CSpanningObject*>(engraved->GetDrawnTwin());
}

TEST_F(SlursOnPages, EngravedMarksOfTheSongAreDrawnOverSystemBreaks) {
    Quarters();
    song.GetConductor()->GetMeasureAt(2)->SetSystemBreak(nullptr, song.GetCurrentStaffArrangement(), true, false);
    CEngraveSlur* inside = CEngraveSlur::Add(nullptr, track, 0, T(0), 300);
    inside->SetEndLocation(nullptr, L(0, 1440));
    inside->SetControlPointOf(nullptr, 1, 100, 400);
    inside->SetControlPointOf(nullptr, 0, -100, 400);
    CEngraveSlur* across = CEngraveSlur::Add(nullptr, track, 1, T(960), 300);
    across->SetEndLocation(nullptr, L(2, 960));
    across->SetControlPointOf(nullptr, 1, 100, 400);
    across->SetControlPointOf(nullptr, 0, -100, 400);
    CEngraveCrescendo* wedge = CEngraveCrescendo::Add(nullptr, track, 3, T(0), 330);
    wedge->SetEndY(nullptr, 330);
    LayOut();
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 150).save("inspect_song_slurs.png");

    auto* slur = dynamic_cast<CSlur*>(DrawnOf(inside));
    ASSERT_NE(slur, nullptr) << "the slur of the song is drawn";
    EXPECT_NE(slur->GetSystem(), nullptr);
    EXPECT_EQ(slur->GetContinuation(), nullptr);
    // A piece in each system, chained in system order.
    CSpanningObject* any = DrawnOf(across);
    ASSERT_NE(any, nullptr);
    auto* first = dynamic_cast<CSlur*>(any->GetFirstPiece());
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<CSlur*>(first->GetNextPiece());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetContinuation(), second);
    EXPECT_NE(second->GetSystem(), first->GetSystem());
    EXPECT_TRUE(first->IsFirstOfSpan() && !first->IsLastOfSpan());
    EXPECT_TRUE(second->IsLastOfSpan() && !second->IsFirstOfSpan());
    EXPECT_EQ(second->GetNextPiece(), nullptr);
    EXPECT_NE(dynamic_cast<CCrescendo*>(DrawnOf(wedge)), nullptr);
}

TEST_F(SlursOnPages, ASlurBetweenChordsIsAnchoredToThem) {
    Quarters();
    LayOut();
    CChord* first = ChordAt(0, 0);
    CChord* second = ChordAt(0, 960);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->m_stemDirection, kStemUp);
    // Below notes with stems up: each end under its bottom head.
    CSlur* slur = AddSlurBetweenChords(*score, track, first, L(0, 0), second, L(0, 960), ESlurPlacement::Below, DC());
    ASSERT_NE(slur, nullptr);
    EXPECT_FALSE(slur->IsAbove());
    EXPECT_EQ(slur->GetStartLocation(), L(0, 0));
    EXPECT_EQ(slur->GetEndLocation(), L(0, 960));
    CRect b1, b2;
    first->GetBounds(b1, DC(), 0, false);
    second->GetBounds(b2, DC(), 0, false);
    EXPECT_EQ(slur->GetStartYOffset(), b1.bottom + 16);
    EXPECT_EQ(slur->GetEndYOffset(), b2.bottom + 16);
    // The default curve bends away from the notes.
    const std::array<CPoint, 4> curve = slur->GetCurve(DC());
    EXPECT_GT(curve[1].y, curve[0].y);
    EXPECT_GT(curve[2].y, curve[3].y);
    // It is the song's: engraved in the start's track measure, found by its start.
    EXPECT_NE(M(0)->GetFirstSpanningObject(), nullptr);
    EXPECT_EQ(FindSlurAt(*score, track, 0, T(0), slur->GetStartYOffset() + 5), slur);
    // Left to choose, a slur from a chord of the single voice goes below.
    CSlur* under = AddSlurBetweenLocations(*score, track, L(1, 0), L(1, 480), ESlurPlacement::Automatic, DC());
    ASSERT_NE(under, nullptr);
    EXPECT_FALSE(under->IsAbove());
    CRect b3;
    ChordAt(1, 0)->GetBounds(b3, DC(), 0, false);
    EXPECT_EQ(under->GetStartYOffset(), b3.bottom + 16);
    // Above notes with stems up it goes over the stems.
    CSlur* over = AddSlurBetweenLocations(*score, track, L(2, 0), L(2, 480), ESlurPlacement::Above, DC());
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->IsAbove());
    CRect b4;
    ChordAt(2, 0)->GetBounds(b4, DC(), 0, false);
    EXPECT_EQ(over->GetStartYOffset(), b4.top - 16);
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 200).save("inspect_anchored_slurs.png");
}

TEST_F(SlursOnPages, NewSlursReachTheirPhraseOrTheNextNote) {
    Quarters();
    Note(7, 0, 60, L(7, 1920));
    LayOut();
    // The slur tool's slur runs to the last note of its measure.
    CSlur* phrase = AddSlur(*score, track, L(0, 480), 0, -40, true);
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(phrase->GetEndLocation(), L(0, 1440));
    EXPECT_EQ(phrase->GetEndXOffset(), 0);
    EXPECT_TRUE(phrase->IsAbove());
    // With no later note in the measure it ends at the next measure's start.
    CSlur* alone = AddSlur(*score, track, L(7, 0), 0, -40, false);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetEndLocation(), L(8, 0));
    // A slur to the next note joins the note sounding at the place to the next attack.
    CSlur* next = AddSlurToNextNote(*score, track, L(2, 1440), true, DC());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetStartLocation(), L(2, 1440));
    EXPECT_EQ(next->GetEndLocation(), L(3, 0));
}

TEST_F(SlursOnPages, RefitMovesTheEndsToTheNearestNotes) {
    Quarters();
    LayOut();
    CSlur* slur = AddSlur(*score, track, L(0, 100), 20, -40, true, false);
    ASSERT_NE(slur, nullptr);
    slur->Span().SetEndLocation(nullptr, L(0, 1000));
    slur->Refit(DC(), GetDistanceBetweenLocations(*score, L(0, 0), L(0, 960)));
    EXPECT_EQ(slur->GetStartLocation(), L(0, 0));
    EXPECT_EQ(slur->GetStartXOffset(), 0);
    EXPECT_EQ(slur->GetEndLocation(), L(0, 960));
    CRect b;
    ChordAt(0, 0)->GetBounds(b, DC(), 0, false);
    EXPECT_EQ(slur->GetStartYOffset(), b.top - 32);
    EXPECT_TRUE(slur->IsAbove());
    EXPECT_GT(GetDistanceBetweenLocations(*score, L(0, 0), L(0, 960)), 0);
    EXPECT_EQ(GetDistanceBetweenLocations(*score, L(0, 960), L(0, 0)),
              -GetDistanceBetweenLocations(*score, L(0, 0), L(0, 960)));
    // Nothing asks to be fitted in a song of this version.
    EXPECT_EQ(FitSlursOfOldFile(*score, DC()), 0);
}

TEST_F(SlursOnPages, EndDragsSwapOrAreRefusedAndTheMarksHit) {
    Quarters();
    CEngraveCrescendo* wedge = CEngraveCrescendo::Add(nullptr, track, 1, T(0), 330);
    wedge->SetEndY(nullptr, 330);
    wedge->SetEndLocation(nullptr, L(1, 1440));
    CEngraveShape* line = CEngraveShape::Add(nullptr, track, 1, T(960), 64);
    line->SetEndLocation(nullptr, L(1, 1440));
    CEngraveSlur* engraved = CEngraveSlur::Add(nullptr, track, 2, T(480), -40);
    engraved->SetEndLocation(nullptr, L(2, 1440));
    LayOut();
    auto* hairpin = dynamic_cast<CCrescendo*>(DrawnOf(wedge));
    auto* slur = dynamic_cast<CSlur*>(DrawnOf(engraved));
    ASSERT_TRUE(hairpin && slur);

    // The wedge is hit inside its opening, not far under the staff.
    CRect r;
    hairpin->GetBounds(r, DC(), 0, true);
    const CPoint origin = hairpin->GetParentAbsoluteOrigin();
    LONG part = 0;
    EXPECT_TRUE(hairpin->HitTest(origin.x + r.CenterPoint().x, origin.y + r.CenterPoint().y, 0, 0, DC(), part, origin));
    EXPECT_FALSE(hairpin->HitTest(origin.x + r.CenterPoint().x, origin.y + r.bottom + 600, 0, 0, DC(), part, origin));

    // Dragging the wedge's end before its start swaps the ends and the drag
    // goes on with the start handle.
    // A point on the staff at a place of the hairpin's system.
    CSystem& system = *hairpin->GetSystem();
    const auto pointAt = [&](const CLocation& at) {
        const CPoint o = system.GetAbsoluteOrigin();
        return CPoint(o.x + system.GetXOfLocation(at), o.y + hairpin->GetStartStaff()->GetTopLine() + 128);
    };
    const CPoint before = pointAt(L(0, 480));
    COndrelDragRecord drag;
    drag.handleIndex = 1;
    LONG refused = 0;
    ASSERT_TRUE(hairpin->DragHandle(DC(), drag, before.x, before.y, 0, 0, 0, refused, 0, 0));
    EXPECT_EQ(drag.handleIndex, 1) << "the drag goes on with the open end";
    EXPECT_EQ(wedge->GetStartLocationValue(), L(0, 480));
    EXPECT_TRUE(wedge->IsDiminuendo()) << "the open end stays where it was dragged";
    EXPECT_EQ(wedge->GetEndLocationValue(), L(1, 0));

    // A line's end dragged before its start: the ends swap, the drag goes on
    // with the start handle.
    auto* shape = dynamic_cast<CShape*>(DrawnOf(line));
    ASSERT_NE(shape, nullptr);
    COndrelDragRecord lineDrag;
    lineDrag.handleIndex = 1;
    ASSERT_TRUE(shape->DragHandle(DC(), lineDrag, pointAt(L(1, 480)).x, pointAt(L(1, 480)).y, 0, 0, 0, refused, 0, 0));
    EXPECT_EQ(lineDrag.handleIndex, 0);
    EXPECT_EQ(line->GetStartLocationValue(), L(1, 480));
    EXPECT_EQ(line->GetEndLocationValue(), L(1, 960));

    // A slur's end dragged onto or before its start is refused.
    ASSERT_EQ(slur->GetSystem(), &system);
    const CPoint start = pointAt(L(2, 0));
    COndrelDragRecord end;
    end.handleIndex = 3;
    EXPECT_FALSE(slur->DragHandle(DC(), end, start.x, start.y, 0, 0, 0, refused, 0, 0));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(engraved->GetStartLocationValue(), L(2, 480));
    EXPECT_EQ(engraved->GetEndLocationValue(), L(2, 1440));
}

TEST_F(SlursOnPages, EndsMoveByAMeasure) {
    Quarters();
    CEngraveCrescendo* wedge = CEngraveCrescendo::Add(nullptr, track, 1, T(0), 330);
    wedge->SetEndLocation(nullptr, L(1, 1440));
    CEngraveCrescendo* early = CEngraveCrescendo::Add(nullptr, track, 0, T(0), 330);
    CEngraveSlur* engraved = CEngraveSlur::Add(nullptr, track, 4, T(480), -40);
    engraved->SetEndLocation(nullptr, L(4, 1440));
    engraved->SetControlPointOf(nullptr, 0, -100, -200);
    LayOut();
    CSpanningObject* hairpin = DrawnOf(wedge);
    auto* slur = dynamic_cast<CSlur*>(DrawnOf(engraved));
    ASSERT_TRUE(hairpin && slur && DrawnOf(early));

    // The previous measure's last beat lies before the start: nothing moves.
    EXPECT_TRUE(hairpin->MoveEndToMeasure(true, true));
    EXPECT_EQ(wedge->GetEndLocationValue(), L(1, 1440));
    // One beat into the next measure, twice.
    EXPECT_TRUE(hairpin->MoveEndToMeasure(true, false));
    EXPECT_EQ(wedge->GetEndLocationValue(), L(2, 480));
    EXPECT_EQ(wedge->GetEndX(), 0);
    // The start goes one beat into the next measure only while that lies before the end.
    EXPECT_TRUE(hairpin->MoveEndToMeasure(false, false));
    EXPECT_EQ(wedge->GetStartLocationValue(), L(1, 0));
    EXPECT_TRUE(hairpin->MoveEndToMeasure(true, false));
    EXPECT_TRUE(hairpin->MoveEndToMeasure(false, false));
    EXPECT_EQ(wedge->GetStartLocationValue(), L(2, 480));
    EXPECT_EQ(wedge->GetStartX(), 32);
    // Back to the last beat of the previous measure.
    EXPECT_TRUE(hairpin->MoveEndToMeasure(false, true));
    EXPECT_EQ(wedge->GetStartLocationValue(), L(1, 1440));
    EXPECT_EQ(wedge->GetStartX(), 0);
    EXPECT_EQ(wedge->GetEndLocationValue(), L(3, 480)) << "the end stays";
    // A start in the first measure has no previous one.
    EXPECT_FALSE(DrawnOf(early)->MoveEndToMeasure(false, true));

    // A slur's control point moves with its end's offset.
    const CPoint before = engraved->GetControlPointOf(0);
    const LONG endX = engraved->GetEndX();
    EXPECT_TRUE(slur->MoveEndToMeasure(true, false));
    EXPECT_EQ(engraved->GetEndLocationValue(), L(5, 480));
    EXPECT_EQ(engraved->GetControlPointOf(0), CPoint(before.x - endX, before.y));
}

TEST_F(SlursOnPages, ASlurKeepsItsShapeWhenItsEndIsDraggedNearer) {
    Quarters();
    CEngraveSlur* engraved = CEngraveSlur::Add(nullptr, track, 1, T(0), -40);
    engraved->SetEndLocation(nullptr, L(1, 1440));
    engraved->SetEndY(nullptr, -40);
    LayOut();
    auto* slur = dynamic_cast<CSlur*>(DrawnOf(engraved));
    ASSERT_NE(slur, nullptr);
    // The user's arch: 300 units over both ends, 100 units in from them.
    engraved->SetControlPointOf(nullptr, 1, 100, -340);
    engraved->SetControlPointOf(nullptr, 0, -100, -340);
    CSystem& system = *slur->GetSystem();
    const auto pointAt = [&](const CLocation& at) {
        const CPoint o = system.GetAbsoluteOrigin();
        return CPoint(o.x + system.GetXOfLocation(at), o.y + slur->GetStartStaff()->GetTopLine() - 40);
    };
    LONG refused = 0;
    // Nearer: the recorded shape comes back.
    COndrelDragRecord nearer;
    nearer.handleIndex = 3;
    slur->BeginDrag(nearer, DC());
    ASSERT_TRUE(slur->DragHandle(DC(), nearer, pointAt(L(1, 960)).x, pointAt(L(1, 960)).y, 0, 0, 0, refused, 0, 0));
    EXPECT_EQ(engraved->GetEndLocationValue(), L(1, 960));
    EXPECT_EQ(engraved->GetControlPointOf(1), CPoint(100, slur->GetStartYOffset() - 300));
    EXPECT_EQ(engraved->GetControlPointOf(0), CPoint(-100, slur->GetEndYOffset() - 300));
    // Farther: the default curve.
    COndrelDragRecord farther;
    farther.handleIndex = 3;
    slur->BeginDrag(farther, DC());
    ASSERT_TRUE(slur->DragHandle(DC(), farther, pointAt(L(2, 960)).x, pointAt(L(2, 960)).y, 0, 0, 0, refused, 0, 0));
    EXPECT_EQ(engraved->GetEndLocationValue(), L(2, 960));
    EXPECT_EQ(engraved->GetControlPointOf(1).y, slur->GetStartYOffset() - CSlur::kMaxDefaultArch);
}

}  // namespace
}  // namespace KE::test
