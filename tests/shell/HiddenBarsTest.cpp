// Bars hidden on the start page (the tool palette, the transport bar) make
// their buttons after the window's first paint; whatever reaches them earlier
// finds them whole, and what was chosen before they were made shows in them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/ThreeLevelPalette.h"

namespace CX::test {
namespace {

// Notes, as the window's first paint begins, whether the bars had made their buttons.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<bool()> built) : m_built(std::move(built)) {
        window->installEventFilter(this);
    }
    bool painted = false;
    bool builtAtPaint = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            builtAtPaint = m_built();
        }
        return false;
    }

private:
    std::function<bool()> m_built;
};

TEST(HiddenBarsTest, TheFirstPaintLeavesTheButtonsForAfterIt) {
    CCantrixMainFrame frame;
    frame.resize(900, 600);
    CThreeLevelPalette* palette = frame.Palette();
    CMainToolBar* bar = frame.MainToolBar();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(bar, nullptr);
    const auto anyBuilt = [&] { return palette->ButtonsBuilt() || bar->ButtonsBuilt(); };
    FirstPaintWatch watch(&frame, anyBuilt);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    for (int turn = 0; turn < 100 && !(palette->ButtonsBuilt() && bar->ButtonsBuilt()); ++turn)
        QCoreApplication::processEvents();
    // Hidden on the start page: the first paint draws nothing of them.
    EXPECT_TRUE(palette->isHidden());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(watch.painted);
    EXPECT_FALSE(watch.builtAtPaint);
    EXPECT_TRUE(palette->ButtonsBuilt());
    EXPECT_TRUE(bar->ButtonsBuilt());
}

TEST(HiddenBarsTest, BarsAskedForBeforeAnyPaintAreWhole) {
    CCantrixMainFrame frame;
    CThreeLevelPalette* palette = frame.Palette();
    CMainToolBar* bar = frame.MainToolBar();
    ASSERT_EQ(palette->Tabs()->count(), CThreeLevelPalette::kTabCount);
    ASSERT_NE(palette->SecondLevelAction(0, 0), nullptr);
    EXPECT_TRUE(palette->SecondLevelAction(0, palette->RememberedButton(0))->isChecked());
    EXPECT_EQ(palette->ShownThirdLevel(), palette->ThirdLevelList(0, palette->RememberedButton(0)));
    ASSERT_NE(bar->Action(CommandId::ToolbarPlay), nullptr);
    EXPECT_EQ(bar->SongTimeText(), QStringLiteral("0:00"));
    EXPECT_EQ(bar->PercentBox()->value(), 100);
}

TEST(HiddenBarsTest, WhatWasChosenBeforeTheButtonsShowsInThem) {
    CCantrixMainFrame frame;
    CThreeLevelPalette* palette = frame.Palette();
    CMainToolBar* bar = frame.MainToolBar();
    ASSERT_FALSE(palette->ButtonsBuilt());
    // The clef tool lies on a tab other than the first.
    constexpr int kClefTool = 300;
    int tab = 0;
    int button = 0;
    ASSERT_TRUE(CThreeLevelPalette::FindPaletteCell(kClefTool, tab, button));
    ASSERT_NE(tab, 0);
    palette->SelectTool(kClefTool);
    EXPECT_EQ(palette->CurrentTab(), tab);
    bar->SetTempoPercent(150);
    bar->ShowTempo(500000, 720);
    bar->ShowSongTime(-75);
    ASSERT_FALSE(palette->ButtonsBuilt());
    ASSERT_FALSE(bar->ButtonsBuilt());

    palette->BuildButtons();
    bar->BuildButtons();
    EXPECT_EQ(palette->Tabs()->currentIndex(), tab);
    EXPECT_TRUE(palette->SecondLevelAction(tab, button)->isChecked());
    EXPECT_EQ(palette->ShownThirdLevel(), palette->ThirdLevelList(tab, button));
    EXPECT_EQ(bar->PercentBox()->value(), 150);
    EXPECT_EQ(bar->Action(CMainToolBar::kTempoFigure)->text(), QStringLiteral("= 120"));
    EXPECT_EQ(bar->TempoIconCommand(), CMainToolBar::BeatIconCommand(720));
    EXPECT_EQ(bar->SongTimeText(), QStringLiteral("1:15"));
    EXPECT_EQ(bar->SongTimeColor(), QColor(255, 0, 0));
}

}  // namespace
}  // namespace CX::test
