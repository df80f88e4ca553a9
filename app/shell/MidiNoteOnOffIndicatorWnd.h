#pragma once
// A window that shows live MIDI notes: score views, the device window, the
// chord builder and a few setup dialogs. The application keeps the list of
// them; the engine posts live notes to the last one registered.
#include "platform/core/MessageTarget.h"
#include "platform/core/Types.h"

namespace KE {
class CMidiDeviceConfig;
}

namespace CX {

class CMidiNoteOnOffIndicatorWnd {
public:
    virtual ~CMidiNoteOnOffIndicatorWnd() = default;
    // direction 0 input, 1 output; status 0x90 or 0x80 with the channel apart.
    virtual void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) = 0;
    // The window the engine posts live notes to (null: the listener only hears what others pass on).
    virtual HWND GetListenerWindow() const { return nullptr; }
    virtual void OnPlaybackStopped() {}
    virtual void OnMidiConfigChanged(KE::CMidiDeviceConfig* config) { (void)config; }

    // Note-on and note-off of any channel reach the listener's note
    // operation; every other message is ignored.
    static void DispatchMidiNoteMessage(CMidiNoteOnOffIndicatorWnd* listener, int direction, WPARAM port,
                                        LPARAM message);
};

}  // namespace CX
