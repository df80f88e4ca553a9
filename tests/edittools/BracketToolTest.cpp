// The bracket tool on a real score view: a click adds a bracket over the
// clicked staff; type changes on selected brackets are one step.
#include <gtest/gtest.h>

#include <QTest>

#include "app/tools/BracketTool.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/System.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

// Drives the bracket tool with clicks, commands and a handle drag, and looks at brackets in two
// forms. What the song keeps is read through StoredBracketOf, which searches the conductor's list
// for measure 0, while selecting and dragging work on the bracket laid out in the page's top
// system. Tests that change a bracket first add one by a click in add mode and then switch to
// select mode, where a type command acts on the selection. The last test needs no bracket and
// checks only how command and type numbers convert.
class BracketToolTest : public bartest::BarToolFixture {
protected:
    KE::CEngraveBracket* StoredBracketOf(KE::CTrack* track) {
        KE::CEngraveBracketList* list = KE::CEngraveBracketList::GetOfMeasure(nullptr, Conductor(), 0, false);
        for (KE::CEngraveBracket* b = list ? list->GetFirst() : nullptr; b; b = b->GetNext())
            if (b->GetFirstTrack() == track) return b;
        // A missing list and a list without a match both end here, so a caller has to allow for
        // null before using the result.
        return nullptr;
    }
};

TEST_F(BracketToolTest, AClickBracketsTheClickedStaffAlone) {
    CBracketTool& tool = Choose<CBracketTool>(CToolMgr::kBracket, true);
    // With no bracket selected, the command sets the type that the next click adds, so it has to
    // come before the click.
    tool.OnToolCommand(CBracketTool::kCmdBrace);
    const Bytes before = SongBytes();
    ClickAt(1, 480);
    EXPECT_EQ(UndoName(), "Add bracket or brace");
    KE::CEngraveBracket* stored = StoredBracketOf(Track());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetLastTrack(), Track());
    EXPECT_EQ(stored->GetKind(), KE::kEngraveBrace);
    ExpectUndoRedoExact(before);
}

TEST_F(BracketToolTest, TypeChangeOfSelectedBrackets) {
    CBracketTool& tool = Choose<CBracketTool>(CToolMgr::kBracket, true);
    ClickAt(1, 480);
    m_tools->MouseModes().OnSelectMode();
    KE::CSystem* system = Page()->GetTopSystem();
    ASSERT_NE(system->GetBrackets(), nullptr);
    // front() below is undefined on an empty container, so the test must stop here if the click
    // laid out no bracket.
    ASSERT_FALSE(system->GetBrackets()->IsEmpty());
    Score().SelectObject(system->GetBrackets()->GetBrackets().front(), 1);
    bool enabled = false;
    int checked = -1;
    tool.UpdateCmdUI(CBracketTool::kCmdBracket, enabled, checked);
    EXPECT_EQ(checked, CToolMenu::kChecked);
    const Bytes before = SongBytes();
    tool.OnToolCommand(CBracketTool::kCmdBrace);
    EXPECT_EQ(UndoName(), "Change Bracket Type");
    EXPECT_EQ(StoredBracketOf(Track())->GetKind(), KE::kEngraveBrace);
    ExpectUndoRedoExact(before);
}

TEST_F(BracketToolTest, ASelectedBracketsHandleDragsInSelectMode) {
    CBracketTool& tool = Choose<CBracketTool>(CToolMgr::kBracket, true);
    ClickAt(1, 480);
    m_tools->MouseModes().OnSelectMode();
    KE::CSystem* system = Page()->GetTopSystem();
    ASSERT_FALSE(system->GetBrackets()->IsEmpty());
    KE::CBracket* bracket = system->GetBrackets()->GetBrackets().front();
    Score().SelectObject(bracket, 1);
    m_tools->Refresh();
    ASSERT_EQ(m_tools->GetActiveTool(), &tool);
    const int steps = Undo().GetCount();
    // The handle's rectangle is in page units while mouse events need device positions, so it is
    // converted before its centre is pressed.
    const KE::CRect square = bracket->GetHandleRect(View().ClientContextForRegion().get(), 1);
    ASSERT_FALSE(square.IsRectEmpty());
    const QPoint press = View()
                             .PageToDevice(
                                 QRect(int(square.left), int(square.top), int(square.Width()), int(square.Height())))
                             .center();
    // The press on the handle of a selected object drags it for the tool
    // that takes the view's presses, as one step named by that tool.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(View().IsHandleDragging());
    QTest::mouseMove(m_view, press + QPoint(0, 6));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, press + QPoint(0, 6));
    Settle();
    EXPECT_FALSE(View().IsHandleDragging());
    // The count was taken after the click that added the bracket, so press, move and release
    // together make exactly one more step.
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    EXPECT_EQ(UndoName(), tool.GetMoveActionName().toStdString());
}

TEST_F(BracketToolTest, TypeCommandsConvert) {
    EXPECT_EQ(CBracketTool::BracketTypeOfCommand(36002), 0);
    // The numbers cannot be converted by an offset: 36010 is 8 above 36002 but gives type 1, while
    // type 5 gives 36003.
    EXPECT_EQ(CBracketTool::BracketTypeOfCommand(36010), 1);
    EXPECT_EQ(CBracketTool::BracketCommandOfType(0), 36002);
    EXPECT_EQ(CBracketTool::BracketCommandOfType(5), 36003);
}

}  // namespace
}  // namespace CX
