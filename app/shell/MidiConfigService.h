#pragma once
// The application's side of the MIDI set-up: the configuration chosen at
// start and switched later, the play-along sound kept across switches, the
// device test, note audition for the dialogs and the ignore-repeats switch.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/MessageTarget.h"
#include "platform/core/Types.h"

class QWidget;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CMidiPortManager;
}  // namespace KE

namespace CX {

class CAppSettings;

class CMidiConfigService {
public:
    static constexpr const char* kDefaultConfigName = "Default Configuration";
    static constexpr const char* kTemporaryConfigName = "Temporary Configuration";
    static constexpr const char* kNoChannelsText =
        "Cannot test playback for this device because no MIDI channels have been enabled for it.  Turn on at least "
        "one of the channel buttons.";
    static constexpr const char* kNoPlaybackPortText =
        "The playback device \"%1\" has no MIDI port now, so songs play without sound. Start its synthesizer or "
        "connect it, or choose another device or configuration in the MIDI Device Configuration window.";
    static constexpr int kNoChannel = 16;
    static constexpr int kTestTempo = 500000;

    struct SPlayAlong {
        KE::CMidiDevice* device = nullptr;
        int bank = 0;
        int channel = 0;
        int program = 0;
        bool drum = false;
    };
    // The configuration selection dialog: the user's pick, null on Cancel.
    using AskProc = std::function<KE::CMidiDeviceConfig*(KE::CMidiDeviceConfigManager& manager)>;
    // What the built-in test song is played with.
    struct STestSong {
        // Null: the configuration's default output device.
        KE::CMidiDevice* device = nullptr;
        // The window that asked (parent of any message).
        QWidget* window = nullptr;
        // Told (message kMsgTestEnded) when the song stops and kMsgTestBeat on
        // each of its beats; may be null.
        HWND notify = nullptr;
        // -1: the device's first bank.
        int bank = -1;
        // The device's first enabled channel.
        int channel = 0;
        int meterTop = 4;
        int meterBottom = 4;
        // Microseconds per quarter note.
        int tempo = kTestTempo;
    };
    static constexpr UINT kMsgTestEnded = 1137;
    static constexpr UINT kMsgTestBeat = 1138;
    // Opens the built-in test song on the device and plays it; false when it could not start.
    using TestSongProc = std::function<bool(const STestSong& song)>;
    // Runs after every switch (the product re-opens its inputs there).
    using SwitchedProc = std::function<void(KE::CMidiDeviceConfig* config)>;

    explicit CMidiConfigService(CAppSettings* settings = nullptr);

    void SetSettings(CAppSettings* settings) { m_settings = settings; }
    void SetAskProc(AskProc ask) { m_ask = std::move(ask); }
    void SetTestSongProc(TestSongProc play) { m_testSong = std::move(play); }
    // Stops the test song and says whether it plays (set with the song's player).
    void SetTestSongControls(std::function<void()> stop, std::function<bool()> playing) {
        m_stopTestSong = std::move(stop);
        m_testSongPlaying = std::move(playing);
    }
    void SetSwitchedProc(SwitchedProc switched) { m_switched = std::move(switched); }

    static KE::CMidiDeviceConfig* GetCurrentMidiDeviceConfig();
    static bool IsSequencerRunning();

    // Start: the stored configuration that fits the ports found now (asking
    // when none does), or a first "Default Configuration"; then switched to.
    KE::CMidiDeviceConfig* ChooseMidiConfigAtStart();
    KE::CMidiDeviceConfig* AskForMidiConfig(KE::CMidiDeviceConfigManager& manager);
    // A set-up that came up empty because its file at `path` cannot be read:
    // the file is moved aside, never saved over, and the user told where.
    static bool KeepDamagedSetup(KE::CMidiDeviceConfigManager& setup, const QString& path);
    // Tells the user when songs would play without sound: the playback
    // device's port is missing (a message), or no output port is found at
    // all (the status bar). 0 when there is sound, else 1 or 2 for those.
    static int TellWhenSilent(KE::CMidiDeviceConfigManager& setup);
    void SwitchMidiConfig(KE::CMidiDeviceConfig* config, bool resetFirst);
    // A configuration the user chose instead of the current one.
    void SelectMidiConfig(KE::CMidiDeviceConfig* config);

    // Brings the set-up up to the ports the computer offers now (a keyboard
    // plugged in after the start, a port taken away) and, when they
    // changed, opens the current configuration's ports again so that the new
    // ones are heard. Nothing while the sequencer runs. Whether they changed.
    bool RescanMidiPorts();

    // False without configuration, device or bank, or when the device has no output port.
    bool SetPlayAlongSound(KE::CMidiDevice* device, int bank, int channel, int program, bool drum,
                           bool doNotRemember = false);
    bool RestorePlayAlongSound();
    SPlayAlong GetPlayAlongSound() const { return m_playAlong; }

    // Plays the notes (velocity 64) on the play-along sound.
    bool AuditionNotes(const std::vector<int>& notes);

    // The device test from the device window: refused with the channel
    // message when the device's connection enables no channel; played on
    // its first enabled channel, `notify` told when it ends.
    bool PlayDeviceTestSongOnPort(KE::CMidiDevice* device, QWidget* window, HWND notify = nullptr);
    void StopDeviceTestSong();
    bool IsDeviceTestSongPlaying() const;

    bool GetIgnoreRepeats() const { return m_ignoreRepeats; }
    void SetIgnoreRepeats(bool on) { m_ignoreRepeats = on; }

private:
    CAppSettings* m_settings;
    AskProc m_ask;
    TestSongProc m_testSong;
    std::function<void()> m_stopTestSong;
    std::function<bool()> m_testSongPlaying;
    SwitchedProc m_switched;
    SPlayAlong m_playAlong;
    bool m_ignoreRepeats = false;
};

}  // namespace CX
