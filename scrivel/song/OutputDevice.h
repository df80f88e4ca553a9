#pragma once
// COutputDevice: what a track and the song ask of a MIDI output device. The
// device configuration model implements it; the song keeps and compares only
// pointers to devices, which stay valid while their configuration lives.
#include <string>

namespace KE {

class CTrack;

class COutputDevice {
public:
    virtual ~COutputDevice() = default;

    // The name tracks and configurations find the device by (exact).
    virtual const std::string& GetName() const = 0;
    // The reassign policy: 1: a track that resolves the device plays on the
    // default device instead; 2: marks the track's second device kind.
    virtual int GetTypeWord() const = 0;
    // The bank-select method, which a track copies into its playback state.
    virtual int GetOptionWord() const = 0;
    // The channel when it is a drum channel of the device, else the first
    // drum channel, else the channel unchanged.
    virtual int GetDrumChannel(int channel) const = 0;
    // The name of the program of that number in the bank of that value; null
    // when the device has no such bank or program.
    virtual const std::string* FindProgramName(int bank, int program) const {
        (void)bank;
        (void)program;
        return nullptr;
    }
    // The sound a staff new on the device starts with: the first bank's value
    // (false without banks) and its first program (null when it has none).
    virtual bool GetFirstSound(int& bank, int& program, const std::string*& programName) const {
        (void)bank;
        (void)program;
        (void)programName;
        return false;
    }
    // Forgets which notes sound on the device.
    virtual void ClearSoundingNotes() = 0;
    // Records the track as the channel's owner (in the state given: 1 for a
    // track's fixed channel) and makes the channel the track's current one.
    virtual void ClaimChannel(CTrack& track, int channel, int state) = 0;
    // With an open output port: note-offs for the sounding notes, then reset
    // all controllers on every channel.
    virtual void ResetControllers() = 0;
    // With an open output port: the sounding notes off, then every channel
    // back to its resting state (keeping volume and the other pedals when
    // asked). Failures while sending are swallowed.
    virtual void SilenceAllChannels(bool keepSettings) = 0;
};

}  // namespace KE
