// The track's output device: resolved from its device name in a device
// configuration, cached for playback, and its drum channel.
#include <algorithm>
#include <iterator>

#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/OutputDeviceConfig.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace KE {

namespace {
constexpr int kTypeUsesDefault = 1;
constexpr int kTypeSecondKind = 2;
}  // namespace

int CTrack::ResolveOutputDevice(COutputDeviceConfig& config, bool open) {
    COutputDevice* device = config.FindOutputDevice(m_strOutputDevice, true);
    COutputDevice* fallback = config.GetDefaultOutputDevice();
    if (!device) device = fallback;
    if (!device) {
        // The cached device may be gone with the configuration that owned it.
        ForgetOutputDevice();
        return 0;
    }
    // This swap and the missing-device fallback both come before the caching below, so the stored
    // name becomes that of the device really used.
    if (device->GetTypeWord() == kTypeUsesDefault && fallback) device = fallback;
    if (device->GetTypeWord() == kTypeSecondKind) m_bSecondDeviceKind = 1;
    if (device != m_pOutputDevice) {
        m_pOutputDevice = device;
        m_strOutputDevice = device->GetName();
    }
    if (!open) return 1;
    // Cleared before the attempt, so a flag from an earlier open does not survive into this one.
    m_bOutputPort = 0;
    m_nDeviceOption = device->GetOptionWord();
    m_bOutputPort = config.OpenOutputPortOfDevice(*device) ? 1 : 0;
    // The channel table is the configuration's to clear when it binds its
    // devices: a second track on the device keeps the first one's channels.
    device->ClearSoundingNotes();
    // A channel still set to automatic claims nothing on the device.
    for (int channel : {m_nMidiChannel, m_nSecondChannel, m_nThirdChannel})
        if (channel != kAutoMidiChannel) device->ClaimChannel(*this, channel, 1);
    return m_bOutputPort;
}

// The device name stays, so a later resolve can look the device up again.
void CTrack::ForgetOutputDevice() {
    m_pOutputDevice = nullptr;
    m_bOutputPort = 0;
}

void CTrack::AssignDefaultOutputDevice(COutputDeviceConfig* config, bool freeChannel) {
    m_strOutputDevice.clear();
    m_nBank = 0;
    m_nProgram = 0;
    // Without a configuration the main channel keeps its value. With a configuration but no
    // default device, all three channels do.
    if (!config) {
        m_nSecondChannel = m_nThirdChannel = kAutoMidiChannel;
        return;
    }
    COutputDevice* device = config->GetDefaultOutputDevice();
    if (!device) return;
    m_strOutputDevice = device->GetName();
    if (freeChannel) {
        int found = 0;
        m_nMidiChannel = m_pTrackList ? m_pTrackList->GetFirstFreeChannel(true, &found) : 0;
        m_nSecondChannel = m_nThirdChannel = kAutoMidiChannel;
    }
    int bank = 0, program = 0;
    const std::string* programName = nullptr;
    // The bank is taken even when the sound has no program name; the program number only together
    // with a name. Without any sound both stay at 0.
    if (!device->GetFirstSound(bank, program, programName)) return;
    m_nBank = bank;
    if (!programName) return;
    m_nProgram = program;
    if (m_strName.empty()) m_strName = *programName;
}

std::string CTrack::GetProgramName(COutputDeviceConfig& config) const {
    const COutputDevice* device = config.FindOutputDevice(m_strOutputDevice, false);
    const std::string* name = device ? device->FindProgramName(m_nBank, m_nProgram) : nullptr;
    return name ? *name : std::string();
}

std::string CTrack::GetDisplayName(COutputDeviceConfig& config) const {
    if (!m_strName.empty()) return m_strName;
    if (!m_strShortName.empty()) return m_strShortName;
    return GetProgramName(config);
}

// Returns 1 only when a device was resolved and its port opened; the state and note table are
// reset either way.
int CTrack::PrepareForPlayback(COutputDeviceConfig& config, CTrackPlaybackState& state) {
    // Resolved first: the reset takes the device's bank-select method.
    const int playing = ResolveOutputDevice(config, true);
    state.ResetPlaybackState();
    ClearNoteTable(state);
    return playing;
}

void CTrack::SendChannelState(const CTrackPlaybackState& state, int channel,
                              const std::function<void(DWORD message)>& send) const {
    // Valid channels run from 0 to just below kAutoMidiChannel, so an unassigned channel sends
    // nothing.
    if (channel < 0 || channel >= kAutoMidiChannel || !send) return;
    state.SendTrackSetup(channel, send);
}

void CTrack::ClearNoteTable(CTrackPlaybackState& state) const {
    std::fill(std::begin(state.lastNoteOff), std::end(state.lastNoteOff), CTrackPlaybackState::kNoNoteOff);
    state.soundingCount = 0;
}

// Acts only when the stored name finds no device. The change goes through the undoable setter,
// whereas ResolveOutputDevice writes the name directly.
void CTrack::FallBackToDefaultDevice(CUndoManager* undo, COutputDeviceConfig& config) {
    if (config.FindOutputDevice(m_strOutputDevice, false)) return;
    if (COutputDevice* fallback = config.GetDefaultOutputDevice()) SetOutputDeviceName(undo, fallback->GetName());
}

void CTrack::UseDrumChannelOfDevice(CUndoManager* undo, COutputDeviceConfig& config) {
    if (!m_pOutputDevice) {
        // Resolved without opening, so no port is opened and no channel claimed just to learn the
        // drum channel.
        ResolveOutputDevice(config, false);
        if (!m_pOutputDevice) FallBackToDefaultDevice(undo, config);
    }
    if (!m_pOutputDevice) return;
    const int channel = m_pOutputDevice->GetDrumChannel(m_nMidiChannel);
    // An unchanged channel makes no undoable change.
    if (channel != m_nMidiChannel) SetMidiChannel(undo, channel);
}

}  // namespace KE
