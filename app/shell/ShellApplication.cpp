#include "app/shell/ShellApplication.h"

#include "app/shell/QVApp.h"

namespace CX {

CShellApplication::CShellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CShellApplication::notify(QObject* receiver, QEvent* event) {
    CQVApp* app = GetQVApp();
    if (!app) return QApplication::notify(receiver, event);
    return app->DeliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace CX
