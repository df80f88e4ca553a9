/*
 * Turns a bank and program choice into MIDI messages for one device. Audition finds the device's
 * port in the current configuration, routes live input there, and lets CTrackPlaybackState build
 * the messages, which come back through a callback that forwards them. PlaybackChannel supplies a
 * channel to pass in.
 */
#include "app/devicewindow/BankAudition.h"

#include "app/shell/MidiConfigService.h"
#include "platform/midi/MidiOutPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"

namespace CX {

int CBankAudition::PlaybackChannel(const KE::CMidiDevice& device) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    return config ? config->GetFirstEnabledChannel(&device) : 0;
}

void CBankAudition::Audition(KE::CMidiDevice& device, int channel, int bank, int program, const MidiSendProc& send) {
    // Keeps the low four bits, so the channel is 0 to 15 from here on; 16 would wrap to 0.
    channel &= 0x0f;
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    KE::CMidiOutPort* port = config ? config->GetOutputPortOfDevice(device) : nullptr;
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    if (ports) {
        KE::CRecPlayEngine& engine = ports->GetEngine();
        if (!engine.IsPlaying()) engine.SetThruDestination(port, channel);
        engine.StartMidiInput(config);
    }
    KE::CTrackPlaybackState::SendBankAndProgram(
        device.GetBankSelectMethod(), bank, program, channel, [&](DWORD message) {
            if (send) {
                send(device, message);
                return;
            }
            if (!ports || !port) return;
            // Takes the packed message apart: 0x0005C3 gives status 0xC3 and data bytes 0x05 and
            // 0x00.
            ports->Send(port, BYTE(message & 0xff), BYTE((message >> 8) & 0x7f), BYTE((message >> 16) & 0x7f));
        });
    // Playback must not take this bank for one it already sent on the channel.
    device.SetLastBankSent(bank, channel);
}

}  // namespace CX
