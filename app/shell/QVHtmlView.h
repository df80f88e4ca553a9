#pragma once
// Information pages (finding MIDI files, support, the browser choice, the
// tutorial options, ...) built from short page texts; their links run the
// program's commands.
#include <QString>
#include <functional>
#include <memory>

#include "app/shell/CommandId.h"
#include "app/shell/ShellView.h"

class QTextBrowser;

namespace CX {

class CQVHtmlDoc;

class CQVHtmlView : public CShellView {
public:
    static constexpr int kPageFindMidiFiles = 2161;
    static constexpr int kPageErrorReport = 2163;
    static constexpr int kPageUpdate = 2174;
    static constexpr int kPageBrowserChoice = 2181;
    static constexpr int kPageTutorial = 2182;
    static constexpr int kPageDefaultMidiProgram = 2269;
    static constexpr int kPageSupport = 404;
    static constexpr int kMaxPageWidth = 700;

    // Commands of the link table.
    static constexpr int kCmdClose = CommandId::HtmlReturn;
    static constexpr int kCmdUsersGuide = CommandId::HelpUsersGuide;

    // What the commands do beyond closing the page.
    struct Actions {
        std::function<void(int topic)> showHelp;
        std::function<void(const QString& address)> openUrl;
        std::function<void(int pageId, bool fullWidth)> showPage;
        std::function<void()> removeTutorialOption;
        std::function<void(bool internal)> setUseInternalBrowser;
        std::function<void()> findMidiFiles;
        std::function<void()> close;
    };

    explicit CQVHtmlView(QWidget* parent = nullptr);
    ~CQVHtmlView() override;

    EViewKind Kind() const override { return EViewKind::Html; }
    CShellDocument* Document() const override;
    bool OnCommand(int id) override;

    void SetActions(Actions actions) { m_actions = std::move(actions); }

    // The page's text (title, separator, introduction, then groups of link,
    // image, caption, description); empty for an unknown page.
    static QString PageSource(int pageId);
    // The HTML of a page source with the substitutions applied.
    static QString BuildPage(const QString& source, const QString& substitutions, const QString& appName);
    static int FindHtmlLinkCommand(const QString& link);
    // The browser-choice substitutions for the stored choice.
    static QString BrowserChoiceSubstitutions(bool internal);

    bool ShowPage(int pageId, const QString& substitutions = {}, bool fullWidth = false);
    int PageId() const { return m_pageId; }
    bool OnLinkClicked(const QString& link);
    QTextBrowser* Browser() const { return m_browser; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBrowser();

    QTextBrowser* m_browser;
    std::unique_ptr<CQVHtmlDoc> m_doc;
    Actions m_actions;
    int m_pageId = 0;
    bool m_fullWidth = false;
};

}  // namespace CX
