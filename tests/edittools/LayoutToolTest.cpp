// The layout tool on a real score view: breaks by click, bars per line over
// a range, freezing and the marks' deletion.
#include <gtest/gtest.h>

#include "app/tools/LayoutTool.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

class LayoutToolTest : public bartest::BarToolFixture {
protected:
    // Looks up the layout item of a measure for the current staff arrangement without creating
    // one, so checking never alters the song. The result is null for a measure that has no item,
    // and callers must allow for that.
    KE::CConductorMeasureLayoutItem* Item(long measure) {
        return Conductor()
            .GetMeasureAt(int(measure))
            ->FindLayoutItem(Song().GetCurrentStaffArrangement(), KE::CreateMissing::No, nullptr);
    }
};

TEST_F(LayoutToolTest, BarsPerLineBreaksEveryFourMeasures) {
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, false);
    // The expected breaks fit a range counted from one: 1 to 12 covers the measure indexes 0 to
    // 11, so lines of four begin at indexes 4 and 8.
    m_dialogs.barsPerLine = [](int& count, CBarToolDialogs::SMeasureRange& range) {
        count = 4;
        range.from = 1;
        range.to = 12;
        return true;
    };
    const Bytes before = SongBytes();
    ASSERT_TRUE(tool.BarsPerLine());
    EXPECT_EQ(UndoName(), "Number of Bars Per Line");
    // Starts at index 1, as measure 0 has no measure before it to break from or be kept with.
    for (long m = 1; m < 12; ++m) {
        KE::CConductorMeasureLayoutItem* item = Item(m);
        ASSERT_NE(item, nullptr) << m;
        // Each measure must carry exactly one of the two marks: 4 and 8 start a system, while 5, 6
        // and 7, for example, are kept with the measure before.
        const bool start = m % 4 == 0;
        EXPECT_EQ(item->GetSystemBreak() != 0, start) << m;
        EXPECT_EQ(item->GetKeepMeasureWithPrevious() != 0, !start) << m;
    }
    ExpectUndoRedoExact(before);
}

TEST_F(LayoutToolTest, AClickAddsTheChosenBreakOnlyAfterAKindIsChosen) {
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, true);
    const int steps = Steps();
    // No break type has been chosen yet, so the click must only prompt and leave the undo list as
    // it was.
    ClickAt(2, 0);
    EXPECT_EQ(Steps(), steps);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().back().text,
              "Choose from the palette or menu the type of pagination object you wish to add.");

    tool.OnToolCommand(CLayoutTool::kCmdSystemBreak);
    // Taken after the type is chosen, so the undo check covers the click alone.
    const Bytes before = SongBytes();
    ClickAt(2, 0);
    EXPECT_EQ(UndoName(), "Add System Break");
    ASSERT_NE(Item(2), nullptr);
    EXPECT_TRUE(Item(2)->GetSystemBreak());
    ExpectUndoRedoExact(before);
}

TEST_F(LayoutToolTest, FreezingAndUnfreezingLeavesTheUsersMarks) {
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, false);
    // A page break of the user's own, placed before freezing, which the later unfreezing has to
    // tell apart from the marks that freezing made.
    Prepare([&] { Score().AddPageBreak(5); });
    ASSERT_TRUE(tool.Freeze());
    EXPECT_TRUE(Song().GetCurrentStaffArrangement()->GetBreaksFrozen());
    // The same call works as a toggle: the first freezes the breaks, and this second one releases
    // them, as the undo name shows.
    ASSERT_TRUE(tool.Freeze());
    EXPECT_EQ(UndoName(), "UnFreeze Page and System Breaks");
    for (long m = 0; m < 12; ++m) {
        // A measure other than 5 may have no item at all or an item left behind; either passes as
        // long as it is not kept with the previous measure.
        KE::CConductorMeasureLayoutItem* item = Item(m);
        if (m == 5) {
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->GetPageBreak());
        } else if (item) {
            EXPECT_FALSE(item->GetKeepMeasureWithPrevious()) << m;
        }
    }
}

