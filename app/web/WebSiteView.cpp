/*
 * Shows web pages in a window of the program and decides where each navigation goes. Addresses
 * from the box, the list, the commands or the program meet in NavigateToURL, which hands web
 * addresses to the engine; the engine then asks OnBeforeNavigate through the page class. There an
 * address is refused, diverted to the download service, or entered in the history and loaded.
 * Downloads the engine begins itself are cancelled and, if of a wanted kind, started again through
 * the same service. Install supplies the callback that finds or creates the window.
 */
#include "app/web/WebSiteView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/shell/AppSettings.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/InitialWebPageDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/UiUtil.h"
#include "app/shell/WebDownload.h"
#include "app/shell/WebPageOpener.h"

namespace CX {

namespace {
// An address without a scheme fails here, so text typed by the user has to be completed first.
bool IsWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
}  // namespace

// The engine asks before every navigation; the view answers.
class CWebSiteView::CPage : public QWebEnginePage {
public:
    CPage(QWebEngineProfile* profile, CWebSiteView* view) : QWebEnginePage(profile, view), m_view(view) {}

protected:
    // Answering false cancels the navigation. Links, redirects and addresses set by the program
    // all pass here, so the rules in OnBeforeNavigate need no second copy.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return m_view->OnBeforeNavigate(url, isMainFrame);
    }

private:
    CWebSiteView* m_view;
};

CWebSiteView::CWebSiteView(QWidget* parent)
    : CShellView(parent),
      m_browser(new QWebEngineView(this)),
      m_address(new QComboBox(this)),
      m_location(new QLabel(QStringLiteral("Location:"), this)),
      m_exit(new QToolButton(this)),
      m_back(new QToolButton(this)),
      m_forward(new QToolButton(this)),
      m_stop(new QToolButton(this)),
      m_refresh(new QToolButton(this)),
      m_download(std::make_unique<CWebDownload>(this)) {
    setWindowTitle(QStringLiteral("Cantrix web site"));
    // The default profile is shared by all these windows, so its signals also report what other
    // windows do.
    auto* page = new CPage(QWebEngineProfile::defaultProfile(), this);
    m_browser->setPage(page);

    const std::pair<QToolButton*, std::pair<QStyle::StandardPixmap, const char*>> buttons[] = {
        {m_exit, {QStyle::SP_DialogCloseButton, "Close web browser window"}},
        {m_back, {QStyle::SP_ArrowBack, "Go to previously visited web page. Double click to exit browser."}},
        {m_forward, {QStyle::SP_ArrowForward, "Go to more recently visited web page"}},
        {m_stop, {QStyle::SP_BrowserStop, "Stop download in progress"}},
        {m_refresh, {QStyle::SP_BrowserReload, "Refresh current web page"}},
    };
    auto* bar = new QHBoxLayout;
    for (const auto& [button, look] : buttons) {
        button->setIcon(style()->standardIcon(look.first));
        button->setToolTip(QString::fromLatin1(look.second));
        bar->addWidget(button);
    }
    m_address->setEditable(true);
    // Enter must not add the typed text to the list; entries come from OnBeforeNavigate, once an
    // address has been accepted.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->setToolTip(QStringLiteral("Use 'Enter' key after typing in web page address"));
    m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addSpacing(6);
    bar->addWidget(m_location);
    bar->addWidget(m_address, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    connect(m_exit, &QToolButton::clicked, this, &CWebSiteView::CloseWindow);
    // A double click on Back leaves the browser.
    m_back->installEventFilter(this);
    connect(page, &QWebEnginePage::linkHovered, this, &CWebSiteView::ShowStatusText);
    connect(m_back, &QToolButton::clicked, m_browser, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_browser, &QWebEngineView::forward);
    connect(m_stop, &QToolButton::clicked, m_browser, &QWebEngineView::stop);
    // Goes to the text in the box instead of reloading the page, so an address that was edited but
    // not entered is followed.
    connect(m_refresh, &QToolButton::clicked, this, [this] { NavigateToURL(m_address->currentText()); });
    connect(m_address->lineEdit(), &QLineEdit::returnPressed, this, &CWebSiteView::OnEnterUrl);
    // The activated signal comes from a choice by the user, not from entries inserted by code, so
    // filling the list starts no navigation.
    connect(m_address, &QComboBox::activated, this, [this](int index) { NavigateToURL(m_address->itemText(index)); });
    // Keeps the box in step when the page moves by itself, as after Back or a redirect.
    connect(m_browser, &QWebEngineView::urlChanged, this,
            [this](const QUrl& url) { m_address->setEditText(url.toString()); });
    // Downloads the page starts itself (forms, scripts) take the same road when they are music.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* request) {
        // The profile reports requests from every window that uses it; without this test each open
        // window would act on the same one.
        if (request->page() != m_browser->page()) return;
        const CWebDownload::EKind kind = CWebDownload::ClassifyDownload(request->suggestedFileName(),
                                                                        request->mimeType());
        // The engine never stores the file. A request of a kind other than Page is fetched anew
        // from its address by the download service; the rest are dropped.
        request->cancel();
        if (kind != CWebDownload::EKind::Page && IsWeb(request->url())) m_download->Start(request->url(), kind);
    });
}

