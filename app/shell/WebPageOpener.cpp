/*
 * Routes an address either to a registered built-in window or to the desktop. The opener for each
 * and the user's choice are callables held in function-local statics; OpenUrl reads them at each
 * call, so a setter takes effect from the next address on.
 */
#include "app/shell/WebPageOpener.h"

#include <QUrl>

#include "app/shell/AppServices.h"
#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"

namespace CX {

namespace {
std::function<bool(const QString&)>& BuiltIn() {
    static std::function<bool(const QString&)> open;
    return open;
}
std::function<bool(const QString&)>& Desktop() {
    static std::function<bool(const QString&)> open;
    return open;
}
std::function<bool()>& Choice() {
    static std::function<bool()> choice;
    return choice;
}
}  // namespace

void CWebPageOpener::SetBuiltInBrowser(std::function<bool(const QString&)> open) { BuiltIn() = std::move(open); }

bool CWebPageOpener::HasBuiltInBrowser() { return bool(BuiltIn()); }

void CWebPageOpener::SetDesktopOpener(std::function<bool(const QString&)> open) { Desktop() = std::move(open); }

void CWebPageOpener::SetChoice(std::function<bool()> useBuiltIn) { Choice() = std::move(useBuiltIn); }

bool CWebPageOpener::BuiltInBrowserCanStart(unsigned effectiveUid, const QByteArray& disableSandbox,
                                            const QByteArray& chromiumFlags) {
    if (effectiveUid != 0) return true;
    const QByteArray off = disableSandbox.trimmed();
    // Blank or 0 leaves the sandbox on; another value, such as 1, counts as turning it off.
    if (!off.isEmpty() && off != "0") return true;
    // The flag must stand as a whole word between spaces.
    return chromiumFlags.split(' ').contains("--no-sandbox");
}

bool CWebPageOpener::OpenUrl(const QString& address) {
    const QString scheme = QUrl(address).scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (web && BuiltIn()) {
        // Without a choice of its own, the user's stored one (UseInternalBrowser) decides.
        bool builtIn = true;
        // A registered choice outranks the stored setting; with neither at hand the built-in
        // window is used.
        if (Choice()) {
            builtIn = Choice()();
        } else if (GetQVApp() && GetQVApp()->GetSettings()) {
            builtIn = GetQVApp()->GetSettings()->Get(ESetting::UseInternalBrowser) != 0;
        }
        // The window's own answer is final: a false is not followed by a try on the desktop.
        if (builtIn) return BuiltIn()(address);
    }
    return CAppServices::OpenUrl(address, Desktop());
}

}  // namespace CX
