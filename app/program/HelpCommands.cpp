/*
 * Connects the help, web and browser-choice commands to handlers, and builds the pages some of
 * them show. InstallHelpCommands hands the desktop opener to the web and help services, registers
 * the handlers by command id and wires the start page's links. Information pages go through
 * ShowHtmlPage, which reuses one page view in the frame's MDI area. The keyboard page is instead
 * generated as HTML from the command table at each showing and goes to the help window. The
 * handlers hold the application and the frame by reference, so both must outlive the last call of
 * a handler.
 */
#include "app/program/HelpCommands.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <map>
#include <set>

#include "app/dialogs/HtmlLinkCommands.h"
#include "app/dialogs/PitchToCommandSetupDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CommandTable.h"
#include "app/shell/FrontPanelView.h"
#include "app/shell/HelpService.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/QVHtmlView.h"
#include "app/shell/WebPageOpener.h"

namespace CX {

namespace {

// CAppServices has already kept the address to the web and mail schemes.
bool OpenOnDesktop(const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }

// Null while there is no application object, so callers test the result before they read or write
// a setting.
CAppSettings* Settings() { return GetQVApp() ? GetQVApp()->GetSettings() : nullptr; }

// Any nonzero stored value counts as yes; without settings the answer is no.
bool UsesBuiltInBrowser() {
    CAppSettings* settings = Settings();
    return settings && settings->Get(ESetting::UseInternalBrowser) != 0;
}

// Null both when the frame has no start page and when that child holds another kind of view;
// callers treat the two alike.
CFrontPanelView* StartPageView(CCantrixMainFrame& frame) {
    CChildFrame* child = frame.StartPage();
    return child ? dynamic_cast<CFrontPanelView*>(child->View()) : nullptr;
}

// The callbacks capture the frame by reference, so it must outlive the view that keeps them.
CQVHtmlView::Actions PageActions(CCantrixMainFrame& frame, CQVHtmlView& view) {
    CQVHtmlView::Actions actions;
    actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    actions.openUrl = [](const QString& address) { CWebPageOpener::OpenUrl(address); };
    actions.showPage = [&frame](int pageId, bool fullWidth) { CHelpCommands::ShowHtmlPage(frame, pageId, fullWidth); };
    actions.removeTutorialOption = [&frame] {
        // Stored before the reload, so that the page is built again with the new choice already in
        // place.
        if (CAppSettings* settings = Settings()) settings->SetDisplayFirstTip(false);
        // The start page drops its tutorial block at once.
        if (CFrontPanelView* start = StartPageView(frame)) start->LoadPage();
    };
    actions.setUseInternalBrowser = [](bool internal) {
        if (CAppSettings* settings = Settings()) settings->Set(ESetting::UseInternalBrowser, internal ? 1 : 0);
    };
    actions.findMidiFiles = [] { CHtmlLinkCommands::FindMidiFiles(); };
    // A guarded pointer, because the view may be gone by the time the action runs.
    actions.close = [page = QPointer<CQVHtmlView>(&view)] {
        if (!page) return;
        // In the MDI area the page's parent is its subwindow, which is then closed as a whole; a
        // page with another parent, or none, closes itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(page->parentWidget()))
            sub->close();
        else
            page->close();
    };
    return actions;
}

// The start page's links that reach beyond the page itself.
void WireStartPage(CCantrixMainFrame& frame) {
    CFrontPanelView* page = StartPageView(frame);
    // Only a start page that is open at this moment gets its links wired.
    if (!page) return;
    CFrontPanelView::Actions actions;
    actions.openRecentFile = [&frame](const QString& path) { frame.OpenDocument(path); };
    actions.openUrl = [](const QString& address) { CWebPageOpener::OpenUrl(address); };
    // Posted by command id, so the handler is not needed yet: CProgram registers the one for
    // FileNew only after this wiring.
    actions.openFile = [&frame] { frame.PostCommand(CommandId::FileOpen); };
    actions.newSong = [&frame] { frame.PostCommand(CommandId::FileNew); };
    actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    actions.showHtmlPage = [&frame](int pageId) { CHelpCommands::ShowHtmlPage(frame, pageId); };
    actions.deviceSetup = [&frame] { frame.PostCommand(CommandId::SettingsMidiQuickSetup); };
    page->SetActions(std::move(actions));
}

void OpenPitchToCommandSetup(CCantrixApp& app, CCantrixMainFrame& frame) {
    // The dialog starts from the application's current values, not from the stored settings. It
    // deletes itself on closing, so no pointer to it may be kept beyond that.
    auto* dialog = new CPitchToCommandSetupDlg(app.GetEnablePitchToCommand(), app.GetPitchToCommandTriggerKey(),
                                               &frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the dialog as context object the connection ends when the dialog does. Cancelling emits
    // no accepted signal and so changes nothing.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&app, dialog] {
        app.SetEnablePitchToCommand(dialog->IsEnabled());
        app.SetPitchToCommandTriggerKey(dialog->TriggerPitch());
        // The running program's values are set above in any case; without settings they are just
        // not stored.
        if (CAppSettings* settings = app.GetSettings()) {
            settings->Set(ESetting::EnablePitchToCommand, dialog->IsEnabled() ? 1 : 0);
            settings->Set(ESetting::PitchToCommandTriggerKey, dialog->TriggerPitch());
        }
    });
    // Returns at once, with the dialog still showing; the answers arrive through the accepted
    // handler.
    dialog->open();
}

// "&Open..." as a reader sees it: "Open...".
QString WithoutMnemonic(const QString& text) {
    QString plain;
    // A single ampersand is dropped and a double one leaves one: "Cut && &Paste" becomes "Cut &
    // Paste". The extra step of i skips the second of a pair, which would otherwise be read as a
    // new marker.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            plain += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            plain += QLatin1Char('&');
            ++i;
        }
    }
    return plain;
}

