#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PaletteTool.h"
#include "app/shell/PaletteToolHost.h"
#include "app/shell/PaletteView.h"
#include "app/shell/ThreeLevelPalette.h"

namespace CX::test {
namespace {

// A score view that records what the palette manager asks of it.
class PaletteScoreView : public FakeView, public CPaletteView {
public:
    explicit PaletteScoreView(CShellDocument* doc) : FakeView(EViewKind::Score, doc) {}
    void SetLayoutMode(bool on) override { layoutMode = on; }
    void ShowPageViewKeepingLayout() override { ++pageViewAsked; }
    void OnLayoutToolChange() override { ++layoutChanges; }
    void StartHoldOff() override { ++holdOffs; }

    bool layoutMode = false;
    int pageViewAsked = 0;
    int layoutChanges = 0;
    int holdOffs = 0;
};

// An edit tool that answers the palette manager and records what it was given.
class PaletteFakeTool : public CEditTool, public CPaletteTool {
public:
    bool AcceptChosen(int& command, int& tool, int oldTool, int typedChar) override {
        chosen.push_back({command, tool, oldTool, typedChar});
        return accept;
    }
    void OnKeyTypedAgain(int tool) override { typedAgain.push_back(tool); }
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }

    struct Choice {
        int command, tool, oldTool, typedChar;
    };
    std::vector<Choice> chosen;
    std::vector<int> typedAgain;
    std::vector<int> commands;
    bool accept = true;
};

// One tool object per palette command, as the tool manager will have.
class FakeToolHost : public CPaletteToolHost {
public:
    CEditTool* FindTool(int command) override { return &tools[command]; }
    std::map<int, PaletteFakeTool> tools;
};

class RecordingTarget : public CCommandTarget {
public:
    bool OnCommand(int id) override {
        ids.push_back(id);
        return true;
    }
    std::vector<int> ids;
};

struct PaletteTest : ::testing::Test {
    PaletteTest() : mgr(&frame), palette(new CThreeLevelPalette(&frame)) {
        view = new PaletteScoreView(&doc);
        frame.AddChild(view);
        mgr.SetPalette(palette);
        mgr.SetToolHost(&tools);
        mgr.Install();
        palette->SetPaletteMgr(&mgr);
        EXPECT_TRUE(palette->CreatePalette());
        palette->DockPalette(Qt::TopToolBarArea);
        frame.SetTarget(CMainFrame::ETarget::ToolPalette, palette);
        frame.resize(1000, 600);
        frame.show();
        palette->SyncThirdLevelVisibility();
        palette->ShowPaletteGroup(true);
        QApplication::setActiveWindow(&frame);
        view->setFocus();
    }
    // A character as the view hands it on after the tool declined it.
    bool Type(QChar c) { return frame.RouteCharToTool(view, c, c.isUpper(), false); }
    QString StatusText() const { return frame.GetStatusBar()->BarText(); }

