/*
 * Splits a packed short MIDI message into its parts for one listener.
 */
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

namespace CX {

void CMidiNoteOnOffIndicatorWnd::DispatchMidiNoteMessage(CMidiNoteOnOffIndicatorWnd* listener, int direction,
                                                         WPARAM port, LPARAM message) {
    if (!listener) return;
    const int status = int(message & 0xFF);
    const int type = status & 0xF0;
    // For example, 0x403C91 passes as type 0x90, channel 1, key 60, velocity 64.
    if (type != 0x80 && type != 0x90) return;
    listener->OnMidiNote(direction, port, type, status & 0x0F, int((message >> 8) & 0x7F), int((message >> 16) & 0x7F));
}

}  // namespace CX