// The two key columns of a table row. A command with both empty gets no row of its own, except as
// the parent of indented items that have keys.
struct SKeys {
    QString keys;
    QString codes;
    bool Empty() const { return keys.isEmpty() && codes.isEmpty(); }
};

// The shortcut goes before the command's hint, which is looked at only when there is no shortcut.
SKeys KeysOf(int id, const std::map<int, QStringList>& codes) {
    SKeys result;
    const auto it = codes.find(id);
    const QStringList own = it == codes.end() ? QStringList() : it->second;
    result.codes = own.join(QStringLiteral(", "));
    const QKeySequence shortcut = CCommandTable::Shortcut(id);
    if (!shortcut.isEmpty()) {
        // Portable text is not translated, so the key names stay in the English of the page around
        // them.
        result.keys = shortcut.toString(QKeySequence::PortableText);
    } else if (const SCommand* c = CCommandTable::Find(id); c && c->hint) {
        // A hint that only repeats the quick code is shown once, as the code.
        const QString hint = QString::fromUtf8(c->hint);
        // Compared with each whole code, case included: hint "ab" beside the code "ab" leaves the
        // keys column empty, while hint "F5" is shown.
        if (!own.contains(hint)) result.keys = hint;
    }
    return result;
}

// Escapes its texts itself, so callers pass plain text; escaped text would be escaped twice. All
// four places are filled by one arg() call, so a "%1" inside a command's text is not taken for a
// place to fill.
QString Row(const QString& text, const SKeys& keys, bool indented) {
    return QStringLiteral("<tr><td>%1%2</td><td><kbd>%3</kbd></td><td><kbd>%4</kbd></td></tr>\n")
        .arg(indented ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") : QString(), text.toHtmlEscaped(),
             keys.keys.toHtmlEscaped(), keys.codes.toHtmlEscaped());
}

QString TableHead() {
    return QStringLiteral(
        "<table>\n<tr><th align='left'>Command</th><th align='left'>Keys</th>"
        "<th align='left'>Quick code</th></tr>\n");
}

}  // namespace