    FakeDocument doc;
    CCantrixMainFrame frame;
    PaletteScoreView* view = nullptr;
    FakeToolHost tools;
    CPaletteMgr mgr;
    CThreeLevelPalette* palette;
};

std::vector<int> Buttons(const CThreeLevelPalette& p, int tab) {
    std::vector<int> out;
    for (int b = 0; p.GetCommandAt(tab, b) != 0; ++b) out.push_back(p.GetCommandAt(tab, b));
    return out;
}

TEST_F(PaletteTest, TenTabsWithTheirButtonsAndDefaults) {
    struct Row {
        const char* name;
        std::vector<int> buttons;
        int remembered;
    };
    const Row rows[] = {
        {"Notes and Rests", {42243, 42253, 42245, 42246, 42297, 42247, 42244, 42248, 42242, 42241}, 0},
        {"Text", {42217, 42218, 42220, 42239, 42258, 42259}, 0},
        {"Staff Symbols", {42224, 42225, 42226, 42227, 42228, 42229}, 1},
        {"Expressions", {42232, 42235, 42234, 42288}, 0},
        {"Lines", {43750, 43751, 43752, 43753, 43755, 43754}, 1},
        {"Layout", {57605, 42278, 42211}, 1},
        {"Piano Roll", {42292, 42294, 42295, 42296}, 0},
        {"Note Velocity", {43952}, 0},
        {"Sound Changes", {42298}, 0},
        {"Quorval\u2122", {35154, 35153, 35151, 35150, 35155, 35156, 35157}, 0},
    };
    ASSERT_EQ(palette->Tabs()->count(), 10);
    for (int tab = 0; tab < 10; ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(palette->Tabs()->tabText(tab), QString::fromUtf8(rows[tab].name));
        EXPECT_FALSE(palette->Tabs()->tabIcon(tab).isNull());
        EXPECT_EQ(Buttons(*palette, tab), rows[tab].buttons);
        EXPECT_EQ(palette->RememberedButton(tab), rows[tab].remembered);
    }
    EXPECT_EQ(palette->GetCommandAt(0, 10), 0);
    EXPECT_EQ(palette->GetCommandAt(10, 0), 0);
    // The piano roll's last button stands apart.
    EXPECT_TRUE(palette->findChild<QToolBar*>("PaletteTab6")->actions().at(3)->isSeparator());
}

TEST_F(PaletteTest, OptionListsKeepTheirOwnSeparators) {
    EXPECT_EQ(palette->ThirdLevelList(2, 1), (QVector<int>{9000, 9001, 9002, 9003, 9004, 9005}));
    EXPECT_EQ(palette->ThirdLevelList(0, 2), (QVector<int>{34747, 0, 32867, 0, 42826, 0, 35321, 35322, 35323}));
    // Chord names show 35904 without a separator, though other lists have one before it.
    EXPECT_EQ(palette->ThirdLevelList(1, 3).mid(6, 6), (QVector<int>{42451, 35904, 35905, 35906, 35907, 43982}));
    // Page text on the Layout tab is the page-text list with 44028 after 44026.
    QVector<int> layoutText = palette->ThirdLevelList(1, 2);
    layoutText.insert(layoutText.indexOf(44026) + 1, 44028);
    EXPECT_EQ(palette->ThirdLevelList(5, 1), layoutText);
    EXPECT_EQ(palette->ThirdLevelList(4, 0).back(), 43752);
    EXPECT_TRUE(palette->ThirdLevelList(9, 6).isEmpty());
    // The note tool's options are on show at the start.
    EXPECT_EQ(palette->ShownThirdLevel(), palette->ThirdLevelList(0, 0));
}

TEST_F(PaletteTest, TypingRAgainAndAgainCyclesRestsAndRehearsalMarks) {
    const std::pair<int, int> expected[] = {{1709, 0}, {1613, 1}, {1709, 0}};
    for (auto [tool, tab] : expected) {
        EXPECT_TRUE(Type(QLatin1Char('R')));
        EXPECT_EQ(mgr.CurrentTool(), tool);
        EXPECT_EQ(palette->CurrentTab(), tab);
        EXPECT_EQ(palette->ShownThirdLevel(), palette->ThirdLevelList(tab, tab == 0 ? 7 : 4));
    }
    // Caps Lock with Shift gives a lower-case r: the frame makes it R.
    EXPECT_TRUE(frame.RouteCharToTool(view, QLatin1Char('r'), true, false));
    EXPECT_EQ(mgr.CurrentTool(), 1613);
}

TEST_F(PaletteTest, TypedBracesAndHairpinsReachTheTool) {
    const std::tuple<char, int, int> cases[] = {
        {'{', 42224, 123}, {'[', 42224, 91}, {'<', 42235, 60}, {'>', 42235, 62}};
    for (auto [key, command, typed] : cases) {
        SCOPED_TRACE(key);
        mgr.SwitchCommand(128);
        ASSERT_TRUE(Type(QLatin1Char(key)));
        const auto& chosen = tools.tools[command].chosen;
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.back().typedChar, typed);
        EXPECT_EQ(chosen.back().tool, CPaletteMgr::GetToolIdForCommand(command));
        EXPECT_EQ(frame.GetCurrentTool(), &tools.tools[command]);
    }
}

