// The track's output device: resolved from its device name in a device
// configuration, cached for playback, and its drum channel.
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {
constexpr int kTypeUsesDefault = 1;
constexpr int kTypeSecondKind = 2;
}  // namespace

int CTrack::ResolveOutputDevice(COutputDeviceConfig& config, bool open) {
    COutputDevice* device = config.FindOutputDevice(m_strOutputDevice, true);
    COutputDevice* fallback = config.GetDefaultOutputDevice();
    if (!device) device = fallback;
    if (!device) return 0;
    if (device->GetTypeWord() == kTypeUsesDefault && fallback) device = fallback;
    if (device->GetTypeWord() == kTypeSecondKind) m_bSecondDeviceKind = 1;
    if (device != m_pOutputDevice) {
        m_pOutputDevice = device;
        m_strOutputDevice = device->GetName();
    }
    if (!open) return 1;
    m_bOutputPort = 0;
    m_nDeviceOption = device->GetOptionWord();
    m_bOutputPort = config.OpenOutputPortOfDevice(*device) ? 1 : 0;
    // The channel table is the configuration's to clear when it binds its
    // devices: a second track on the device keeps the first one's channels.
    device->ClearSoundingNotes();
    for (int channel : {m_nMidiChannel, m_nSecondChannel, m_nThirdChannel})
        if (channel != kAutoMidiChannel) device->ClaimChannel(*this, channel, 1);
    return m_bOutputPort;
}

void CTrack::FallBackToDefaultDevice(CUndoManager* undo, COutputDeviceConfig& config) {
    if (config.FindOutputDevice(m_strOutputDevice, false)) return;
    if (COutputDevice* fallback = config.GetDefaultOutputDevice()) SetOutputDeviceName(undo, fallback->GetName());
}

void CTrack::UseDrumChannelOfDevice(CUndoManager* undo, COutputDeviceConfig& config) {
    if (!m_pOutputDevice) {
        ResolveOutputDevice(config, false);
        if (!m_pOutputDevice) FallBackToDefaultDevice(undo, config);
    }
    if (!m_pOutputDevice) return;
    const int channel = m_pOutputDevice->GetDrumChannel(m_nMidiChannel);
    if (channel != m_nMidiChannel) SetMidiChannel(undo, channel);
}

}  // namespace KE
