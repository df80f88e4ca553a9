#pragma once
// Where web addresses go: the built-in web page window when the program has
// one and the user chose it, else the desktop browser.
#include <QString>
#include <functional>

namespace CX {

class CWebPageOpener {
public:
    // The built-in window's opener, registered by the program when it is built in.
    static void SetBuiltInBrowser(std::function<bool(const QString& address)> open);
    static bool HasBuiltInBrowser();
    // The user's choice (UseInternalBrowser); consulted on every address.
    static void SetChoice(std::function<bool()> useBuiltIn);
    // The desktop's opener (tests give their own; empty: the desktop's).
    static void SetDesktopOpener(std::function<bool(const QString& address)> open);
    // Only http and https reach the built-in window; others go to the desktop's rules.
    static bool OpenUrl(const QString& address);
    // Whether the browser engine can start for this user: run as root it
    // ends the whole program unless its sandbox is turned off (by
    // QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS).
    static bool BuiltInBrowserCanStart(unsigned effectiveUid, const QByteArray& disableSandbox,
                                       const QByteArray& chromiumFlags);
};

}  // namespace CX
