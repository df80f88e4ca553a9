// What the program's frame asks of the application: the built-in songs'
// names reach the document unchanged, and the application's own menu
// items take their states from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInMainFrame.h"

namespace CX::test {
namespace {

TEST(ProductFrameApp, BuiltInSongNamesReachTheDocumentUnchanged) {
    EXPECT_TRUE(CQVApp::IsPseudoPath(QStringLiteral("MIDI Device Test")));
    EXPECT_TRUE(CQVApp::IsPseudoPath(QStringLiteral("Next PlayList Song")));
    EXPECT_FALSE(CQVApp::IsPseudoPath(QStringLiteral("songs/Device.mid")));

    QStringList asked;
    CStandInMainFrame::SetDocumentTemplate([&](const QString& path) -> CShellView* {
        asked << path;
        return new FakeView(EViewKind::Score, nullptr, path);
    });
    {
        CStandInMainFrame link;
        EXPECT_TRUE(link.OpenDocumentFile(QStringLiteral("MIDI Device Test")));
        EXPECT_TRUE(link.OpenDocumentFile(QStringLiteral("songs/a.mid")));
    }
    // The template is set through a static call and its lambda holds a reference to the local
    // list, so it is cleared before the list goes out of scope.
    CStandInMainFrame::SetDocumentTemplate({});
    ASSERT_EQ(2, asked.size());
    EXPECT_EQ(QStringLiteral("MIDI Device Test"), asked[0]);
    // The relative "songs/a.mid" must arrive with a leading slash. The same treatment would turn
    // the built-in name into a path that matches no built-in song.
    EXPECT_TRUE(asked[1].startsWith(QLatin1Char('/')));
}

TEST(ProductFrameApp, IdleWorkReachesTheLinkedFrame) {
    CStandInMainFrame::SetDocumentTemplate(
        [](const QString& path) -> CShellView* { return new FakeView(EViewKind::Score, nullptr, path); });
    {
        CStandInMainFrame link;
        ASSERT_TRUE(link.OpenDocumentFile(QStringLiteral("songs/a.mid")));
        auto* view = dynamic_cast<FakeView*>(link.Frame()->GetActiveScoreView());
        ASSERT_NE(nullptr, view);
        QComboBox* parts = link.Frame()->MenuBar()->PartCombo();
        ASSERT_NE(nullptr, parts);
        // The part selector is one of the frame's idle controls.
        view->parts << QStringLiteral("Violin");
        CMainFrameLink& asApplicationSeesIt = link;
        asApplicationSeesIt.UpdateIdleControls();
        // No events are processed in between, so the update has to fill the selector before it
        // returns.
        EXPECT_EQ(3, parts->count());
    }
    CStandInMainFrame::SetDocumentTemplate({});
}

TEST(ProductFrameApp, ApplicationItemsAskTheApplication) {
    CQVApp app;
    CCantrixMainFrame frame;
    QAction pitch;
    pitch.setData(42700);
    app.SetEnablePitchToCommand(true);
    frame.UpdateCommandUI(&pitch);
    EXPECT_TRUE(pitch.isChecked());
    app.SetEnablePitchToCommand(false);
    // The same action is updated twice, so the second answer must replace the state left by the
    // first.
    frame.UpdateCommandUI(&pitch);
    EXPECT_FALSE(pitch.isChecked());
    // Other items are left as they are.
    QAction other;
    other.setData(57601);
    frame.UpdateCommandUI(&other);
    // A new QAction is not checkable; turning checkable would show that the update had touched an
    // item it does not own.
    EXPECT_FALSE(other.isCheckable());
}

}  // namespace
}  // namespace CX::test
