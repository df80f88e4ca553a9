/*
 * Shows local help pages in a browser widget with history buttons, through one window shared by
 * its callers. ShowPage loads a file into the browser; from then on relative links, and the
 * Contents button, are resolved against the page on show, so a set of pages works from whatever
 * folder it lies in. The browser's own history signals switch the back and forward buttons on and
 * off. Instance makes the window on the first call and hands out the same one after that.
 */
#include "app/shell/HelpWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/shell/AppServices.h"

namespace CX {

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_browser(new QTextBrowser(this)),
      m_back(new QToolButton(this)),
      m_forward(new QToolButton(this)),
      m_contents(new QToolButton(this)) {
    setWindowTitle(QStringLiteral("Cantrix Help"));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolTip(QStringLiteral("Back"));
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_forward->setToolTip(QStringLiteral("Forward"));
    m_contents->setText(QStringLiteral("Contents"));
    m_contents->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_contents);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    // Pages link to each other by file name; the web goes to the desktop browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || url.isLocalFile()) {
            m_browser->setSource(m_browser->source().resolved(url));
        } else {
            CAppServices::OpenUrl(url.toString());
        }
    });
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    // The contents page is looked up beside the current one: from /help/1200.html it resolves to
    // /help/1000.html.
    connect(m_contents, &QToolButton::clicked, this,
            [this] { m_browser->setSource(m_browser->source().resolved(QUrl(QStringLiteral("1000.html")))); });
    resize(720, 560);
}

CHelpWindow& CHelpWindow::Instance() {
    // Owned by nothing: it lives as long as the program and closes with it.
    static CHelpWindow* window = [] {
        auto* w = new CHelpWindow;
        // An open help window must not keep the program running once the main window has closed.
        w->setAttribute(Qt::WA_QuitOnClose, false);
        return w;
    }();
    return *window;
}

bool CHelpWindow::ShowPage(const QString& path) {
    // A missing file, or a folder, is refused before anything changes, so the window keeps its
    // page and stays as it was.
    if (!QFileInfo(path).isFile()) return false;
    m_browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
    return true;
}

}  // namespace CX
