#include "platform/core/MessageReceiver.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

QEvent::Type messageEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class CPostedMessageEvent : public QEvent {
public:
    CPostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, void (*drop)(LPARAM))
        : QEvent(messageEventType()), m_message(message), m_wParam(wParam), m_lParam(lParam), m_drop(drop) {}
    ~CPostedMessageEvent() override {
        if (m_drop) m_drop(m_lParam);
    }
    // From here the receiver owns whatever lParam holds.
    void Delivered() { m_drop = nullptr; }

    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;

private:
    void (*m_drop)(LPARAM);
};

// Handle -> receiver. Posting holds the lock while it queues, and a receiver
// leaves the map under the same lock before it is destroyed, so a receiver is
// never touched after its destructor began.
std::mutex g_lock;
std::unordered_map<std::uintptr_t, CMessageReceiver*> g_receivers;
std::uintptr_t g_nextHandle = 0x10000;

}  // namespace

CMessageReceiver::CMessageReceiver(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {
    messageEventType();
    std::lock_guard guard(g_lock);
    std::uintptr_t h = (g_nextHandle += 0x10);
    m_hwnd = reinterpret_cast<HWND>(h);
    g_receivers.emplace(h, this);
}

CMessageReceiver::~CMessageReceiver() {
    {
        std::lock_guard guard(g_lock);
        g_receivers.erase(reinterpret_cast<std::uintptr_t>(m_hwnd));
    }
    // Messages still queued are freed here, not when QObject's destructor gets to them.
    QCoreApplication::removePostedEvents(this, messageEventType());
}

bool CMessageReceiver::event(QEvent* e) {
    if (e->type() != messageEventType()) return QObject::event(e);
    auto* m = static_cast<CPostedMessageEvent*>(e);
    m->Delivered();
    if (m_handler) m_handler(m->m_message, m->m_wParam, m->m_lParam);
    return true;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam, nullptr);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM)) {
    {
        std::lock_guard guard(g_lock);
        auto it = g_receivers.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it != g_receivers.end()) {
            QCoreApplication::postEvent(it->second, new CPostedMessageEvent(message, wParam, lParam, dropLParam));
            return true;
        }
    }
    if (dropLParam) dropLParam(lParam);
    return false;
}

bool IsWindow(HWND hwnd) {
    std::lock_guard guard(g_lock);
    return g_receivers.count(reinterpret_cast<std::uintptr_t>(hwnd)) != 0;
}
