#pragma once
// The start page: a page of first steps (new song, MIDI files from the web,
// open a file, the recent files, help) shown in a text browser. The page is
// rebuilt from its template on every load, so it always shows the current
// recent files and settings.
#include <QStringList>
#include <functional>

#include "app/shell/ShellView.h"
#include "platform/core/Colorref.h"

class QTextBrowser;
class QUrl;

namespace CX {

class CAppSettings;
class CFrontPanelDoc;

class CFrontPanelView : public CShellView {
public:
    static constexpr int kMaxListedFiles = 5;
    static constexpr int kMaxPageWidth = 780;

    // What the page's links do; each is left empty where the program has no
    // such service (the link then does nothing).
    struct Actions {
        std::function<void(const QString& path)> openRecentFile;
        std::function<void(const QString& address)> openUrl;
        std::function<void()> openFile;
        std::function<void()> newSong;
        std::function<void(int topic)> showHelp;
        std::function<void(int pageId)> showHtmlPage;
        std::function<void()> deviceSetup;
    };

    explicit CFrontPanelView(CAppSettings* settings, QWidget* parent = nullptr);
    ~CFrontPanelView() override;

    EViewKind Kind() const override { return EViewKind::StartPage; }
    CShellDocument* Document() const override;

    void SetActions(Actions actions) { m_actions = std::move(actions); }
    // Where the recent files come from (newest first); the application's list by default.
    void SetRecentFileSource(std::function<QStringList()> source) { m_recent = std::move(source); }

    // The page's template with its three placeholders.
    static QString PageTemplate();
    static QString FillPlaceholders(const QString& page, const QStringList& recentFiles, bool showTutorial,
                                    COLORREF background);
    void LoadPage();
    // Loads the page again when the recent files changed since it was drawn.
    void RefreshRecentFiles();
    QString PageText() const;

    // A link of the page; whether it did anything.
    bool OnLinkClicked(const QString& link);
    // The named links by index (the order of the link table).
    static int FindLinkIndex(const QString& link);
    void OnLinkCommand(int index);

    QTextBrowser* Browser() const { return m_browser; }
    COLORREF BackgroundColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CAppSettings* m_settings;
    QTextBrowser* m_browser;
    std::unique_ptr<CFrontPanelDoc> m_doc;
    Actions m_actions;
    std::function<QStringList()> m_recent;
    QStringList m_shownRecent;
};

}  // namespace CX
