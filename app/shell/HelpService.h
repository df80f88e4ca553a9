#pragma once
// Help by topic: a local page of the installed help folder in the program's
// help window, or, without one, the same topic online in the desktop browser.
#include <QString>
#include <functional>

class QWidget;

namespace CX {

class CHelpService {
public:
    static constexpr int kContents = 1000;
    static constexpr int kQuickStart = 1230;
    static constexpr int kKeyboardShortcuts = 5320;
    static constexpr const char* kOnlineHelpAddress = "https://www.cantrix.org/help/?product=cantrix";

    // The dialog template's topic; 0 when it has none.
    static int FindHelpIdForCommand(int dialogId);
    // The command's or resource's topic; the contents when it has none.
    static int FindHelpIdForContext(int id);

    // The installed help folder (share/cantrix/help beside the program).
    static QString HelpFolder();
    // Tests and other set-ups put the pages elsewhere (empty: back to the installed one).
    static void SetHelpFolder(const QString& folder);
    // The local page of the topic, empty when there is none.
    static QString LocalPage(int topic);
    static QString OnlineAddress(int topic);

    // Shows the topic; false when neither a local page nor the browser could show it.
    static bool ShowHelp(int topic);
    // How local pages and web addresses are shown (tests give their own;
    // empty: the help window and the desktop).
    static void SetPageViewer(std::function<bool(const QString& path)> viewer);
    static void SetUrlOpener(std::function<bool(const QString& address)> opener);
};

}  // namespace CX
