// What the program's frame asks of the application: the built-in songs'
// names reach the document unchanged, and the application's own menu
// items take their states from it.
#include <gtest/gtest.h>

#include <QAction>

#include "MainFrameFakes.h"
#include "app/shell/CantrixMainFrame.h"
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
    CStandInMainFrame::SetDocumentTemplate({});
    ASSERT_EQ(2, asked.size());
    EXPECT_EQ(QStringLiteral("MIDI Device Test"), asked[0]);
    EXPECT_TRUE(asked[1].startsWith(QLatin1Char('/')));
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
    frame.UpdateCommandUI(&pitch);
    EXPECT_FALSE(pitch.isChecked());
    // Other items are left as they are.
    QAction other;
    other.setData(57601);
    frame.UpdateCommandUI(&other);
    EXPECT_FALSE(other.isCheckable());
}

}  // namespace
}  // namespace CX::test
