// The free-text tool on a real score view: adding and typing as two steps,
// the font size steps, repeated changes of one text as one step, nudging,
// bold over a mixed selection and the font dialog's result.
#include <gtest/gtest.h>

#include "scrivel/layout/LayoutDC.h"
#include "scrivel/symbols/FreeText.h"
#include "tests/edittools/TextToolFixture.h"

namespace CX {
namespace {

using texttest::Bytes;

// Exercises the free-text tool by clicks, keys and commands and checks the texts, the undo names
// and the number of steps. Most tests make texts with MakeFreeText, choose the tool in select
// mode, select through handles, and take the song bytes just before the action that undo must
// reverse. The handles are resolved again after each action, since editing and undo may replace
// the objects behind them. Dialogs are answered by handlers set in m_dialogs, and a recording
// subclass of the tool shows which keys the editor passes on.
class TextToolTest : public texttest::TextToolFixture {
protected:
    long SizeOf(KE::COndrelPtr& handle) {
        // Resolves the handle at each call, so the size comes from the text as it is now. If that
        // fails, the -1 below makes the caller's comparison fail too, without reading through a
        // null pointer.
        auto* text = dynamic_cast<KE::CFreeText*>(handle.Resolve(false));
        EXPECT_NE(text, nullptr);
        return text ? text->GetFontDescription().m_size : -1;
    }
};

TEST(TextToolSizeSteps, FollowTheTable) {
    struct SCase {
        int from, larger, smaller;
    };
    // Larger: +10 below 120, 20s below 230, then 40s; smaller: unchanged
    // below 30, -10 below 130, 20s below 250, then 40s (250 gives 200).
    const SCase cases[] = {{29, 39, 29},    {30, 40, 20},    {115, 125, 105}, {125, 140, 115},
                           {140, 160, 120}, {229, 240, 200}, {240, 280, 220}, {250, 280, 200}};
    // In the coarse ranges the result falls on a multiple of the step: 229 + 20 = 249 comes down
    // to 240, and 250 - 40 = 210 comes down to 200. The starting size is printed to tell which row
    // failed.
    for (const SCase& c : cases) {
        EXPECT_EQ(CTextTool::LargerSize(c.from), c.larger) << c.from;
        EXPECT_EQ(CTextTool::SmallerSize(c.from), c.smaller) << c.from;
    }
}

TEST_F(TextToolTest, AddingAndTypingAreTwoSteps) {
    Choose<CTextTool>(CToolMgr::kText, true);
    const Bytes before = SongBytes();
    const int steps = Steps();
    ClickAt(2, 480, -4);
    ASSERT_EQ(FreeTexts(2).size(), 1u);
    ASSERT_NE(Editor(), nullptr);
    TypeInEditor(QStringLiteral("Allegro"));
    // The click adds an empty text as one step and the typing is a second, so each can be undone
    // alone.
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(UndoName(), "Edit Free Text");
    ASSERT_EQ(FreeTexts(2).size(), 1u);
    EXPECT_EQ(FreeTexts(2).front()->GetTextPtr(), "Allegro");
    const Bytes typed = SongBytes();
    UndoOnce();
    ASSERT_EQ(FreeTexts(2).size(), 1u);
    // The first undo takes back only the typing: the text object is still there, but empty.
    EXPECT_EQ(FreeTexts(2).front()->GetTextPtr(), "");
    EXPECT_EQ(UndoName(), "Add Text");
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(FreeTexts(2).empty());
    // Two redos for the two steps; the result must match the bytes taken after typing.
    RedoOnce();
    RedoOnce();
    EXPECT_EQ(SongBytes(), typed);
}

TEST_F(TextToolTest, ATextLeftEmptyLeavesNoTrace) {
    Choose<CTextTool>(CToolMgr::kText, true);
    const Bytes before = SongBytes();
    // The name on top of the undo list is kept because the click itself makes an "Add Text" step.
    // When the edit ends empty, that step must be gone again and the earlier name back.
    const std::string undoName = UndoName();
    ClickAt(2, 480, -4);
    ASSERT_NE(Editor(), nullptr);
    TypeInEditor(QString());
    EXPECT_EQ(UndoName(), undoName);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_TRUE(FreeTexts(2).empty());
}

TEST_F(TextToolTest, SizeStepsOnOneTextAreOneStep) {
    auto first = MakeFreeText(1, 0, "one", 115);
    auto second = MakeFreeText(3, 0, "two", 240);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({first.get()});
    const Bytes before = SongBytes();
    const int steps = Steps();
    // Follows the size table from 115: 125, then 140, then 160. Three calls on the same selected
    // text must merge into one step, which undo takes back to 115 at once.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tool.IncreaseFontSize());
    EXPECT_EQ(SizeOf(*first), 160);
    EXPECT_EQ(Steps(), steps + 1);
    // The two spaces before "Text" are part of the step's name and have to stay.
    EXPECT_EQ(UndoName(), "Increase Font Size of  Text");
    ExpectUndoRedoExact(before);

    // Another text starts a step of its own.
    SelectOnly({second.get()});
    ASSERT_TRUE(tool.IncreaseFontSize());
    EXPECT_EQ(SizeOf(*second), 280);
    EXPECT_EQ(Steps(), steps + 2);
}

TEST_F(TextToolTest, TheSmallestSizeDoesNotShrink) {
    auto tiny = MakeFreeText(1, 0, "tiny", 29);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({tiny.get()});
    // Size 29 is below the limit of 30 where shrinking stops. Just the size is checked, not what
    // the call returns.
    tool.DecreaseFontSize();
    EXPECT_EQ(SizeOf(*tiny), 29);
}

TEST_F(TextToolTest, FiveRightPressesAreOneMoveStep) {
    auto text = MakeFreeText(2, 0, "moved", 120);
    Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({text.get()});
    const Bytes before = SongBytes();
    const int steps = Steps();
    LONG x0 = 0, y0 = 0;
    // The offset is read before the presses so that the end can be compared with it: x must grow,
    // y must stay.
    dynamic_cast<KE::CFreeText*>(text->Resolve(false))->GetTextOffset(x0, y0);
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Move Free Text");
    // Fetched again through the handle, not kept from before the key presses.
    auto* moved = dynamic_cast<KE::CFreeText*>(text->Resolve(false));
    ASSERT_NE(moved, nullptr);
    LONG x1 = 0, y1 = 0;
    moved->GetTextOffset(x1, y1);
    EXPECT_GT(x1, x0);
    EXPECT_EQ(y1, y0);
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolTest, ASymbolIsNotAFreeText) {
    // The last argument makes this one a symbol. The doubled backslash puts a backslash and three
    // digits into the text, not a single control character.
    auto symbol = MakeFreeText(1, 0, "\\037", 0, true);
    auto text = MakeFreeText(2, 0, "text", 0);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({symbol.get()});
    EXPECT_EQ(tool.AcceptsSelection(0), nullptr);
    SelectOnly({text.get()});
    EXPECT_NE(tool.AcceptsSelection(0), nullptr);
}

TEST_F(TextToolTest, BoldOverAMixedSelectionMakesAllBold) {
    auto a = MakeFreeText(1, 0, "a", 0);
    auto b = MakeFreeText(2, 0, "b", 0);
    auto c = MakeFreeText(3, 0, "c", 0);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    // Only a and c are made bold, one at a time, which leaves b plain and the selection of all
    // three mixed.
    for (KE::COndrelPtr* h : {a.get(), c.get()}) {
        SelectOnly({h});
        ASSERT_TRUE(tool.ToggleBold());
    }
    SelectOnly({a.get(), b.get(), c.get()});
    bool enabled = false;
    int checked = -1;
    // Tells the tool about the new selection before its command state is asked for.
    tool.OnSelectionChanged(false);
    tool.UpdateCmdUI(CTextTool::kCmdBold, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, CToolMenu::kIndeterminate);
    const Bytes before = SongBytes();
    // From a mixed state the toggle sets every text bold and does not flip each one; otherwise a
    // and c would turn plain here.
    ASSERT_TRUE(tool.ToggleBold());
    EXPECT_EQ(UndoName(), "Set Bold Text");
    for (KE::COndrelPtr* h : {a.get(), b.get(), c.get()})
        EXPECT_GE(dynamic_cast<KE::CFreeText*>(h->Resolve(false))->GetFontDescription().m_weight, 600);
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolTest, TheFontDialogsChoiceIsOneStepAndCancelLeavesNone) {
    auto text = MakeFreeText(1, 0, "font", 0);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({text.get()});
    const int steps = Steps();
    // No objectFont handler is set yet, which counts as Cancel: the call returns false and no step
    // is left behind.
    EXPECT_FALSE(
        tool.EditFontOfSelection(&KE::CFreeText::classCFreeText, 13, QStringLiteral("Select Font for Free Text")));
    EXPECT_EQ(Steps(), steps);

    QString caption;
    int purpose = -1;
    // Accepts the dialog and records how it was opened. The menu command must use the same caption
    // and purpose, 13, as the direct call above.
    m_dialogs.objectFont = [&](SObjectFont& request) {
        caption = request.caption;
        purpose = request.purpose;
        request.font.SetSize(125);
        request.font.SetWeight(600);
        return true;
    };
    SelectOnly({text.get()});
    const Bytes before = SongBytes();
    tool.OnToolCommand(CTextTool::kCmdFontProperties);
    EXPECT_EQ(caption, QStringLiteral("Select Font for Free Text"));
    EXPECT_EQ(purpose, 13);
    EXPECT_EQ(UndoName(), "Change Text Font");
    EXPECT_EQ(SizeOf(*text), 125);
    ExpectUndoRedoExact(before);
}

TEST_F(TextToolTest, CtrlUpAlignsTopEdgesInsteadOfMoving) {
    auto first = MakeFreeText(1, 0, "high", 0);
    auto second = MakeFreeText(3, 0, "low", 0);
    // Shifts the second text by 300 so that the top edges differ at the start; otherwise equal
    // tops at the end would prove nothing.
    Prepare([&] {
        auto* low = dynamic_cast<KE::CFreeText*>(second->Resolve(false));
        LONG x = 0, y = 0;
        low->GetTextOffset(x, y);
        low->SetTextOffset(x, y + 300);
    });
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({first.get()});
    // Starts as true so that the false expected below must have been written by UpdateCmdUI.
    // Aligning needs at least two texts.
    bool enabled = true;
    int checked = 0;
    tool.UpdateCmdUI(CTextTool::kCmdAlignTop, enabled, checked);
    EXPECT_FALSE(enabled) << "one text alone";
    SelectOnly({first.get(), second.get()});
    tool.UpdateCmdUI(CTextTool::kCmdAlignTop, enabled, checked);
    EXPECT_TRUE(enabled);
    const Bytes before = SongBytes();
    // (The program's main frame routes Ctrl+Up to the tool when no note is selected.)
    m_frame.RouteKeyDown(m_view, Qt::Key_Up, false, true);
    Settle();
    EXPECT_EQ(UndoName(), "Align Top Edge of Page Text");
    // Bounds depend on text measuring, so a layout context from the view is needed, taken after
    // the command has run.
    auto dc = m_view->ClientContextForRegion();
    const KE::CRect a = first->Resolve(false)->GetAbsoluteBounds(dc.get());
    const KE::CRect b = second->Resolve(false)->GetAbsoluteBounds(dc.get());
    EXPECT_EQ(a.top, b.top);
    ExpectUndoRedoExact(before);
}

// A text tool that records the keys the editor hands it.
class CKeyRecordingTextTool : public CTextTool {
public:
    using CTextTool::CTextTool;
    // Returning true reports the key as handled, so the editor does not also type it; the final
    // text "word-" depends on this.
    bool OnEditorKey(CCantrixView* /*view*/, int key, Qt::KeyboardModifiers modifiers) override {
        keys.push_back({key, modifiers});
        return true;
    }
    // Lets one class act as a lyric tool or a plain text tool, as the test needs.
    bool IsLyricTool() const override { return lyric; }
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    bool lyric = false;
};

TEST_F(TextToolTest, TheEditorHandsTabSpaceAndCtrlMinusToTheTool) {
    auto text = MakeFreeText(1, 0, "word", 0);
    // Built directly on the tool manager instead of being chosen through it, so the test can hold
    // the subclass and read its keys.
    CKeyRecordingTextTool tool(*m_tools);
    tool.lyric = true;
    ASSERT_TRUE(tool.StartEditor(m_view, text->Resolve(false), false, 0));
    CEditTextCtl* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(editor, Qt::Key_Space);
    QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier);
    // A plain minus is typed.
    QTest::keyClick(editor, Qt::Key_Minus);
    ASSERT_EQ(tool.keys.size(), 3u);
    EXPECT_EQ(tool.keys[0].first, int(Qt::Key_Tab));
    // Space reaches the lyric tool as Tab.
    EXPECT_EQ(tool.keys[1].first, int(Qt::Key_Tab));
    EXPECT_EQ(tool.keys[2].first, int(Qt::Key_Minus));
    EXPECT_TRUE(tool.keys[2].second & Qt::ControlModifier);
    // Of the four keys only the plain minus reached the text: Tab, Space and Ctrl+Minus left
    // nothing in it.
    EXPECT_EQ(editor->GetText(), QStringLiteral("word-"));
    // The tool is a local object, so the edit is ended while the tool the editor reports to still
    // exists.
    editor->CommitEdit(true);
}

TEST_F(TextToolTest, MixedTextReplacesTheTextInOneStep) {
    auto text = MakeFreeText(1, 0, "plain", 0);
    CTextTool& tool = Choose<CTextTool>(CToolMgr::kText, false);
    SelectOnly({text.get()});
    QString offered;
    // The string comes in with the current text and goes out with the new one. It is copied into
    // offered first, since the next line overwrites it.
    m_dialogs.mixedText = [&](KE::CSong&, QString& edited, const KE::CFontDescription&) {
        offered = edited;
        edited = QStringLiteral("ff \\065");
        return true;
    };
    const Bytes before = SongBytes();
    tool.OnToolCommand(CTextTool::kCmdMixedText);
    EXPECT_EQ(offered, QStringLiteral("plain"));
    EXPECT_EQ(UndoName(), "Set Mixed Text");
    EXPECT_EQ(dynamic_cast<KE::CFreeText*>(text->Resolve(false))->GetTextPtr(), "ff \\065");
    ExpectUndoRedoExact(before);

    // With nothing selected in add mode the command switches mixed-text entry.
    Choose<CTextTool>(CToolMgr::kText, true);
    Score().ClearSelection(false);
    // With no text selected there is nothing to replace, so the same command that opened the
    // dialog above now turns on the entry mode.
    tool.OnToolCommand(CTextTool::kCmdMixedText);
    EXPECT_TRUE(tool.MixedTextEntry());
}

}  // namespace
}  // namespace CX
