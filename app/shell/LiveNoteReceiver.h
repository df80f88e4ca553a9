#pragma once
// The message window of a live-note listener: live notes the engine posts
// (1131 in, 1132 out) go to the listener itself and then, through the
// application, to every other listener.
#include <functional>

#include "platform/core/MessageReceiver.h"

namespace CX {

class CMidiNoteOnOffIndicatorWnd;

class CLiveNoteReceiver : public CMessageReceiver {
public:
    explicit CLiveNoteReceiver(CMidiNoteOnOffIndicatorWnd* listener, QObject* parent = nullptr);

private:
    void onMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CMidiNoteOnOffIndicatorWnd* m_listener;
};

}  // namespace CX
