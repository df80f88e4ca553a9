// The slur and line tools on a real score view: a slur dragged across notes,
// a slur to the next note, moves in steps that join one undo step, bowing,
// and the line types, centring and lines between dynamic marks.
#include <gtest/gtest.h>

#include "app/tools/LineTool.h"
#include "app/tools/SlurTool.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveShapeLink.h"
#include "scrivel/symbols/Shape.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "tests/edittools/SpanToolFixture.h"

namespace CX {
namespace {

using notetest::Bytes;

// Works the slur and line tools through drags, clicks and typed keys on a real view, then checks
// the marks on the page, the undo names, the number of undo steps and the song's bytes. Adding
// happens in add mode; a test that changes a mark then switches to select mode and selects it.
// Comparing bytes before an edit and after its undo shows that nothing of the edit stays behind.
class SlurToolTest : public spantest::SpanToolFixture {
protected:
    CSlurTool& Slurs() { return ToolOf<CSlurTool>(CToolMgr::kSlur); }
    CShapeTool& Lines() { return ToolOf<CShapeTool>(CToolMgr::kShape); }
    // A pair slur from the note at the place, selected.
    KE::CSlur* PairSlurAt(long measure, long ticks) {
        Use(CToolMgr::kSlur, true);
        Slurs().SetAddKind(CSlurTool::kPair);
        Click(CentreOf(ChordAt(measure, ticks)));
        const std::vector<KE::CSlur*> slurs = Marks<KE::CSlur>();
        EXPECT_FALSE(slurs.empty());
        // Marks sorts by start place, so the last one is the new slur as long as no other slur
        // starts later. The tool is still in add mode on return, and callers switch to select mode
        // before they edit the slur.
        return slurs.empty() ? nullptr : slurs.back();
    }
};

TEST_F(SlurToolTest, ASlurDraggedAcrossNotesEndsWhereTheMouseIsReleased) {
    Use(CToolMgr::kSlur, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Drag(At(0, 0, -4), {At(0, 480, -4), At(0, 960, -4), At(0, 1440, -4)});
    // Drag notes this just before the release, so it tells that the moves really were taken as a
    // handle drag and not as a plain click.
    EXPECT_TRUE(m_dragging);
    // A dragged slur takes two undo steps, unlike the pair slur's one, which is why two undos are
    // needed below to get the first bytes back.
    EXPECT_EQ(Steps(), steps + 2);
    const std::vector<KE::CSlur*> slurs = Marks<KE::CSlur>();
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_TRUE(slurs[0]->IsAbove());
    EXPECT_EQ(slurs[0]->GetStartLocation().m_measure, 0);
    EXPECT_EQ(slurs[0]->GetEndLocation(), KE::CLocation(0, KE::CSlice::FromTicks(1440)));
    m_view->grab().toImage().save(test::OutputPath("slur-tool-drag.png"));
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(SlurToolTest, AFittedPairSlurGoesBelowAndTheStaffsLastNoteTakesNone) {
    Use(CToolMgr::kSlur, true);
    Type("b");
    Slurs().SetAddKind(CSlurTool::kPair);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(ChordAt(1, 0)));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Slur");
    const std::vector<KE::CSlur*> slurs = Marks<KE::CSlur>();
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_FALSE(slurs[0]->IsAbove());
    // The notes here are quarters, so a pair slur from tick 0 of measure 1 ends at tick 480, the
    // start of the next note.
    EXPECT_EQ(slurs[0]->GetEndLocation(), KE::CLocation(1, KE::CSlice::FromTicks(480)));
    ExpectUndoRedoExact(before);

    // No note follows the last one.
    const Bytes withSlur = SongBytes();
    const int after = Steps();
    Click(CentreOf(ChordAt(3, 1440)));
    // A refused click must leave no empty step on the undo list, which the byte comparison alone
    // would not show.
    EXPECT_EQ(Steps(), after);
    EXPECT_EQ(SongBytes(), withSlur);
}

TEST_F(SlurToolTest, AccentAndSlurAddBothInOneStepOrNeither) {
    Use(CToolMgr::kSlur, true);
    Type(">");
    EXPECT_EQ(Slurs().addKind, CSlurTool::kAccentAndSlur);
    const Bytes before = SongBytes();
    const int steps = Steps();
    Click(CentreOf(ChordAt(2, 480)));
    // The accent and the slur share one step, so a single undo has to take both away.
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Add Slur");
    ASSERT_EQ(Marks<KE::CSlur>().size(), 1u);
    ASSERT_NE(ChordAt(2, 480), nullptr);
    KE::CArticulation* accent = ChordAt(2, 480)->GetArticulation();
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->GetFirstKind(), 3);
    ExpectUndoRedoExact(before);

    // The staff's last note has no next note: no accent either.
    const Bytes withSlur = SongBytes();
    Click(CentreOf(ChordAt(3, 1440)));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(SongBytes(), withSlur);
    ASSERT_NE(ChordAt(3, 1440), nullptr);
    // The accent is checked by itself, because the note could take an accent even where no slur is
    // possible.
    EXPECT_EQ(ChordAt(3, 1440)->GetArticulation(), nullptr);
}

TEST_F(SlurToolTest, RepeatedUpPressesAreOneStepAndLeftStartsAnother) {
    KE::CSlur* slur = PairSlurAt(0, 480);
    ASSERT_NE(slur, nullptr);
    // The height is read before any key press, as the expected value below is counted from it.
    const LONG y = slur->GetSlurGeometry().startY;
    Use(CToolMgr::kSlur, false);
    SelectMarks({slur});
    const Bytes before = SongBytes();
    const int steps = Steps();
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Up);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Move Slur Up");
    ASSERT_EQ(Marks<KE::CSlur>().size(), 1u);
    // Three presses move the slur 24 units, 8 for each, and y gets smaller going up. Joining the
    // presses into one step must not lose any of the movement.
    EXPECT_EQ(Marks<KE::CSlur>()[0]->GetSlurGeometry().startY, y - 24);
    Key(Qt::Key_Left);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(UndoName(), "Move Slur Left");
    // This takes back the left move, so the joined up step is the latest one when it is compared
    // with the bytes from before the first press.
    UndoOnce();
    ExpectUndoRedoExact(before);
}

TEST_F(SlurToolTest, BowingInStopsSixtyFourUnitsFromTheEnds) {
    KE::CSlur* slur = PairSlurAt(0, 0);
    ASSERT_NE(slur, nullptr);
    // The limits below subtract 64 from the ends, which is right for a slur whose curve lies above
    // them.
    ASSERT_TRUE(slur->IsAbove());
    Use(CToolMgr::kSlur, false);
    SelectMarks({slur});
    // Forty presses are enough to reach the limit. BowSlur is called directly, not through Key, so
    // the test has to settle the view itself afterwards.
    for (int i = 0; i < 40; ++i) Slurs().BowSlur(false);
    Settle();
    EXPECT_EQ(UndoName(), "Bow Slur End");
    const KE::CSlurGeometry g = Marks<KE::CSlur>()[0]->GetSlurGeometry();
    // Each control point is measured from its own end, since the two ends may differ in height:
    // with startY at 500, control1.y stops at 436.
    EXPECT_EQ(g.control1.y, g.startY - 64);
    EXPECT_EQ(g.control2.y, g.endY - 64);
    // At the limit a further press changes nothing.
    const Bytes before = SongBytes();
    Slurs().BowSlur(false);
    Settle();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(SlurToolTest, TypedLineTypesGiveWaveAndGlissandoLines) {
    Use(CToolMgr::kShape, true);
    Type("~");
    Drag(At(0, 0, -6), {At(0, 960, -6)});
    ASSERT_EQ(Marks<KE::CShape>().size(), 1u);
    EXPECT_EQ(Marks<KE::CShape>()[0]->Shape().GetShapeStyle(), 3);
    Type("g");
    Drag(At(2, 0, -6), {At(2, 960, -6)});
    const std::vector<KE::CShape*> lines = Marks<KE::CShape>();
    ASSERT_EQ(lines.size(), 2u);
    // The view is still in add mode, so the second drag adds another line. Marks orders by start
    // place, which puts the line in measure 2 at index 1, after the wave line in measure 0.
    EXPECT_EQ(lines[1]->Shape().GetShapeStyle(), 5);
    EXPECT_EQ(Lines().GetCommandId(), CShapeTool::kGlissando);
    m_view->grab().toImage().save(test::OutputPath("line-tool-lines.png"));
}

TEST_F(SlurToolTest, DynamicsLineTwiceIsTwoStepsWithOppositeNames) {
    Use(CToolMgr::kShape, true);
    Drag(At(1, 0, 12), {At(1, 960, 12)});
    Use(CToolMgr::kShape, false);
    SelectMarks({Marks<KE::CShape>()[0]});
    const Bytes before = SongBytes();
    // The two letters make one command that flips the anchor, and the undo name follows the state
    // it flips to: 0 to 1 is "Set", 1 to 0 is "Unset".
    Type("da");
    EXPECT_EQ(UndoName(), "Set Line Between Dynamic Marks");
    EXPECT_EQ(Marks<KE::CShape>()[0]->Shape().GetShapeAnchor(), 1);
    SelectMarks({Marks<KE::CShape>()[0]});
    Type("da");
    EXPECT_EQ(UndoName(), "Unset Line Between Dynamic Marks");
    EXPECT_EQ(Marks<KE::CShape>()[0]->Shape().GetShapeAnchor(), 0);
    // The two flips do not join, though the second restores the first anchor value, so both are
    // undone one by one.
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(SlurToolTest, CentreingBothWaysTakesTheDirectionOfTheLine) {
    Use(CToolMgr::kShape, true);
    // A line running right and a little down: it becomes level.
    Drag(At(1, 0, -4), {At(1, 960, -2)});
    Use(CToolMgr::kShape, false);
    SelectMarks({Marks<KE::CShape>()[0]});
    const int steps = Steps();
    // The drag covers 960 ticks across but just two staff steps down, so the line counts as
    // horizontal and its two ends get the same y offset.
    Type("c");
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Center Shape Horizontally");
    KE::CShape* line = Marks<KE::CShape>()[0];
    EXPECT_EQ(line->GetStartYOffset(), line->GetEndYOffset());
}

}  // namespace
}  // namespace CX