TEST_F(PaletteTest, KeysFollowContextPartnerAndParent) {
    // | toggles barlines and moving barlines through the context rule.
    for (int tool : {1603, 1795, 1603}) {
        EXPECT_TRUE(Type(QLatin1Char('|')));
        EXPECT_EQ(mgr.CurrentTool(), tool);
    }
    // While dynamics are current, p chooses its sub-tool; Shift+U climbs back.
    EXPECT_TRUE(Type(QLatin1Char('D')));
    EXPECT_EQ(mgr.CurrentTool(), 318);
    EXPECT_TRUE(Type(QLatin1Char('p')));
    EXPECT_EQ(mgr.CurrentTool(), 1751);
    EXPECT_TRUE(Type(QLatin1Char('U')));
    EXPECT_EQ(mgr.CurrentTool(), 318);
    // Elsewhere p has no tool of its own.
    mgr.SwitchCommand(128);
    EXPECT_FALSE(Type(QLatin1Char('p')));
    EXPECT_EQ(mgr.CurrentTool(), 128);
    // The note tool's own key again, with no partner, goes to the tool.
    EXPECT_TRUE(Type(QLatin1Char('N')));
    EXPECT_EQ(tools.tools[42243].typedAgain, std::vector<int>{128});
    // Ctrl keys have no records.
    EXPECT_FALSE(frame.RouteKeyDown(view, Qt::Key_R, false, true));
}

TEST_F(PaletteTest, EverySwitchIsRefusedWhilePlaying) {
    frame.SetPlaybackRunning(true);
    EXPECT_FALSE(mgr.SwitchCommand(1709));
    EXPECT_EQ(mgr.CurrentTool(), 128);
    EXPECT_TRUE(StatusText().contains(QLatin1String("Cannot switch to page layout during playback")));
    frame.GetStatusBar()->ClearTimedMessage();

    // A typed key, a palette button and a tab all end the same way.
    EXPECT_FALSE(Type(QLatin1Char('R')));
    palette->SecondLevelAction(0, 2)->trigger();
    palette->Tabs()->setCurrentIndex(3);
    EXPECT_EQ(mgr.CurrentTool(), 128);
    EXPECT_EQ(palette->CurrentTab(), 0);
    EXPECT_TRUE(StatusText().contains(QLatin1String("Cannot switch to page layout during playback")));
    EXPECT_TRUE(tools.tools[42245].chosen.empty());

    frame.SetPlaybackRunning(false);
    EXPECT_TRUE(mgr.SwitchCommand(1709));
    EXPECT_EQ(mgr.CurrentTool(), 1709);
}

TEST_F(PaletteTest, SwitchesWithoutScoreViewOrRefusedByTheToolChangeNothing) {
    tools.tools[42248].accept = false;
    EXPECT_FALSE(mgr.SwitchCommand(1709));
    EXPECT_EQ(mgr.CurrentTool(), 128);

    frame.SetOverrideScoreView(nullptr);
    CCantrixMainFrame bare;
    CPaletteMgr lone(&bare);
    EXPECT_FALSE(lone.SwitchCommand(1709));
    EXPECT_EQ(lone.CurrentTool(), 128);
}

TEST_F(PaletteTest, PaletteCommandsInTheRange) {
    EXPECT_TRUE(frame.OnCmdMsg(42248));
    EXPECT_EQ(mgr.CurrentTool(), 1709);
    // In the range without a record: taken, and nothing changes.
    EXPECT_TRUE(mgr.OnCommand(42250));
    EXPECT_EQ(mgr.CurrentTool(), 1709);
    EXPECT_FALSE(mgr.OnCommand(43750));
}