CWebSiteView::~CWebSiteView() = default;

CMainFrame* CWebSiteView::Frame() const {
    // Null until the view has been placed inside a main frame.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CMainFrame*>(w)) return frame;
    return nullptr;
}

void CWebSiteView::CloseWindow() {
    // The surrounding subwindow is closed with its content, as closing the view alone would leave
    // an empty frame. A view outside an MDI area closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// The timer is bound to this object, so nothing happens if the window is destroyed before the
// delay ends.
void CWebSiteView::CloseLater(int milliseconds) { QTimer::singleShot(milliseconds, this, &CWebSiteView::CloseWindow); }

// The engine sends an empty text when the pointer leaves a link, which clears the message.
void CWebSiteView::ShowStatusText(const QString& text) {
    if (CMainFrame* frame = Frame()) frame->GetStatusBar()->SetMessage(text);
}

void CWebSiteView::SetNoToolbar(bool on) {
    m_noToolbar = on;
    for (QWidget* w : {static_cast<QWidget*>(m_exit), static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_forward),
                       static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_refresh),
                       static_cast<QWidget*>(m_location), static_cast<QWidget*>(m_address)})
        w->setVisible(!on);
}

// False without settings, and also when the stored address is not http or https.
bool CWebSiteView::NavigateToInitialPage() {
    CQVApp* app = GetQVApp();
    CAppSettings* settings = app ? app->GetSettings() : nullptr;
    return settings && NavigateToURL(settings->GetInitialWebPage());
}

