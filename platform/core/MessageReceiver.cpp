/*
 * Carries posted messages through Qt's event queue to a handler. Queue wraps the message in a heap
 * event, and event() unpacks it on the receiver's thread. Until delivery the event is responsible
 * for lParam, so destroying an undelivered one runs its drop function.
 */
#include "platform/core/MessageReceiver.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

QEvent::Type messageEventType() {
    // Registered once; later calls from any thread get the same number.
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

}  // namespace

CMessageReceiver::CMessageReceiver(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {
    messageEventType();
}

CMessageReceiver::~CMessageReceiver() {
    // Comes first so that no other thread can queue a message after the removal below.
    Unregister();
    // Messages still queued are freed here, not when QObject's destructor gets to them.
    QCoreApplication::removePostedEvents(this, messageEventType());
}

bool CMessageReceiver::event(QEvent* e) {
    if (e->type() != messageEventType()) return QObject::event(e);
    auto* m = static_cast<CPostedMessageEvent*>(e);
    // Before the handler runs, so that the event's destructor does not free what the handler took
    // over.
    m->Delivered();
    if (m_handler) m_handler(m->m_message, m->m_wParam, m->m_lParam);
    return true;
}

void CMessageReceiver::Queue(UINT message, WPARAM wParam, LPARAM lParam, void (*dropLParam)(LPARAM)) {
    // Qt owns the event from here and deletes it after delivery or removal.
    QCoreApplication::postEvent(this, new CPostedMessageEvent(message, wParam, lParam, dropLParam));
}