CQVHtmlView* CHelpCommands::ShowHtmlPage(CCantrixMainFrame& frame, int pageId, bool fullWidth) {
    // An unknown page is turned away before any window is touched, so a wrong id neither opens nor
    // activates one.
    if (CQVHtmlView::PageSource(pageId).isEmpty()) return nullptr;
    // One page window serves every page.
    CQVHtmlView* view = nullptr;
    for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
        if (auto* page = dynamic_cast<CQVHtmlView*>(sub->widget())) {
            view = page;
            frame.MdiArea()->setActiveSubWindow(sub);
            sub->showMaximized();
            break;
        }
    if (!view) {
        view = new CQVHtmlView;
        // Set once, when the view is made, and before its first page is shown; a view found above
        // already has its actions.
        view->SetActions(PageActions(frame, *view));
        frame.AddChild(view)->showMaximized();
    }
    // Worked out at each showing, so a choice changed since the last time is seen.
    const QString substitutions = pageId == CQVHtmlView::kPageBrowserChoice
                                      ? CQVHtmlView::BrowserChoiceSubstitutions(UsesBuiltInBrowser())
                                      : QString();
    view->ShowPage(pageId, substitutions, fullWidth);
    return view;
}

QString CHelpCommands::KeyboardShortcutsPage() {
    std::map<int, QStringList> codes;
    // The list ends at an entry whose command is 0. A command may have several codes; they keep
    // the table's order, and a repeated one is dropped.
    for (const SQuickCode* q = CCommandTable::QuickCodes(); q->command != 0; ++q)
        if (!codes[q->command].contains(QLatin1String(q->code))) codes[q->command] << QLatin1String(q->code);

    // The style sheet and the contents link are relative names, so the page depends on the search
    // path that ShowKeyboardShortcuts sets.
    QString html = QStringLiteral(
        "<html><head><title>Keyboard Shortcuts - Cantrix Help</title>"
        "<link rel='stylesheet' href='help.css'></head><body>\n"
        "<p class='nav'><a href='1000.html'>Contents</a></p>\n<h1>Keyboard Shortcuts</h1>\n"
        "<p>Keys work wherever the main window has the focus. A quick code is typed in the score, letter by "
        "letter and without Shift or Caps Lock; the command runs as soon as the code is complete.</p>\n");
    // Takes in each command met in a menu, even one without keys, so that the last table is left
    // with commands of no menu.
    std::set<int> inMenus;
    for (const SMenu& menu : CCommandTable::Menus()) {
        QString rows;
        QString submenu;
        int parent = 0;  // the item an indented one belongs to, and whether it is listed
        bool parentListed = false;
        for (const SMenuEntry& entry : menu.entries) {
            // A submenu is a run of entries between a start and an end mark in the same flat list.
            // One title is kept at a time, so the path shown has one level.
            if (entry.kind == SMenuEntry::kSubmenu) {
                submenu = WithoutMnemonic(QString::fromUtf8(entry.title));
                continue;
            }
            if (entry.kind == SMenuEntry::kSubmenuEnd) {
                submenu.clear();
                continue;
            }
            if (entry.kind != SMenuEntry::kCommand || entry.id == 0) continue;
            inMenus.insert(entry.id);
            const QString text = WithoutMnemonic(CCommandTable::Text(entry.id));
            // "      setup..." continues the item above it.
            const bool indented = text.startsWith(QLatin1Char(' '));
            // Submenu "Export" and text "MIDI..." give "Export > MIDI...". Leading blanks are
            // trimmed because Row makes the indent itself.
            const QString shown = (submenu.isEmpty() ? QString() : submenu + QStringLiteral(" > ")) + text.trimmed();
            const SKeys keys = KeysOf(entry.id, codes);
            // An item without keys is still remembered as parent, in case an indented one after it
            // has some.
            if (!indented) {
                parent = entry.id;
                parentListed = false;
            }
            if (keys.Empty()) continue;
            // The parent's row goes in late, just before its first indented item with keys, and
            // once only: a parent without keys and two such items give three rows.
            if (indented && parent && !parentListed) {
                rows += Row(WithoutMnemonic(CCommandTable::Text(parent)).trimmed(), SKeys(), false);
                parentListed = true;
            }
            // Reached only by items with keys, so a parent skipped above still counts as unlisted.
            if (!indented) parentListed = true;
            rows += Row(shown, keys, indented);
        }
        // A menu without rows gets no heading either.
        if (rows.isEmpty()) continue;
        html +=
            QStringLiteral("<h2>%1 menu</h2>\n").arg(WithoutMnemonic(QString::fromUtf8(menu.title)).toHtmlEscaped());
        html += TableHead() + rows + QStringLiteral("</table>\n");
    }
    QString others;
    for (const SCommand& c : CCommandTable::Commands()) {
        if (inMenus.count(c.id)) continue;
        const SKeys keys = KeysOf(c.id, codes);
        if (!keys.Empty()) others += Row(CCommandTable::Tooltip(c.id), keys, false);
    }
    if (!others.isEmpty())
        html += QStringLiteral("<h2>Other keys and quick codes</h2>\n") + TableHead() + others +
                QStringLiteral("</table>\n");
    html += QStringLiteral("</body></html>\n");
    return html;
}

