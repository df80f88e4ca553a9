/*
 * Turns posted live-note messages into calls on the note indicators: other messages are dropped,
 * the message number becomes a direction, 0 for in and 1 for out, and the listener is served
 * before the application passes the note on.
 */
#include "app/shell/LiveNoteReceiver.h"

#include "app/shell/HostMidiProcedures.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"
#include "app/shell/QVApp.h"

namespace CX {

CLiveNoteReceiver::CLiveNoteReceiver(CMidiNoteOnOffIndicatorWnd* listener, QObject* parent)
    : CMessageReceiver([this](UINT message, WPARAM wParam, LPARAM lParam) { onMessage(message, wParam, lParam); },
                       parent),
      m_listener(listener) {}

void CLiveNoteReceiver::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kMsgLiveNoteIn && message != kMsgLiveNoteOut) return;
    const int direction = message == kMsgLiveNoteIn ? 0 : 1;
    CMidiNoteOnOffIndicatorWnd::DispatchMidiNoteMessage(m_listener, direction, wParam, lParam);
    if (CQVApp* app = GetQVApp()) app->OnMidiNoteMessage(m_listener, direction, wParam, lParam);
}

}  // namespace CX
