#include "app/shell/ShellApplication.h"

#include "app/shell/QVApp.h"
#include "app/shell/ThemeStyle.h"

namespace CX {

CShellApplication::CShellApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Before any widget, so that none is polished twice.
    CThemeStyle::Install();
}

bool CShellApplication::notify(QObject* receiver, QEvent* event) {
    CQVApp* app = GetQVApp();
    if (!app) return QApplication::notify(receiver, event);
    return app->DeliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace CX
