// The web page window's own commands: closing on a double click on Back,
// the address's copy and paste, the hidden controls and window reuse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

#include "app/shell/MainFrame.h"
#include "app/shell/WebPageOpener.h"
#include "app/web/WebSiteView.h"

namespace CX {
namespace {

int WebWindowCount(CMainFrame& frame) {
    int count = 0;
    for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
        if (dynamic_cast<CWebSiteView*>(sub->widget())) ++count;
    return count;
}

TEST(WebPageWindow, CommandsControlsAndReuse) {
    CMainFrame frame;
    frame.show();
    CWebSiteView::Install(&frame);
    CWebPageOpener::SetChoice([] { return true; });
    ASSERT_TRUE(CWebPageOpener::OpenUrl(QStringLiteral("http://127.0.0.1:9/a.html")));
    ASSERT_EQ(1, WebWindowCount(frame));
    auto* view = dynamic_cast<CWebSiteView*>(frame.MdiArea()->subWindowList().constLast()->widget());
    ASSERT_NE(nullptr, view);

    // Copy takes the whole address; paste replaces it.
    view->OnCommand(57634);
    EXPECT_EQ(QStringLiteral("http://127.0.0.1:9/a.html"), QApplication::clipboard()->text());
    QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/b.html"));
    view->OnCommand(57637);
    EXPECT_EQ(QStringLiteral("http://127.0.0.1:9/b.html"), view->AddressBox()->currentText());

    // Without its controls the page alone shows.
    view->SetNoToolbar(true);
    EXPECT_TRUE(view->AddressBox()->isHidden());
    view->SetNoToolbar(false);
    EXPECT_FALSE(view->AddressBox()->isHidden());

    // A reused window takes the next address; one that refused leaves it to a new window.
    CWebPageOpener::OpenUrl(QStringLiteral("http://127.0.0.1:9/c.html"));
    EXPECT_EQ(1, WebWindowCount(frame));
    view->SetReuse(false);
    CWebPageOpener::OpenUrl(QStringLiteral("http://127.0.0.1:9/d.html"));
    EXPECT_EQ(2, WebWindowCount(frame));

    // A double click on Back closes the window.
    QToolButton* back = nullptr;
    for (QToolButton* button : view->findChildren<QToolButton*>())
        if (button->toolTip().startsWith(QStringLiteral("Go to previously"))) back = button;
    ASSERT_NE(nullptr, back);
    QTest::mouseDClick(back, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, WebWindowCount(frame));
    CWebPageOpener::SetBuiltInBrowser({});
    CWebPageOpener::SetChoice({});
}

}  // namespace
}  // namespace CX