TEST_F(LayoutToolTest, ChosenFromWindowViewItReturnsThereWhenLeft) {
    m_view->SetWindowView();
    ASSERT_FALSE(m_view->IsPageView());
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, false);
    int command = CLayoutTool::kPaletteCommand, toolbar = CLayoutTool::kToolbar;
    ASSERT_TRUE(tool.OnChosenFromPalette(command, toolbar, 0, 0));
    EXPECT_TRUE(m_view->IsPageView());
    EXPECT_TRUE(Score().ShowsLayoutMarks());
    // Switching to another tool is what leaves the layout tool. It must restore window view and
    // hide the layout marks again.
    m_tools->SwitchToTool(m_tools->Tool(CToolMgr::kClef));
    EXPECT_FALSE(m_view->IsPageView());
    EXPECT_FALSE(Score().ShowsLayoutMarks());

    // From page view it stays there.
    m_view->SetPageView(false);
    m_tools->SwitchToTool(&tool);
    ASSERT_TRUE(tool.OnChosenFromPalette(command, toolbar, 0, 0));
    m_tools->SwitchToTool(m_tools->Tool(CToolMgr::kClef));
    EXPECT_TRUE(m_view->IsPageView());

    // While the song plays the palette switch is refused.
    m_view->playing = true;
    EXPECT_FALSE(tool.OnChosenFromPalette(command, toolbar, 0, 0));
    m_view->playing = false;
}

TEST_F(LayoutToolTest, DeletingTwoMarksIsOneStepNamedByTheFirst) {
    CLayoutTool& tool = Choose<CLayoutTool>(CToolMgr::kLayout, false);
    int command = CLayoutTool::kPaletteCommand, toolbar = CLayoutTool::kToolbar;
    // Choosing the tool from the palette brings up page view and the layout marks, so the marks
    // can be found on the pages and selected.
    ASSERT_TRUE(tool.OnChosenFromPalette(command, toolbar, 0, 0));
    Prepare([&] {
        Score().AddSystemBreak(2);
        Score().AddPageBreak(5);
    });
    const Bytes before = SongBytes();
    std::vector<KE::CVerticalMeasureLayoutObject*> marks;
    for (long p = 0; p < Score().GetPageCount(); ++p) {
        // The iterator carries the position from the first search to the following ones, so each
        // page starts with a fresh one.
        KE::CDescendentIterator it;
        for (KE::COndrel* o = Score().GetPage(p)->GetFirstDescendentOfClass(
                 it, &KE::CVerticalMeasureLayoutObject::classCVerticalMeasureLayoutObject, true, 1, true);
             o; o = Score().GetPage(p)->GetNextDescendent(it))
            if (auto* mark = dynamic_cast<KE::CVerticalMeasureLayoutObject*>(o)) marks.push_back(mark);
    }
    ASSERT_GE(marks.size(), 2u);
    Score().ClearSelection(false);
    for (auto* mark : marks) Score().SelectObject(mark, 1);
    // Read before the deletion, since the mark may no longer be usable afterwards. The expected
    // undo name depends on whichever mark the page search met first.
    const int firstKind = marks.front()->GetKind();
    const int steps = Steps();
    tool.DeleteSelection();
    Settle();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), firstKind == 2 ? "Delete System Break" : "Delete Page Break");
    // Deleting may remove the whole layout item or only clear its flag, and both count as gone.
    EXPECT_TRUE(Item(2) == nullptr || !Item(2)->GetSystemBreak());
    EXPECT_TRUE(Item(5) == nullptr || !Item(5)->GetPageBreak());
    ExpectUndoRedoExact(before);
}

TEST_F(LayoutToolTest, KeysWithHOrFHeldPostTheViewsCommands) {
    EXPECT_EQ(CLayoutTool::KeyCommand(Qt::Key_Left, true, false), 43021);
    EXPECT_EQ(CLayoutTool::KeyCommand(Qt::Key_Right, false, true), 43012);
    EXPECT_EQ(CLayoutTool::KeyCommand(Qt::Key_Up, true, true), 43018);
    // With neither key held the result is 0, meaning that the arrow maps to no command.
    EXPECT_EQ(CLayoutTool::KeyCommand(Qt::Key_Left, false, false), 0);
}

}  // namespace
}  // namespace CX
