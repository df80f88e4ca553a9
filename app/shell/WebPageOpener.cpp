#include "app/shell/WebPageOpener.h"

#include <QUrl>

#include "app/shell/AppServices.h"

namespace CX {

namespace {
std::function<bool(const QString&)>& BuiltIn() {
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

void CWebPageOpener::SetChoice(std::function<bool()> useBuiltIn) { Choice() = std::move(useBuiltIn); }

bool CWebPageOpener::OpenUrl(const QString& address) {
    const QString scheme = QUrl(address).scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (web && BuiltIn() && (!Choice() || Choice()())) return BuiltIn()(address);
    return CAppServices::OpenUrl(address);
}

}  // namespace CX
