#pragma once
// CMidiDevice: one sound source of the MIDI set-up (the software
// synthesizer behind an internal port, or an instrument wired to a port):
// its banks, programs and drum map, its bank-select method, drum channels,
// SysEx and delay settings, and, at run time, the notes sounding on it, the
// tracks that hold its channels, the last bank sent and the last controller
// values on each channel. Tracks play on it; playback stop silences it.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "scrivel/devices/MidiConfigNode.h"
#include "scrivel/song/OutputDevice.h"

namespace KE {

class CListMidiBank;
class CListMidiDevice;
class CMidiBank;
class CMidiDeviceConnection;
class CMidiOutPort;
class CMidiProgram;

// Engine error of a MIDI port that is missing, cannot be opened or fails.
constexpr int kMidiPortError = 878;

// Bank-select methods.
enum : int {
    kBankSelectNormal = 0,  // controller 0 (high seven bits), then 32 (low)
    kBankSelectCtl0 = 1,    // controller 0
    kBankSelectCtl32 = 2,   // controller 32
    kBankSelectPatch = 3,   // a program change 100..127
    kBankSelectNone = 4,    // nothing sent
};

// Channel states.
enum : int { kChannelFree = 0, kChannelFixed = 1, kChannelPlayAlong = 2, kChannelAutomatic = 3 };

// A track's channel setting and current channel: no channel yet (automatic).
constexpr int kNoDeviceChannel = 16;
// A track's current program: none sent yet.
constexpr int kNoCurrentProgram = 129;

class CMidiDevice : public CMidiConfigNode, public COutputDevice {
    DECLARE_SERIAL(CMidiDevice)
public:
    // For the archive: no bank list until the record is read.
    CMidiDevice();
    ~CMidiDevice() override;

    // A new device at the end of the list, with an empty bank list; with a
    // template, its flags, bank-select method, delay and SysEx settings
    // (not its name, banks, drum channels or reassign policy). With
    // addToConfigs every configuration of the manager shows it unassigned.
    static CMidiDevice* Create(CListMidiDevice* list, std::string name, bool addToConfigs,
                               const CMidiDevice* templ = nullptr);
    // A new device like this one with copies of its banks, in every configuration.
    CMidiDevice* Clone(CListMidiDevice* list, std::string name) const;
    // Removes its connections from every configuration, then destroys it.
    void Delete();
    // Every connection of the device leaves every configuration, and no
    // configuration keeps it as default, metronome or play-along device.
    void RemoveFromConfigurations();

    // ---- stored settings ----
    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name);
    bool HasInput() const { return m_hasInput; }
    void SetHasInput(bool on);
    bool HasOutput() const { return m_hasOutput; }
    void SetHasOutput(bool on);
    // 0..3: what staves on the device do once it stops being the default.
    int GetReassignPolicy() const { return m_reassignPolicy; }
    void SetReassignPolicy(int policy);
    bool IsExternal() const { return m_external; }
    void SetExternal(bool on);
    bool GetEcho() const { return m_echo; }
    void SetEcho(bool on);
    int GetHardwareDelay() const { return m_hardwareDelay; }
    void SetHardwareDelay(int ms);
    int GetBankSelectMethod() const { return m_bankSelectMethod; }
    void SetBankSelectMethod(int method);
    bool GetSysExRecord() const { return m_sysExRecord; }
    bool GetSysExSend() const { return m_sysExSend; }
    int GetSysExBufferCount() const { return m_sysExBufferCount; }
    int GetSysExBufferSize() const { return m_sysExBufferSize; }
    int GetSysExDelay() const { return m_sysExDelay; }
    void SetSysExSettings(bool record, bool send, int bufferCount, int bufferSize, int delay);

    // ---- banks and programs ----
    CListMidiBank* GetBanks() const { return m_banks; }
    CMidiBank* FindBank(int value) const;
    CMidiBank* GetFirstBank() const;
    int GetFirstBankValue() const;
    void MakeFirstBank(CMidiBank* bank);
    // The first bank whose name begins with the text; none for an empty text.
    CMidiBank* FindBankByNamePrefix(const std::string& text) const;
    // The value of the first bank of exactly that name; 0 when none.
    int FindBankValueByName(const std::string& name) const;
    CMidiProgram* FindProgram(int bankValue, int number) const;
    CMidiBank* AddBank(int value, std::string name);
    bool MoveBank(CMidiBank* bank, bool up);
    void DeleteBank(CMidiBank* bank);
    // The bank whose name begins with "General MIDI" (made with value 0 when
    // there is none), filled again with the General MIDI programs and drums.
    CMidiBank* GetGeneralMidiBank();

    // ---- drum channels (channel indexes 0..15) ----
    bool IsDrumChannel(int channel) const { return channel >= 0 && channel < 16 && m_drum[size_t(channel)]; }
    void SetDrumChannel(int channel, bool drum);
    void SetDrumChannels(const std::array<bool, 16>& drums);
    const std::array<bool, 16>& GetDrumChannels() const { return m_drum; }
    // One-based numbers joined by "," ("10,11"); empty without drum channels.
    std::string FormatDrumChannels() const;
    // Comma-separated one-based numbers, spaces allowed; zero, negative
    // numbers, numbers above 16 and other text are ignored. A token reading
    // as -2 fails and changes nothing.
    bool ParseDrumChannels(const std::string& text);
    // The channel when it is a drum channel, else the first drum channel,
    // else the channel unchanged.
    int GetDrumChannel(int channel) const override;
    // The same for channels that are not drum channels.
    int GetNonDrumChannel(int channel) const;