TEST_F(PaletteTest, LayoutToolsPrepareTheViewAndTellItLater) {
    mgr.SwitchCommand(1785);
    EXPECT_TRUE(view->layoutMode);
    EXPECT_EQ(view->layoutChanges, 0);  // posted, not called
    QCoreApplication::processEvents();
    EXPECT_EQ(view->layoutChanges, 1);
    EXPECT_EQ(palette->CurrentTab(), 5);
    EXPECT_EQ(palette->RememberedButton(5), 2);

    mgr.SwitchCommand(128);
    EXPECT_FALSE(view->layoutMode);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->layoutChanges, 2);

    mgr.SwitchCommand(1709);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->layoutChanges, 2);

    // The Layout tab's page text needs page view.
    palette->SecondLevelAction(5, 1)->trigger();
    EXPECT_EQ(mgr.CurrentTool(), 1882);
    EXPECT_EQ(view->pageViewAsked, 1);
    EXPECT_FALSE(view->layoutMode);
}

TEST_F(PaletteTest, ButtonsChooseToolsAndOptionsGoToTheFrame) {
    palette->SecondLevelAction(0, 2)->trigger();
    EXPECT_EQ(mgr.CurrentTool(), 317);
    EXPECT_EQ(palette->RememberedButton(0), 2);
    EXPECT_TRUE(palette->SecondLevelAction(0, 2)->isChecked());
    EXPECT_FALSE(palette->SecondLevelAction(0, 0)->isChecked());
    EXPECT_EQ(palette->ShownThirdLevel(), palette->ThirdLevelList(0, 2));
    int first = 0, tool = 0;
    palette->GetCurrentBarIds(first, tool);
    EXPECT_EQ(first, 1722);
    EXPECT_EQ(tool, 317);

    // An option goes through the frame's routing to the current tool.
    QAction* option = palette->Strip()->findChild<QAction*>("option_32867");
    ASSERT_NE(option, nullptr);
    option->trigger();
    EXPECT_EQ(tools.tools[42245].commands, std::vector<int>{32867});
    EXPECT_EQ(view->holdOffs, 1);

    // Buttons outside the palette-command range choose their tool as well.
    palette->Tabs()->setCurrentIndex(4);
    EXPECT_EQ(mgr.CurrentTool(), 1800);
    palette->SecondLevelAction(4, 3)->trigger();
    EXPECT_EQ(mgr.CurrentTool(), 1802);
}

TEST_F(PaletteTest, GraphTabSeventhButtonAndUnlistedTool) {
    palette->Tabs()->setCurrentIndex(9);
    EXPECT_EQ(mgr.CurrentTool(), 2230);
    // The graph buttons go to the score view; the seventh has no options
    // and is not remembered.
    palette->SecondLevelAction(9, 6)->trigger();
    EXPECT_EQ(view->commands.back(), 35157);
    EXPECT_EQ(palette->RememberedButton(9), 0);
    palette->SecondLevelAction(9, 5)->trigger();
    EXPECT_EQ(view->commands.back(), 35156);
    EXPECT_EQ(palette->RememberedButton(9), 5);
    palette->SecondLevelAction(9, 0)->trigger();
    // The manager's 2234 has no cell: the palette stays where it is.
    palette->SelectTool(2234);
    EXPECT_EQ(palette->CurrentTab(), 9);
    EXPECT_EQ(palette->RememberedButton(9), 0);
    int row = -1, column = -1;
    EXPECT_FALSE(CThreeLevelPalette::FindPaletteCell(2234, row, column));
    EXPECT_TRUE(CThreeLevelPalette::FindPaletteCell(2236, row, column));
    EXPECT_EQ(row, 9);
    EXPECT_EQ(column, 5);
    // A tab's own bar id selects the tab and its first button.
    palette->SelectTool(1745);
    EXPECT_EQ(palette->CurrentTab(), 2);
    EXPECT_EQ(palette->RememberedButton(2), 0);
    EXPECT_EQ(palette->GetCurrentCommand(), 42224);
}

