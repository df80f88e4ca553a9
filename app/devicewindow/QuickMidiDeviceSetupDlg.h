#pragma once
// The short way to working playback and recording: choose the playback
// device (it becomes the default at once), test it, rename it, import its
// sound names, tap in its delay, and see which device a played key comes
// from. Cancel puts the earlier default device back.
#include <functional>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

class QComboBox;
class QLabel;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiOutPort;
class CWindowsMidiPort;
}  // namespace KE

namespace CX {

class CQuickMidiDeviceSetupDlg : public CDialogWithHelp, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr int kTemplateId = 288;
    static constexpr const char* kChooseDevice = "Please select a MIDI playback device, or choose Cancel.";
    static constexpr const char* kChooseForImport =
        "Please select a MIDI output port for which you want to import instrument sound names.";
    static constexpr const char* kAssignQuestion =
        "Do you wish to assign the new default MIDI output device (%1)\nto all of the staves of the currently viewed "
        "song?\n";

    struct SServices {
        std::function<bool()> isSequencerRunning;
        std::function<bool(KE::CMidiDevice*)> startTest;
        std::function<void()> stopTest;
        std::function<bool()> isTestPlaying;
        // The play-along sound (remembered or not) and sending the remembered one again.
        std::function<void(KE::CMidiDevice*, bool remember)> setPlayAlong;
        std::function<void()> resendPlayAlong;
        // The open configuration window lays out again.
        std::function<void()> relayoutConfigView;
        std::function<void(KE::CMidiDevice*)> tapInDelay;
        std::function<bool(KE::CMidiDevice*)> renameDevice;
        // Chooses a file and imports a device from it for the playback device: the new device or null.
        std::function<KE::CMidiDevice*(KE::CMidiDevice* playback)> importSoundNames;
        std::function<bool()> hasActiveSong;
        std::function<void(KE::CMidiDevice*)> assignDeviceToSong;
        std::function<void()> playOrStop;
        // The port an input note's key names.
        std::function<KE::CWindowsMidiPort*(WPARAM key)> inputPortOf;
    };

    CQuickMidiDeviceSetupDlg(KE::CMidiDeviceConfig& config, SServices services, QWidget* parent = nullptr);
    ~CQuickMidiDeviceSetupDlg() override;

    KE::CMidiDevice* SelectedDevice() const;
    QComboBox* DeviceCombo() const { return m_devices; }
    QLabel* RecordingName() const { return m_recordingName; }
    bool PlaybackLightOn() const { return m_playbackOn; }
    bool RecordingLightOn() const { return m_recordingOn; }

    void OnTest();
    void OnRenamePlayback();
    void OnRenameRecording();
    void OnImport();
    void OnTapIn();

    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    HWND GetListenerWindow() const override { return m_receiver.GetSafeHwnd(); }
    // The set-up changed or another configuration became current: the
    // device list is filled again (without a configuration the dialog goes).
    void OnMidiConfigChanged(KE::CMidiDeviceConfig* config) override;

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Space anywhere in the dialog, whichever control has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(KE::CMidiDevice* select);
    void choose(int index);
    void renamed(const QString& before, KE::CMidiDevice* device);
    void tell(const QString& text);
    // Space: the main window's score starts or stops.
    void playOrStop(bool repeated);

    KE::CMidiDeviceConfig* m_config;
    SServices m_services;
    KE::CMidiDevice* m_startDefault = nullptr;
    KE::CMidiOutPort* m_output = nullptr;
    KE::CWindowsMidiPort* m_recordingPort = nullptr;
    bool m_playbackOn = false;
    bool m_recordingOn = false;
    bool m_listening = false;
    QComboBox* m_devices = nullptr;
    QLabel* m_recordingName = nullptr;
    QLabel* m_playbackLight = nullptr;
    QLabel* m_recordingLight = nullptr;
    CLiveNoteReceiver m_receiver{this};
};

}  // namespace CX
