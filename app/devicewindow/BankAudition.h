#pragma once
// Lets the user hear the sound a set-up dialog points at: the bank select
// and program change go to the device, and live MIDI input is routed to the
// same port and channel so the sound can be played from a keyboard.
#include <functional>

#include "platform/core/Types.h"

namespace KE {
class CMidiDevice;
}

namespace CX {

// One short message for the device: status | data1 << 8 | data2 << 16.
using MidiSendProc = std::function<void(KE::CMidiDevice& device, DWORD message)>;

class CBankAudition {
public:
    // Routes live input to the device's port and channel (while the engine is
    // idle), arms input, then sends the bank select by the device's method
    // and the program change. Without a send procedure the messages go to the
    // device's open output port in the current configuration.
    static void Audition(KE::CMidiDevice& device, int channel, int bank, int program, const MidiSendProc& send);
    // The channel the patch dialogs audition on: the device's first enabled
    // playback channel in the current configuration, 0 when none.
    static int PlaybackChannel(const KE::CMidiDevice& device);
};

}  // namespace CX
