#pragma once
// The built-in web page window: a browser engine page with back, forward,
// stop, refresh and an address box whose list is the history. Links to
// MIDI, song and zip files, and downloads of them, go to the program's
// download service instead of the page; only http and https are browsed.
#include <QUrl>
#include <memory>

#include "app/shell/ShellView.h"
#include "app/shell/WebHistory.h"

class QComboBox;
class QLabel;
class QToolButton;
class QWebEngineView;

namespace CX {

class CMainFrame;
class CWebDownload;

class CWebSiteView : public CShellView {
public:
    explicit CWebSiteView(QWidget* parent = nullptr);
    ~CWebSiteView() override;

    // Sends the program's web addresses to a window of this kind in the
    // frame (one, reused) while the user chooses the built-in browser.
    static void Install(CMainFrame* frame);

    EViewKind Kind() const override { return EViewKind::WebPage; }

    // Stores and shows the address and asks the page to go there; false for
    // anything but http or https.
    bool NavigateToURL(const QString& address);
    // The address box's Enter: a missing scheme becomes http.
    void OnEnterUrl();

    // Whether the page may go there; MIDI, song and zip links start a download instead.
    bool OnBeforeNavigate(const QUrl& address, bool mainFrame);

    // The window's commands: close (two of them), back, forward, stop,
    // refresh, print, copy and paste of the address, next window and the
    // initial page's setting; and the message 1185, a visit to that page.
    bool OnCommand(int id) override;
    // The address the Browse command shows first, from the settings.
    bool NavigateToInitialPage();
    // Asks for the initial web page, starting from the current address.
    void OnSetInitialWebPage();
    // Without its controls the page fills the window.
    void SetNoToolbar(bool on);
    bool IsNoToolbar() const { return m_noToolbar; }
    // A later address asked for a reused window goes to this one.
    void SetReuse(bool on) { m_reuse = on; }
    bool IsReuse() const { return m_reuse; }
    // Closes the window after the delay (the application's failed navigation).
    void CloseLater(int milliseconds);
    void CloseWindow();
    // The status line's text from the page (the address a link leads to).
    void ShowStatusText(const QString& text);

    const CWebHistory& History() const { return m_history; }
    QComboBox* AddressBox() const { return m_address; }
    QWebEngineView* Browser() const { return m_browser; }
    CWebDownload& Download() { return *m_download; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class CPage;
    CMainFrame* Frame() const;

    QWebEngineView* m_browser;
    QComboBox* m_address;
    QLabel* m_location;
    QToolButton* m_exit;
    QToolButton* m_back;
    QToolButton* m_forward;
    QToolButton* m_stop;
    QToolButton* m_refresh;
    std::unique_ptr<CWebDownload> m_download;
    CWebHistory m_history;
    bool m_noToolbar = false;
    bool m_reuse = true;
};

}  // namespace CX
