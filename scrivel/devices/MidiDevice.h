#pragma once
// CMidiDevice: one sound source of the MIDI set-up (a synthesizer or an
// instrument behind a port): its name, kind, drum channels and, at run
// time, its open output port, the notes sounding on it and the tracks that
// hold its channels. Tracks play on it; playback stop silences it.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "scrivel/song/OutputDevice.h"

namespace KE {

class CMidiOutPort;

// Engine error of a MIDI port that is missing, cannot be opened or fails.
constexpr int kMidiPortError = 878;

class CMidiDevice : public COutputDevice {
public:
    explicit CMidiDevice(std::string name) : m_name(std::move(name)) {}
    CMidiDevice(const CMidiDevice&) = delete;
    CMidiDevice& operator=(const CMidiDevice&) = delete;

    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int GetTypeWord() const override { return m_type; }
    void SetTypeWord(int type) { m_type = type; }
    int GetOptionWord() const override { return m_option; }
    void SetOptionWord(int option) { m_option = option; }

    // ---- drum channels (channel indexes 0..15) ----
    bool IsDrumChannel(int channel) const { return channel >= 0 && channel < 16 && m_drum[size_t(channel)]; }
    void SetDrumChannel(int channel, bool drum);
    int GetDrumChannel(int channel) const override;

    // ---- channels claimed by tracks ----
    void ResetChannelTable() override;
    void ClaimChannel(CTrack& track, int channel, int value) override;
    CTrack* GetChannelOwner(int channel) const;

    // ---- sounding notes, as playback reports them ----
    void SetNoteSounding(int pitch, int channel, bool sounding);
    bool IsNoteSounding(int pitch, int channel) const;

    // ---- output ----
    // The open port the configuration found for the device (not owned), or null.
    CMidiOutPort* GetOutputPort() const { return m_port; }
    void SetOutputPort(CMidiOutPort* port) { m_port = port; }
    // A failure to send is an engine error.
    void ResetControllers() override;
    void SilenceAllChannels(bool keepSettings) override;

private:
    void silenceSoundingNotes();

    std::string m_name;
    int m_type = 0;
    int m_option = 0;
    std::array<bool, 16> m_drum{};
    // Bit c of entry p: pitch p sounds on channel c.
    std::array<std::uint16_t, 128> m_sounding{};
    // What each channel holds for the tracks: 16 values, then 16 owners.
    std::array<unsigned char, 256> m_channelTable{};
    std::array<CTrack*, 16> m_owner{};
    mutable std::mutex m_lock;
    CMidiOutPort* m_port = nullptr;
};

}  // namespace KE
