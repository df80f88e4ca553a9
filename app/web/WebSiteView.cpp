#include "app/web/WebSiteView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/UiUtil.h"
#include "app/shell/WebDownload.h"
#include "app/shell/WebPageOpener.h"

namespace CX {

namespace {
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

    auto closeWindow = [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            frame->close();
        } else {
            close();
        }
    };
    connect(m_exit, &QToolButton::clicked, this, closeWindow);
    connect(m_back, &QToolButton::clicked, m_browser, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_browser, &QWebEngineView::forward);
    connect(m_stop, &QToolButton::clicked, m_browser, &QWebEngineView::stop);
    connect(m_refresh, &QToolButton::clicked, this, [this] { NavigateToURL(m_address->currentText()); });
    connect(m_address->lineEdit(), &QLineEdit::returnPressed, this, &CWebSiteView::OnEnterUrl);
    connect(m_address, &QComboBox::activated, this, [this](int index) { NavigateToURL(m_address->itemText(index)); });
    connect(m_browser, &QWebEngineView::urlChanged, this,
            [this](const QUrl& url) { m_address->setEditText(url.toString()); });
    // Downloads the page starts itself (forms, scripts) take the same road when they are music.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* request) {
        if (request->page() != m_browser->page()) return;
        const CWebDownload::EKind kind = CWebDownload::ClassifyDownload(request->suggestedFileName(),
                                                                        request->mimeType());
        request->cancel();
        if (kind != CWebDownload::EKind::Page && IsWeb(request->url())) m_download->Start(request->url(), kind);
    });
}

CWebSiteView::~CWebSiteView() = default;

bool CWebSiteView::NavigateToURL(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address);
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
    if (!IsWeb(address)) return address.scheme() == QLatin1String("about") || address.scheme() == QLatin1String("data");
    const CWebDownload::EKind kind = CWebDownload::ClassifyAddress(address);
    if (kind != CWebDownload::EKind::Page) {
        m_download->Start(address, kind);
        return false;
    }
    if (mainFrame && m_history.Add(address.toString())) {
        m_address->insertItem(0, address.toString());
        while (m_address->count() > CWebHistory::kMaxEntries) m_address->removeItem(m_address->count() - 1);
        m_address->setEditText(address.toString());
    }
    return true;
}

void CWebSiteView::Install(CMainFrame* frame) {
    CWebPageOpener::SetBuiltInBrowser([frame](const QString& address) {
        if (!frame) return false;
        CWebSiteView* view = nullptr;
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if ((view = dynamic_cast<CWebSiteView*>(sub->widget()))) break;
        if (!view) {
            view = new CWebSiteView;
            if (CChildFrame* child = frame->AddChild(view)) child->showMaximized();
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) {
            frame->MdiArea()->setActiveSubWindow(sub);
        }
        return view->NavigateToURL(address);
    });
}

}  // namespace CX