TEST_F(PaletteTest, RegisteredHandlersComeFirst) {
    RecordingTarget target;
    palette->RegisterCommandHandler(42245, &target);
    palette->RegisterCommandHandler(43912, &target);
    palette->SecondLevelAction(0, 2)->trigger();
    EXPECT_EQ(target.ids, std::vector<int>{42245});
    EXPECT_EQ(mgr.CurrentTool(), 128);
    EXPECT_TRUE(palette->OnCommand(43912));
    EXPECT_TRUE(palette->isVisible());
}

TEST_F(PaletteTest, ShowingAndHidingThePaletteAndItsOptions) {
    EXPECT_TRUE(palette->isVisible());
    EXPECT_TRUE(palette->Strip()->isVisible());
    EXPECT_FALSE(palette->SeparateBar()->isVisible());
    bool enabled = false, checked = false;
    ASSERT_TRUE(palette->QueryCommandState(43912, enabled, checked));
    EXPECT_TRUE(checked);

    // Hiding the palette leaves the options in its place.
    EXPECT_TRUE(frame.OnCmdMsg(43912));
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(palette->SeparateBar()->isVisible());
    EXPECT_TRUE(frame.OnCmdMsg(43912));
    EXPECT_TRUE(palette->isVisible());

    // The options off and on again come back where they were.
    palette->SeparateBar()->hide();
    palette->SyncThirdLevelVisibility();
    EXPECT_TRUE(palette->Strip()->isVisible());
    EXPECT_TRUE(palette->OnCommand(43913));
    EXPECT_FALSE(palette->Strip()->isVisible());
    ASSERT_TRUE(palette->QueryCommandState(43913, enabled, checked));
    EXPECT_FALSE(checked);
    EXPECT_TRUE(palette->OnCommand(43913));
    EXPECT_TRUE(palette->Strip()->isVisible());

    // Pulling the strip by its grip makes the options a bar of their own.
    QWidget* grip = palette->Strip()->findChild<QWidget*>("PaletteOptionGrip");
    ASSERT_NE(grip, nullptr);
    QTest::mousePress(grip, Qt::LeftButton);
    EXPECT_FALSE(palette->Strip()->isVisible());
    EXPECT_TRUE(palette->SeparateBar()->isVisible());
    // Closing that bar brings the strip back.
    palette->SeparateBar()->hide();
    EXPECT_TRUE(palette->Strip()->isVisible());

    palette->ShowPaletteGroup(false);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(palette->Strip()->isVisible());
    EXPECT_FALSE(palette->SeparateBar()->isVisible());
    palette->ShowPaletteGroup(true);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_TRUE(palette->Strip()->isVisible());
}

TEST_F(PaletteTest, DockedBelowTheFrameTheOptionsFaceTheScore) {
    palette->DockPalette(Qt::BottomToolBarArea);
    palette->SeparateBar()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.toolBarArea(palette), Qt::BottomToolBarArea);
    EXPECT_EQ(frame.toolBarArea(palette->SeparateBar()), Qt::BottomToolBarArea);
    EXPECT_LT(palette->SeparateBar()->y(), palette->y());
    EXPECT_LT(palette->Strip()->y(), palette->Tabs()->y());
}

TEST_F(PaletteTest, EachTabDrawn) {
    const QString dir = QCoreApplication::applicationDirPath();
    for (int tab = 0; tab < 10; ++tab) {
        palette->Tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QImage image = palette->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("palette_tab_%1.png").arg(tab))));
    }
    // Torn off: the options in their own bar below the palette.
    palette->Tabs()->setCurrentIndex(0);
    palette->SecondLevelAction(0, 0)->trigger();
    QTest::mousePress(palette->Strip()->findChild<QWidget*>("PaletteOptionGrip"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.grab().toImage().save(QDir(dir).filePath(QStringLiteral("palette_in_frame.png"))));
}

}  // namespace
}  // namespace CX::test
