/*
 * Checks which bars the main frame shows for each kind of view, and which choices survive into the
 * next start. The bars shown result from two things: what the kind of view allows and what the
 * user has switched on or off by command. Destroying one frame and making another stands for a
 * restart, with the settings store as the only link between them. That store outlives each test,
 * so the fixture clears it on both sides.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QScrollBar>
#include <QToolBar>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/ToolBarMgr.h"
#include "platform/core/SettingsStore.h"

namespace CX::test {
namespace {

// The default of -1 tells a value that was never written from a stored 0, which means switched
// off.
int Stored(const char* key) { return CSettingsStore().GetProfileInt(CToolBarMgr::kSection, key, -1); }

struct ControlBarTest : ::testing::Test {
    ControlBarTest() {
        // Every test starts as a first start.
        Forget();
    }
    ~ControlBarTest() override { Forget(); }
    static void Forget() {
        // A null key with a null value clears the whole section, in the manner of the MFC profile
        // calls.
        CSettingsStore().WriteProfileString(CToolBarMgr::kSection, nullptr, nullptr);
        CSettingsStore().WriteProfileString("BarState", nullptr, nullptr);
    }
    static std::unique_ptr<CCantrixMainFrame> MakeFrame() {
        auto frame = std::make_unique<CCantrixMainFrame>();
        frame->show();
        return frame;
    }
    struct Shown {
        // The tables below fill these by position and all are bool, so a changed order would still
        // compile and check the wrong bars.
        bool toolbar, chordChart, playList, palette, scroller;
        bool operator==(const Shown&) const = default;
    };
    static Shown Bars(CCantrixMainFrame& f) {
        // isHidden() reports whether the bar itself was hidden. isVisible() would also depend on
        // the windows around it.
        return {!f.MainToolBar()->isHidden(), !f.ChordChartToolBar()->isHidden(), !f.PlayList()->isHidden(),
                !f.PaletteDock()->isHidden(), !f.GetStatusBar()->PageScrollBar()->isHidden()};
    }
};

TEST_F(ControlBarTest, EachViewKindGetsItsBars) {
    auto frame = MakeFrame();
    frame->OnCmdMsg(48917);  // the play list wanted
    struct Case {
        EViewKind kind;
        Shown shown;
    };
    // The play list is wanted throughout, yet it appears only with the start page and a score: the
    // kind of view can hold back a bar the user asked for.
    const Case cases[] = {
        {EViewKind::StartPage, {false, false, true, false, false}},
        {EViewKind::Score, {true, false, true, true, true}},
        {EViewKind::ChordChart, {false, true, false, false, false}},
        {EViewKind::Html, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        frame->ShowBarsForView(c.kind);
        EXPECT_TRUE(Bars(*frame) == c.shown) << int(c.kind);
        EXPECT_FALSE(frame->GetStatusBar()->isHidden());
    }
}

TEST_F(ControlBarTest, FirstStartShowsToolbarAndStatusBarWithoutPlayList) {
    auto frame = MakeFrame();
    frame->ShowBarsForView(EViewKind::Score);
    // The same view kind as in the table above, but the play list command was not given, so that
    // bar stays away.
    EXPECT_TRUE(Bars(*frame) == (Shown{true, false, false, true, true}));
    EXPECT_FALSE(frame->GetStatusBar()->isHidden());
}

TEST_F(ControlBarTest, ToolbarSwitchedOffStaysOffAndIsStored) {
    {
        auto frame = MakeFrame();
        auto* view = new FakeView(EViewKind::Score);
        frame->AddChild(view);
        EXPECT_FALSE(frame->MainToolBar()->isHidden());
        frame->OnCmdMsg(32775);
        EXPECT_TRUE(frame->MainToolBar()->isHidden());
        // Going to another kind and back applies the rules afresh; it must not undo the user's
        // choice.
        frame->ShowBarsForView(EViewKind::StartPage);
        frame->ShowBarsForView(EViewKind::Score);
        EXPECT_TRUE(frame->MainToolBar()->isHidden());
    }
    // The first frame is gone by now, so these are the values the next start will find.
    EXPECT_EQ(0, Stored("PlayToolBar"));
    EXPECT_EQ(1, Stored("StatusBar"));
    EXPECT_EQ(0, Stored("PlayListPanel"));

    auto again = MakeFrame();
    again->ShowBarsForView(EViewKind::Score);
    EXPECT_TRUE(again->MainToolBar()->isHidden());
    // The command is a toggle, so the same number that hid the toolbar brings it back.
    again->OnCmdMsg(32775);
    EXPECT_FALSE(again->MainToolBar()->isHidden());
}

TEST_F(ControlBarTest, StatusBarKeepsTheUsersChoiceForEveryKind) {
    auto frame = MakeFrame();
    frame->OnCmdMsg(42277);
    for (EViewKind kind : {EViewKind::Score, EViewKind::StartPage, EViewKind::Html}) {
        frame->ShowBarsForView(kind);
        EXPECT_TRUE(frame->GetStatusBar()->isHidden());
    }
    frame->OnCmdMsg(42277);
    EXPECT_FALSE(frame->GetStatusBar()->isHidden());
    // The frame is destroyed before the store is read, so that whatever it saves on closing is
    // included.
    frame.reset();
    EXPECT_EQ(1, Stored("StatusBar"));
}

TEST_F(ControlBarTest, ChildFramesSwitchTheBars) {
    auto frame = MakeFrame();
    auto* start = new FakeView(EViewKind::StartPage);
    frame->AddChild(start);
    EXPECT_TRUE(frame->MainToolBar()->isHidden());
    auto* score = new FakeView(EViewKind::Score);
    CChildFrame* child = frame->AddChild(score);
    EXPECT_FALSE(frame->MainToolBar()->isHidden());
    EXPECT_FALSE(frame->PaletteDock()->isHidden());
    // Closing the score leaves the start page as the remaining window. The bars are read only
    // after the queued events have run, since the change of window may not be complete when
    // close() returns.
    child->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->MainToolBar()->isHidden());
    EXPECT_TRUE(frame->PaletteDock()->isHidden());
}

TEST_F(ControlBarTest, BarPlacesComeBackAtTheNextStart) {
    {
        auto frame = MakeFrame();
        frame->ShowBarsForView(EViewKind::Score);
        frame->removeToolBar(frame->MainToolBar());
        frame->addToolBar(Qt::BottomToolBarArea, frame->MainToolBar());
        // removeToolBar() also hides the bar and addToolBar() does not show it again, so it has to
        // be shown by hand.
        frame->MainToolBar()->show();
    }
    auto frame = MakeFrame();
    // Nothing places the bar in this second frame, so the bottom area can come only from the
    // stored bar state.
    EXPECT_EQ(Qt::BottomToolBarArea, frame->toolBarArea(frame->MainToolBar()));
}

}  // namespace
}  // namespace CX::test
