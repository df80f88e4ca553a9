/*
 * Replaces the link handling of information views with one that queues commands. An
 * application-wide event filter catches each view as Qt polishes it and passes it to Attach, which
 * rewires the browser's click signal to PostLinkCommand. That looks up the command and runs it
 * later from the event loop, either in the view or, for the MIDI files page, here.
 */
#include "app/dialogs/HtmlLinkCommands.h"

#include <QApplication>
#include <QEvent>
#include <QTextBrowser>
#include <QUrl>

#include "app/shell/AppSettings.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/shell/QVHtmlView.h"
#include "app/shell/WebPageOpener.h"

namespace CX {

namespace {

constexpr const char* kBuiltInMidiFilesPage = "https://www.cantrix.org/midi/";
constexpr const char* kAttachedProperty = "cxLinkCommandsPosted";

// Attaches information views as they are polished, once each.
class CHtmlViewWatch : public QObject {
public:
    using QObject::QObject;

protected:
    // Returns false in every case, so the filter only observes and events go on to their
    // receivers.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* view = dynamic_cast<CQVHtmlView*>(watched)) CHtmlLinkCommands::Attach(*view);
        return false;
    }
};

}  // namespace

void CHtmlLinkCommands::Attach(CQVHtmlView& view) {
    // The mark is a dynamic property on the view itself. Without it a view polished again would
    // get a second connection, and one click would post its command twice.
    if (view.property(kAttachedProperty).toBool()) return;
    view.setProperty(kAttachedProperty, true);
    QTextBrowser* browser = view.Browser();
    // The view's own handling runs the command inside the click; ours replaces it.
    QObject::disconnect(browser, &QTextBrowser::anchorClicked, &view, nullptr);
    // The browser still emits anchorClicked with this off; it just doesn't load the target.
    browser->setOpenLinks(false);
    // With the view as context object, the connection ends when the view is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(browser, &QTextBrowser::anchorClicked, &view,
                     [&view](const QUrl& url) { PostLinkCommand(view, url.toString()); });
}

void CHtmlLinkCommands::AttachToEveryView() {
    static CHtmlViewWatch* watch = nullptr;
    // One filter serves the whole program, so later calls do nothing. A call before the
    // application object exists installs nothing and can be repeated.
    if (watch || !qApp) return;
    watch = new CHtmlViewWatch(qApp);
    qApp->installEventFilter(watch);
}

int CHtmlLinkCommands::PostLinkCommand(CQVHtmlView& view, const QString& link) {
    if (link.isEmpty()) return 0;
    // Looked up during the click so that the number can be returned at once; only running it is
    // delayed.
    const int command = CQVHtmlView::FindHtmlLinkCommand(link);
    // Queued on the view: a view closed meanwhile drops the command.
    QMetaObject::invokeMethod(
        &view,
        [&view, command] {
            if (command == CommandId::HtmlFindMidiFiles)
                FindMidiFiles();
            else
                view.OnCommand(command);
        },
        Qt::QueuedConnection);
    return command;
}

QString CHtmlLinkCommands::MidiFilesAddress(const CAppSettings* settings) {
    // The stored address is outside input: only a web page is taken from it.
    const QString stored = settings ? settings->GetMidiFilesUrl().trimmed() : QString();
    const QUrl url(stored, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // All three conditions must hold. An ftp address fails on its scheme, and a stored text of
    // blanks is trimmed to nothing and is not valid, so both give the built-in page.
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return stored;
    return QString::fromLatin1(kBuiltInMidiFilesPage);
}

void CHtmlLinkCommands::FindMidiFiles() {
    const CQVApp* app = GetQVApp();
    // Without an application object the settings are null, which MidiFilesAddress answers with the
    // built-in page.
    CWebPageOpener::OpenUrl(MidiFilesAddress(app ? app->GetSettings() : nullptr));
}

}  // namespace CX