    // ---- sounding notes, as playback reports them ----
    void SetNoteSounding(int pitch, int channel, bool sounding);
    bool IsNoteSounding(int pitch, int channel) const;
    void ClearSoundingNotes() override;
    const std::string* FindProgramName(int bank, int program) const override;
    bool GetFirstSound(int& bank, int& program, const std::string*& programName) const override;
    // With an open port, a note-off for every sounding note (the masks stay).
    void SilenceSoundingNotes();
    // With an open port: the sounding notes off, then controller 121 on
    // every channel. A failure to send is an engine error.
    void ResetAllControllers();
    // With an open port: the sounding notes off, then every channel back to
    // rest; partial keeps volume and the soft pedals. Failures are swallowed.
    void ResetChannels(bool partial);

    // ---- sending ----
    // The open output port of the device's output connection (not owned), or null.
    CMidiOutPort* GetOutputPort() const { return m_port; }
    void SetOutputPort(CMidiOutPort* port) { m_port = port; }
    int GetLastBankSent(int channel) const;
    void SetLastBankSent(int bankValue, int channel);
    void ForgetLastBanks();
    // Controllers 0..31 but 7 and 10, 99 and 101 travel as two messages
    // with their partner; the others as one.
    void SendController(int controller, int value, int channel);
    // The bank by the device's method when it differs from the one last sent
    // on the channel, then the program change (program 0..127).
    void SendBankAndProgram(int bank, int program, int channel);
    // "Bank Select Ctrl0:1 Ctrl32:2" and the like; method 4 leaves the text.
    void FormatBankSelect(int bankValue, std::string& text) const;

    // ---- controller values, 55 controllers by 16 channels ----
    // Controllers the controller table lacks (0, 32 among them) are not kept.
    void RecordControllerValue(int controller, int value, int channel);
    int GetControllerValue(int controller, int channel) const;
    // With an open port: with resend, each recorded value of the channel
    // (-1: every channel) sends its controller's reset value; then the
    // channel's values are cleared and its pan becomes 64.
    void ResetControllerValues(bool resend, int channel);
    void CopyControllerValues(int from, int to);
    // With an open port: each recorded value of the channel is sent again.
    void ResendControllerValues(int channel);

    // ---- channels handed to tracks ----
    CMidiDeviceConnection* GetOutputConnection() const { return m_outputConnection; }
    void SetOutputConnection(CMidiDeviceConnection* connection) { m_outputConnection = connection; }
    // Every channel free; with keepPlayAlong the play-along channel stays reserved.
    void ResetChannelStates(bool keepPlayAlong);
    void SetChannelOwner(CTrack* track, int channel, int state);
    void ReleaseChannel(int channel);
    int GetChannelState(int channel) const;
    CTrack* GetChannelOwner(int channel) const;
    // The owner of a channel assigned automatically, else null.
    CTrack* GetAutoChannelOwner(int channel) const;
    // The first free channel the output connection enables for the kind of
    // track (drum tracks on drum channels only); without a free one, found
    // is false and the first fitting channel (0 when none) is returned.
    int FindFreeChannel(bool drum, bool& found) const;
    // The track's channel for the sound, sending bank and program when they
    // change; -1 when no channel fits.
    int AllocateChannel(CTrack& track, int bank, int program);
    // A note-on (+1) or note-off (-1) of the track on the channel; an
    // unmatched note-off frees an automatic channel.
    void AdjustSoundingCount(CTrack& track, int channel, int delta);

    // ---- COutputDevice ----
    int GetTypeWord() const override { return m_reassignPolicy; }
    int GetOptionWord() const override { return m_bankSelectMethod; }
    void ClaimChannel(CTrack& track, int channel, int value) override { SetChannelOwner(&track, channel, value); }
    void ResetControllers() override { ResetAllControllers(); }
    void SilenceAllChannels(bool keepSettings) override { ResetChannels(keepSettings); }

    // ---- CMidiConfigNode ----
    void Serialize(CArchive& ar) override;
    void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) override;
    void DropLinks() override;

private:
    void send(unsigned char status, unsigned char data1, unsigned char data2);
    void sendSoundingNoteOffs();

    std::string m_name;
    bool m_hasInput = false;
    bool m_hasOutput = false;
    int m_reassignPolicy = 0;
    bool m_external = true;
    bool m_echo = true;
    int m_bankSelectMethod = kBankSelectNormal;
    CListMidiBank* m_banks = nullptr;
    std::array<bool, 16> m_drum{};
    int m_hardwareDelay = 0;
    bool m_sysExRecord = false;
    bool m_sysExSend = false;
    int m_sysExBufferCount = 32;
    int m_sysExBufferSize = 1024;
    int m_sysExDelay = 60;

    // Bit c of entry p: pitch p sounds on channel c.
    std::array<std::uint16_t, 128> m_sounding{};
    std::array<int, 16> m_lastBank{};
    CMidiDeviceConnection* m_outputConnection = nullptr;
    std::array<int, 16> m_channelState{};
    std::array<CTrack*, 16> m_owner{};
    mutable std::mutex m_lock;
    CMidiOutPort* m_port = nullptr;
    std::vector<std::array<int, 16>> m_controllerValues;
};

}  // namespace KE
