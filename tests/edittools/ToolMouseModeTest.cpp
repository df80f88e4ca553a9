// Mouse modes by command, Enter, Esc and the right button, and the order in
// which Esc and Enter reach the tool.
#include "app/shell/CustomStatusBar.h"
#include "tests/edittools/ToolFixture.h"

namespace CX::tooltest {
namespace {

// Changes the mouse mode by command ids, Enter, Esc and the right button, and reads the mode back
// after each step. The mode carries over from one step to the next within a test, so the order of
// the steps is part of what is checked. Esc is offered to a timed message first, then to the tool,
// and changes the mode only if neither keeps it. Entering add mode also drops the selection.
class ToolMouseModeTest : public CToolFixture {};

TEST_F(ToolMouseModeTest, CommandsSetTheModes) {
    struct Case {
        int command;
        int mode;
    };
    // The order matters for the last two rows: 42754 toggles, so it goes from add by key to select
    // and then from select to add.
    for (const Case& c :
         {Case{35705, CMouseModeMgr::kAdd}, Case{35706, CMouseModeMgr::kSelect}, Case{35709, CMouseModeMgr::kAddByKey},
          Case{4006, CMouseModeMgr::kSelect}, Case{1777, CMouseModeMgr::kAdd}, Case{1778, CMouseModeMgr::kSelect},
          Case{4012, CMouseModeMgr::kAddByKey}, Case{42754, CMouseModeMgr::kSelect},
          Case{42754, CMouseModeMgr::kAdd}}) {
        frame.OnCmdMsg(c.command);
        EXPECT_EQ(c.mode, Mode()) << c.command;
        // Whichever id set the mode, the check mark belongs to one command per mode: 4006 sets
        // select mode, and 35706 shows as checked.
        EXPECT_EQ(1, tools->MouseModes().CheckedState(c.mode == 0 ? 35706 : c.mode == 1 ? 35705 : 35709));
    }
}

TEST_F(ToolMouseModeTest, EnterEscAndRightButtonToggle) {
    ASSERT_EQ(CMouseModeMgr::kSelect, Mode());
    Key(Qt::Key_Return);
    EXPECT_EQ(CMouseModeMgr::kAdd, Mode());
    Key(Qt::Key_Escape);
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode());
    Key(Qt::Key_Escape);
    EXPECT_EQ(CMouseModeMgr::kAdd, Mode()) << "Esc in select mode follows the Enter rule";
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, At(0, 0));
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode());
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, At(0, 0));
    EXPECT_EQ(CMouseModeMgr::kAdd, Mode());
    // A double click has to count as one change: add goes to select, where two toggles would end
    // in add again.
    QTest::mouseDClick(view, Qt::RightButton, Qt::NoModifier, At(0, 0));
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode());
    EXPECT_TRUE(tools->MouseModes().FromKey());
}

TEST_F(ToolMouseModeTest, EscClearsATimedMessageBeforeTheToolSeesIt) {
    frame.GetStatusBar()->ShowTimedMessage(QStringLiteral("Refused."));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame.GetStatusBar()->IsTimedMessageUp());
    EXPECT_TRUE(noteTool->keys.empty());
    EXPECT_EQ(CMouseModeMgr::kSelect, Mode());
    // The next Esc reaches the tool first; one it keeps changes no mode.
    tools->MouseModes().OnAddMode();
    noteTool->consumeKeys = true;
    Key(Qt::Key_Escape);
    EXPECT_EQ(std::vector<int>{Qt::Key_Escape}, noteTool->keys);
    EXPECT_EQ(CMouseModeMgr::kAdd, Mode());
}

TEST_F(ToolMouseModeTest, EnterWithSHeldEntersAddModeByKey) {
    // Only marks S as held; no S key is sent to the view, so it does not enter the typed commands.
    CHeldKeys::Instance().Press(Qt::Key_S);
    Key(Qt::Key_Return);
    EXPECT_EQ(CMouseModeMgr::kAddByKey, Mode());
}

TEST_F(ToolMouseModeTest, AddModeEmptiesTheSelection) {
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Head(0, 0).center);
    ASSERT_EQ(1, Score()->GetSelectionCount());
    tools->MouseModes().OnAddMode();
    EXPECT_EQ(0, Score()->GetSelectionCount());
}

}  // namespace
}  // namespace CX::tooltest
