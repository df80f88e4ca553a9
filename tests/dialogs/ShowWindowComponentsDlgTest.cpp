/*
 * Exercises a dialog with one check box per window component, which calls a component's callback
 * on OK only if its box changed. The first test feeds it eight recording callbacks; the second
 * opens it through the main frame's bar manager and checks that the status bar setting flips.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include <vector>

#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/ShowWindowComponentsDlg.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ToolBarMgr.h"
#include "app/view/ViewCommandDialogs.h"

namespace CX {
namespace {

constexpr int kShowWindowComponentsCommand = 44052;

TEST(ShowWindowComponentsDlg, OkSwitchesOnlyTheChangedComponents) {
    std::vector<std::pair<int, bool>> applied;
    std::vector<CShowWindowComponentsDlg::SComponent> components;
    // Even indexes start switched on. Each callback copies its own index but refers to the shared
    // list, so both dialogs below record into the same place.
    for (int i = 0; i < 8; ++i)
        components.push_back({QStringLiteral("c%1").arg(i), i % 2 == 0, [&applied, i](bool on) {
                                  applied.push_back({i, on});
                              }});
    CShowWindowComponentsDlg dialog(components);
    ASSERT_EQ(dialog.Count(), 8);
    EXPECT_TRUE(dialog.Box(0)->isChecked());
    EXPECT_FALSE(dialog.Box(1)->isChecked());
    dialog.Box(1)->click();
    dialog.Box(4)->click();
    // Two clicks bring box 6 back to its starting state, so it must not appear in the result; box
    // 1 goes from off to on and box 4 from on to off.
    dialog.Box(6)->click();
    dialog.Box(6)->click();
    dialog.accept();
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {4, false}};
    EXPECT_EQ(applied, expected);

    applied.clear();
    CShowWindowComponentsDlg cancelled(components);
    cancelled.Box(0)->click();
    cancelled.reject();
    EXPECT_TRUE(applied.empty());
}

// The frame's "multiple selections..." command opens the dialog on its components.
TEST(ShowWindowComponentsDlg, FrameCommandOpensTheDialogAndHidesTheStatusBar) {
    CCantrixMainFrame frame;
    CViewCommandDialogs dialogs;
    FillPropertyDialogs(dialogs);
    ASSERT_NE(frame.BarManager(), nullptr);
    const bool statusBar = frame.BarManager()->StatusBarWanted();
    // The zero timer fires inside the dialog's own event loop, which is the only chance to act
    // while OnCommand below is blocked.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CShowWindowComponentsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->Count(), 8);
        EXPECT_EQ(dialog->Box(5)->text(), QStringLiteral("Status bar"));
        dialog->Box(5)->click();
        dialog->accept();
    });
    EXPECT_TRUE(frame.BarManager()->OnCommand(kShowWindowComponentsCommand));
    EXPECT_NE(frame.BarManager()->StatusBarWanted(), statusBar);
}

}  // namespace
}  // namespace CX
