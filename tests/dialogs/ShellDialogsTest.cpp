#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/dialogs/NoteDurationAdjustmentDlg.h"
#include "app/dialogs/ShellDialogs.h"
#include "app/dialogs/SplashWnd.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/QVApp.h"

namespace CX {
namespace {

std::vector<CSplashWnd*> shownSplashes() {
    std::vector<CSplashWnd*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* splash = dynamic_cast<CSplashWnd*>(w); splash && splash->isVisible()) found.push_back(splash);
    return found;
}

// Works the note-duration dialog once it runs modally.
void whenDurationDialogOpens(std::function<void(CNoteDurationAdjustmentDlg&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<CNoteDurationAdjustmentDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

struct ShellDialogsTest : ::testing::Test {
    ShellDialogsTest() {
        // As the application's start-up ends the shown frame's chain.
        frame.SetTarget(CMainFrame::ETarget::Application, &app);
        InstallShellDialogs(app, frame);
    }
    CQVApp app;
    CCantrixMainFrame frame;
};

// The menu's About reaches the application through the frame's command chain.
TEST_F(ShellDialogsTest, AboutOpensANewSplashEachTime) {
    EXPECT_TRUE(frame.OnCmdMsg(57664));
    EXPECT_TRUE(frame.OnCmdMsg(57664));
    auto shown = shownSplashes();
    EXPECT_EQ(shown.size(), 2u);
    for (CSplashWnd* splash : shown) splash->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return shownSplashes().empty(); }));
}

// The dialog edits a copy of the frame's offsets: Clear and Cancel leave them as they were.
TEST_F(ShellDialogsTest, NoteDurationDialogEditsACopy) {
    auto& ask = frame.LaterParts().noteDurationDialog;
    ASSERT_TRUE(ask);
    std::array<int, 13> offsets{};
    offsets.fill(-5);
    bool applyNow = false;
    whenDurationDialogOpens([](CNoteDurationAdjustmentDlg& dialog) {
        dialog.OnClear();
        dialog.reject();
    });
    EXPECT_FALSE(ask(offsets, applyNow));
    EXPECT_EQ(offsets[8], -5);

    whenDurationDialogOpens([](CNoteDurationAdjustmentDlg& dialog) {
        EXPECT_EQ(dialog.Field(8)->text(), QStringLiteral("-5"));
        dialog.Field(8)->setText(QStringLiteral("-20x"));
        dialog.OnSave(true);
    });
    EXPECT_TRUE(ask(offsets, applyNow));
    EXPECT_TRUE(applyNow);
    EXPECT_EQ(offsets[8], -20);
    EXPECT_EQ(offsets[7], -5);
}

}  // namespace
}  // namespace CX
