#pragma once
// The Help menu, the information pages, the browser choice and the
// pitch-to-command setup, as the program runs them.
#include <QString>

namespace CX {

class CCantrixApp;
class CCantrixMainFrame;
class CQVHtmlView;

void InstallHelpCommands(CCantrixApp& app, CCantrixMainFrame& frame);

class CHelpCommands {
public:
    static constexpr const char* kHomePage = "https://www.cantrix.org/";
    static constexpr const char* kForum = "https://forum.cantrix.org/";
    static constexpr const char* kComments = "https://www.cantrix.org/comments/";

    // Shows the information page in the frame's page window, opening one when
    // there is none; the browser-choice page shows the stored choice. Null
    // for a page the program does not have.
    static CQVHtmlView* ShowHtmlPage(CCantrixMainFrame& frame, int pageId, bool fullWidth = false);

    // The keyboard page, from the command table: menu by menu, each command
    // that has a key or a quick code, then the keys and codes of no menu.
    static QString KeyboardShortcutsPage();
    // Shows it in the help window.
    static void ShowKeyboardShortcuts();
};

}  // namespace CX
