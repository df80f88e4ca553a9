#include "scrivel/devices/MidiDevice.h"

#include "platform/midi/MidiOutPort.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kPitchBend = 0xE0;
constexpr unsigned char kModulation = 1;
constexpr unsigned char kVolume = 7;
constexpr unsigned char kPan = 10;
constexpr unsigned char kSustain = 64;
constexpr unsigned char kSostenuto = 66;
constexpr unsigned char kSoftPedal = 67;
constexpr unsigned char kResetAllControllers = 121;
constexpr unsigned char kAllNotesOff = 123;

}  // namespace

void CMidiDevice::SetDrumChannel(int channel, bool drum) {
    if (channel < 0 || channel >= 16) KE_INTERNAL_ERROR();
    m_drum[size_t(channel)] = drum;
}

int CMidiDevice::GetDrumChannel(int channel) const {
    if (IsDrumChannel(channel)) return channel;
    for (int c = 0; c < 16; ++c)
        if (m_drum[size_t(c)]) return c;
    return channel;
}

void CMidiDevice::ResetChannelTable() {
    std::lock_guard guard(m_lock);
    m_channelTable.fill(0);
    m_owner.fill(nullptr);
}

void CMidiDevice::ClaimChannel(CTrack& track, int channel, int value) {
    if (channel < 0 || channel >= 16) return;
    std::lock_guard guard(m_lock);
    m_owner[size_t(channel)] = &track;
    m_channelTable[size_t(channel)] = static_cast<unsigned char>(value);
    track.SetCurrentChannel(channel);
}

CTrack* CMidiDevice::GetChannelOwner(int channel) const {
    if (channel < 0 || channel >= 16) return nullptr;
    std::lock_guard guard(m_lock);
    return m_owner[size_t(channel)];
}

void CMidiDevice::SetNoteSounding(int pitch, int channel, bool sounding) {
    if (pitch < 0 || pitch >= 128 || channel < 0 || channel >= 16) return;
    const auto bit = static_cast<std::uint16_t>(1u << channel);
    if (sounding)
        m_sounding[size_t(pitch)] |= bit;
    else
        m_sounding[size_t(pitch)] &= static_cast<std::uint16_t>(~bit);
}

bool CMidiDevice::IsNoteSounding(int pitch, int channel) const {
    if (pitch < 0 || pitch >= 128 || channel < 0 || channel >= 16) return false;
    return (m_sounding[size_t(pitch)] >> channel) & 1u;
}

// The table stays as it is: playback clears what it reports ended.
void CMidiDevice::silenceSoundingNotes() {
    for (int pitch = 0; pitch < 128; ++pitch)
        for (int channel = 0; channel < 16; ++channel)
            if ((m_sounding[size_t(pitch)] >> channel) & 1u)
                m_port->Send(static_cast<unsigned char>(kNoteOff + channel), static_cast<unsigned char>(pitch), 0);
}

void CMidiDevice::ResetControllers() {
    if (!m_port) return;
    try {
        silenceSoundingNotes();
        for (int channel = 0; channel < 16; ++channel)
            m_port->Send(static_cast<unsigned char>(kControlChange + channel), kResetAllControllers, 0);
    } catch (const CMidiPortError& e) {
        RaiseEngineError(kMidiPortError, e.what());
    }
}

void CMidiDevice::SilenceAllChannels(bool keepSettings) {
    if (!m_port) return;
    try {
        silenceSoundingNotes();
        for (int c = 0; c < 16; ++c) {
            const auto cc = static_cast<unsigned char>(kControlChange + c);
            m_port->Send(static_cast<unsigned char>(kPitchBend + c), 0, 64);
            m_port->Send(cc, kModulation, 0);
            if (!keepSettings) m_port->Send(cc, kVolume, 127);
            m_port->Send(cc, kPan, 64);
            m_port->Send(cc, kSustain, 0);
            if (!keepSettings) {
                m_port->Send(cc, kSostenuto, 0);
                m_port->Send(cc, kSoftPedal, 0);
            }
            m_port->Send(cc, kResetAllControllers, 0);
            m_port->Send(cc, kAllNotesOff, 0);
        }
    } catch (const CMidiPortError&) {
        // Playback is stopping: a port that fails now has nothing left to stop.
    }
}

}  // namespace KE
