/*
 * Keeps the set of keys now held down by watching key events at the application, from the moment
 * Instance is first called.
 */
#include "app/view/HeldKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace CX {

CHeldKeys& CHeldKeys::Instance() {
    static CHeldKeys* keys = [] {
        auto* k = new CHeldKeys;
        // The initialiser runs once, so the first call must come when the application already
        // exists for the filter to be installed.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            k->setParent(app);
            app->installEventFilter(k);
        }
        return k;
    }();
    return *keys;
}

bool CHeldKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) m_down.insert(key->key());
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key can deliver releases marked as repeats; heeding them would make it look let
        // go.
        if (!key->isAutoRepeat()) m_down.remove(key->key());
        break;
    }
    // A key let go in another program never reaches us.
    case QEvent::ApplicationDeactivate:
        m_down.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace CX