void CWebSiteView::OnSetInitialWebPage() {
    CInitialWebPageDlg dialog(m_address->currentText(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Trimmed and given its scheme before it is stored; cancelling the dialog keeps the earlier
    // setting.
    QString address = dialog.Address().trimmed();
    FixUrlScheme(address);
    if (CQVApp* app = GetQVApp(); app && app->GetSettings()) app->GetSettings()->SetInitialWebPage(address);
}

// True means that the command belongs to this window, even if it had no effect, as with a
// cancelled print dialog. False is returned for ids not listed here.
bool CWebSiteView::OnCommand(int id) {
    switch (id) {
    case CommandId::WindowClose:
    case CommandId::WebCloseBrowser:
        CloseWindow();
        return true;
    case CommandId::WebBack:
        m_browser->back();
        return true;
    case CommandId::WebForward:
        m_browser->forward();
        return true;
    case CommandId::WebStopDownload:
        m_browser->stop();
        return true;
    case CommandId::WebRefresh:
        NavigateToURL(m_address->currentText());
        return true;
    case 1185:
        NavigateToInitialPage();
        return true;
    case CommandId::FilePrint: {
        // The printer must live until the engine has finished with it.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted) return true;
        // The empty handler exists for its capture: its copy of the shared pointer keeps the
        // printer alive after this case returns. The single-shot connection drops that copy once
        // printing ends. It is made before print is called so that the signal finds it.
        connect(
            m_browser, &QWebEngineView::printFinished, this, [printer](bool) {}, Qt::SingleShotConnection);
        m_browser->print(printer.get());
        return true;
    }
    case CommandId::EditCopy:
        // Copies the whole address whatever was selected in the box.
        m_address->lineEdit()->selectAll();
        QApplication::clipboard()->setText(m_address->currentText());
        return true;
    case CommandId::EditPaste:
        // Selecting everything first makes the pasted text replace the old address. The page does
        // not move until the address is entered.
        m_address->lineEdit()->selectAll();
        m_address->lineEdit()->paste();
        return true;
    case CommandId::WindowNextSongOrWindow:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->activateNextSubWindow();
        return true;
    case CommandId::WebSetInitialPage:
        OnSetInitialWebPage();
        return true;
    default:
        return false;
    }
}

bool CWebSiteView::eventFilter(QObject* watched, QEvent* event) {
    // The first click of the pair has already gone out as an ordinary Back. Swallowing the second
    // press keeps the button from sending another.
    if (watched == m_back && event->type() == QEvent::MouseButtonDblClick) {
        // Deferred: the button is part of what closes.
        QTimer::singleShot(0, this, &CWebSiteView::CloseWindow);
        return true;
    }
    return CShellView::eventFilter(watched, event);
}

void CWebSiteView::focusInEvent(QFocusEvent* event) {
    CShellView::focusInEvent(event);
    if (CMainFrame* frame = Frame()) frame->ShowBarsForView(EViewKind::WebPage);
    // The page takes the keyboard, so the view itself holds the focus only briefly.
    m_browser->setFocus();
}

// True means only that the engine was asked; OnBeforeNavigate may still turn the address into a
// download.
bool CWebSiteView::NavigateToURL(const QString& address) {
    // Completes what a user would type: a bare host name gets http, while an absolute file path
    // becomes a file address and is refused below.
    const QUrl url = QUrl::fromUserInput(address);
    // Set before the check, so a refused address stays visible and can be corrected.
    m_address->setEditText(address);
    if (!IsWeb(url)) return false;
    m_browser->setUrl(url);
    return true;
}

void CWebSiteView::OnEnterUrl() {
    QString address = m_address->currentText().trimmed();
    if (FixUrlScheme(address)) m_address->setEditText(address);
    NavigateToURL(address);
}

bool CWebSiteView::OnBeforeNavigate(const QUrl& address, bool mainFrame) {
    // The engine uses about and data addresses for blank and inline pages. They are let through
    // here but never reach the history; any other scheme is refused.
    if (!IsWeb(address)) return address.scheme() == QLatin1String("about") || address.scheme() == QLatin1String("data");
    // Classified before the history is touched, so a link that becomes a download leaves no entry.
    // This applies to frames inside the page as well.
    const CWebDownload::EKind kind = CWebDownload::ClassifyAddress(address);
    if (kind != CWebDownload::EKind::Page) {
        m_download->Start(address, kind);
        return false;
    }
    // Inner frames load without an entry, and the list changes only when the history accepts the
    // address.
    if (mainFrame && m_history.Add(address.toString())) {
        // Newest first; the oldest entries fall off the end once the list exceeds kMaxEntries.
        m_address->insertItem(0, address.toString());
        while (m_address->count() > CWebHistory::kMaxEntries) m_address->removeItem(m_address->count() - 1);
        m_address->setEditText(address.toString());
    }
    return true;
}

void CWebSiteView::Install(CMainFrame* frame) {
    // Runs for each address, not at installation, so the search below sees the windows open at
    // that time. A null frame answers false.
    CWebPageOpener::SetBuiltInBrowser([frame](const QString& address) {
        if (!frame) return false;
        // A window that agreed to be reused takes the address; else a new one.
        CWebSiteView* view = nullptr;
        // The first reusable window wins. Windows are reusable by default, so a second one opens
        // only when none of the open ones allows it.
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (auto* web = dynamic_cast<CWebSiteView*>(sub->widget()); web && web->IsReuse()) {
                view = web;
                break;
            }
        if (!view) {
            view = new CWebSiteView;
            if (CChildFrame* child = frame->AddChild(view)) child->showMaximized();
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) {
            // An existing window is brought to the front, as it may lie behind a score.
            frame->MdiArea()->setActiveSubWindow(sub);
        }
        return view->NavigateToURL(address);
    });
}

}  // namespace CX
