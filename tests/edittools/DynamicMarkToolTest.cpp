// The dynamic-mark tool on a real score view: a mark added where the click
// hits, "p" and "f" typed to step the type, repeated type changes of one
// selection as one step.
#include <gtest/gtest.h>

#include "app/tools/DynamicMarkTool.h"
#include "scrivel/symbols/DynamicMark.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

// Checks how the dynamic-mark tool picks a type and a position, and what it then writes to the
// song. In add mode commands and typed letters only change typeCommand and positionCommand, which
// the next click uses; in select mode the same commands change the selected marks. MarkAt settles
// the view before it searches, so a test can call it straight after an action. Tests look a mark
// up again after each change instead of keeping an earlier pointer.
class DynamicMarkToolTest : public bartest::BarToolFixture {
protected:
    KE::CDynamicMark* MarkAt(long measure, long ticks) {
        Settle();
        return KE::CDynamicMark::FindDynamicMark(Score(), Track(), measure, KE::CSlice::FromTicks(ticks));
    }
};

TEST_F(DynamicMarkToolTest, AClickAddsTheChosenMarkWhereItHits) {
    CDynamicMarkTool& tool = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    tool.OnToolCommand(34761);  // mf
    const Bytes before = SongBytes();
    ClickAt(2, 960);
    EXPECT_EQ(UndoName(), "Add Dynamic Mark");
    KE::CDynamicMark* mark = MarkAt(2, 960);
    ASSERT_NE(mark, nullptr);
    // Command 34761 is stored as type 6; the commands and the stored types are separate numbers.
    // Placement 4 is what the default position below the staff gives.
    EXPECT_EQ(mark->GetType(), 6);
    EXPECT_EQ(mark->GetPlacement(), 4);
    ExpectUndoRedoExact(before);
}

TEST_F(DynamicMarkToolTest, TheClickDecidesThePlaceNotThePointersLastStop) {
    Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    QTest::mouseMove(m_view, At(5, 960, 1));
    // The hover has to be handled before the click, or the pointer's last stop would not be
    // measure 5 when the click comes.
    QCoreApplication::processEvents();
    ClickAt(1, 480);
    EXPECT_NE(MarkAt(1, 480), nullptr);
    EXPECT_EQ(MarkAt(5, 960), nullptr);
}

TEST_F(DynamicMarkToolTest, TypingPStepsThroughThePianos) {
    CDynamicMarkTool& tool = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    ASSERT_EQ(tool.typeCommand, 34762);
    // Each "p" goes one step on, and the fifth wraps from 34752 back to the first, 34759.
    const int expected[] = {34759, 34758, 34753, 34752, 34759};
    for (int command : expected) {
        Type("p");
        EXPECT_EQ(tool.typeCommand, command);
    }
    Type("f");
    EXPECT_EQ(tool.typeCommand, 34762);
    // The "f" stays in the buffer for a digit: "p" now makes "fp".
    Type("p");
    EXPECT_EQ(tool.typeCommand, 34772);
    // "p" then a digit completes "p3".
    m_frame.ClearQuickCommand();
    Type("p");
    Type("3");
    // A single "p" and the digit reach 34753, the command that took three presses of "p" above.
    EXPECT_EQ(tool.typeCommand, 34753);
}

TEST_F(DynamicMarkToolTest, ChordMarksMoveThePositionToTheChordAndBack) {
    CDynamicMarkTool& tool = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    tool.OnToolCommand(34770);  // sfz
    EXPECT_EQ(tool.positionCommand, CDynamicMarkTool::kCmdBelowChord);
    tool.OnToolCommand(34761);  // mf
    EXPECT_EQ(tool.positionCommand, CDynamicMarkTool::kCmdBelowStaff);
    tool.OnToolCommand(CDynamicMarkTool::kCmdAboveStaff);
    tool.OnToolCommand(34769);  // sf
    // The type decides between staff and chord while the side is kept: above the staff becomes
    // above the chord.
    EXPECT_EQ(tool.positionCommand, CDynamicMarkTool::kCmdAboveChord);
}

TEST_F(DynamicMarkToolTest, RepeatedTypeChangesOfOneSelectionAreOneStep) {
    CDynamicMarkTool& tool = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    ClickAt(1, 0);
    ClickAt(3, 0);
    m_tools->MouseModes().OnSelectMode();
    KE::CDynamicMark* first = MarkAt(1, 0);
    ASSERT_NE(first, nullptr);
    Score().ClearSelection(false);
    Score().SelectObject(first, 1);
    const Bytes before = SongBytes();
    const int steps = Steps();
    for (int command : {34758, 34753, 34763}) {
        tool.OnToolCommand(command);
        Settle();
    }
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Set Dynamic");
    // The last of the three commands, 34763, decides the type, and the single undo below goes back
    // past all three.
    EXPECT_EQ(MarkAt(1, 0)->GetType(), 8);
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
    // The merged step is put back first, so that the next change can bring the count to steps + 2.
    RedoOnce();

    // Another selection starts a new step.
    Score().ClearSelection(false);
    Score().SelectObject(MarkAt(3, 0), 1);
    tool.OnToolCommand(34760);
    EXPECT_EQ(Steps(), steps + 2);
}

TEST_F(DynamicMarkToolTest, APositionChangeDropsTheManualOffset) {
    CDynamicMarkTool& tool = Choose<CDynamicMarkTool>(CToolMgr::kDynamicMark, true);
    ClickAt(1, 0);
    m_tools->MouseModes().OnSelectMode();
    Prepare([&] { MarkAt(1, 0)->SetMarkOffset(40, 30); });
    Score().SelectObject(MarkAt(1, 0), 1);
    tool.OnToolCommand(CDynamicMarkTool::kCmdAboveStaff);
    EXPECT_EQ(UndoName(), "Set Dynamic Position");
    // Starting from -1 shows that the zeros checked below were really written by GetMarkOffset.
    LONG x = -1, y = -1;
    MarkAt(1, 0)->GetMarkOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(MarkAt(1, 0)->GetPlacement(), 3);
}

}  // namespace
}  // namespace CX