void CHelpCommands::ShowKeyboardShortcuts() {
    CHelpWindow& window = CHelpWindow::Instance();
    QTextBrowser* browser = window.Browser();
    // Its links and style sheet are those of the help pages beside it.
    const QString folder = CHelpService::HelpFolder();
    // The help window is shared and keeps its search paths between calls, so the folder is added
    // only when absent. It must be there before setHtml, which already looks for the style sheet.
    QStringList paths = browser->searchPaths();
    if (!paths.contains(folder)) browser->setSearchPaths(paths << folder);
    browser->setHtml(KeyboardShortcutsPage());
    window.show();
    // A window already open behind others is not brought forward by show() alone.
    window.raise();
    window.activateWindow();
}

void InstallHelpCommands(CCantrixApp& app, CCantrixMainFrame& frame) {
    // The desktop's browser for addresses the built-in one does not take and
    // for help that is only online.
    CWebPageOpener::SetDesktopOpener(&OpenOnDesktop);
    CHelpService::SetUrlOpener(&OpenOnDesktop);

    // These makers return handlers that copy the topic, page id or address and refer to the
    // application or frame itself, so they stay valid after this function returns.
    const auto help = [&app](int topic) { return [&app, topic] { app.ShowHelp(topic); }; };
    const auto page = [&frame](int pageId) { return [&frame, pageId] { CHelpCommands::ShowHtmlPage(frame, pageId); }; };
    // Only the pointer is copied, so the address must be text that lasts as long as the handler,
    // as the class's constants do.
    const auto web = [](const char* address) {
        return [address] { CWebPageOpener::OpenUrl(QString::fromLatin1(address)); };
    };
    app.SetCommandHandler(CommandId::HelpUsersGuide, help(CHelpService::kContents));
    app.SetCommandHandler(CommandId::HelpQuickStartTutorial, help(CHelpService::kQuickStart));
    app.SetCommandHandler(CommandId::HelpKeyboardShortcuts, [] { CHelpCommands::ShowKeyboardShortcuts(); });
    app.SetCommandHandler(CommandId::HelpFindMidiFiles, page(CQVHtmlView::kPageFindMidiFiles));
    app.SetCommandHandler(CommandId::HelpTechnicalSupport, page(CQVHtmlView::kPageSupport));
    app.SetCommandHandler(CommandId::HelpVisitWebSite, web(CHelpCommands::kHomePage));
    app.SetCommandHandler(CommandId::HelpUserForum, web(CHelpCommands::kForum));
    app.SetCommandHandler(CommandId::HelpSendComments, web(CHelpCommands::kComments));
    app.SetCommandHandler(CommandId::HelpSoftwareUpdates, page(CQVHtmlView::kPageUpdate));
    app.SetCommandHandler(CommandId::HelpErrorReporting, page(CQVHtmlView::kPageErrorReport));
    app.SetCommandHandler(CommandId::SettingsToggleErrorReporting, [&app] { app.OnToggleErrorReporting(); });
    // Both browser commands open the same page; the setting is written by that page's
    // setUseInternalBrowser action.
    app.SetCommandHandler(CommandId::SettingsUseBuiltInBrowser, page(CQVHtmlView::kPageBrowserChoice));
    app.SetCommandHandler(CommandId::SettingsChooseBrowser, page(CQVHtmlView::kPageBrowserChoice));
    app.SetCommandHandler(CommandId::SettingsPitchToCommandSetup,
                          [&app, &frame] { OpenPitchToCommandSetup(app, frame); });
    WireStartPage(frame);
}

}  // namespace CX
