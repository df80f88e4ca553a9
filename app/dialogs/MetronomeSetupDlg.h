#pragma once
// "Metronome Setup": a modeless window over the configuration's metronome
// sound (beep or a MIDI device, channel, length, three pitches and
// loudnesses) and the program's two on/off switches. "Audition" plays music
// with the metronome; the sound at opening comes back on Cancel.
#include <QPointer>

#include <functional>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
}  // namespace KE

namespace CX {

class CAppSettings;

class CMetronomeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 290;

    // The configuration's metronome, as the dialog edits it.
    struct SSound {
        bool beep = false;
        KE::CMidiDevice* device = nullptr;
        int channel = 0;
        int downPitch = 0, primaryPitch = 0, secondaryPitch = 0;
        int downLoudness = 0, primaryLoudness = 0, secondaryLoudness = 0;
        int length = 0;
        bool operator==(const SSound&) const = default;
        static SSound Of(const KE::CMidiDeviceConfig& config);
        void ApplyTo(KE::CMidiDeviceConfig& config) const;
    };
    // What the dialog asks of the program; unset members do nothing.
    struct SServices {
        std::function<bool()> songPlaying;    // an audition is refused meanwhile
        std::function<bool()> startAudition;  // false: nothing started
        std::function<void()> stopAudition;
        std::function<bool()> auditionPlaying;  // polled: the audition ended by itself
        std::function<bool()> playbackMetronome;
        std::function<void(bool)> setPlaybackMetronome;
        std::function<void(bool)> setRecordingMetronome;
    };

    // `settings` may be null: the switches then start as the defaults.
    CMetronomeDlg(KE::CMidiDeviceConfig& config, CAppSettings* settings, SServices services, QWidget* parent = nullptr);
    ~CMetronomeDlg() override;

    // The open dialog gets the focus: true. None open: false.
    static bool FocusIfOpen();
    static CMetronomeDlg* OpenDialog();

    // Shows the window with its lower right corner at the main window's,
    // inside that window's frame borders (null: where it is).
    void ShowAtLowerRightOf(QWidget* main);

    // The item texts of the pitch lists.
    static QString PitchText(int pitch);

    // The values the controls hold now; false (shown) when one is refused.
    bool ReadControls(SSound& sound);
    bool IsAuditioning() const { return m_auditioning; }
    // The audition's playback has stopped.
    void OnAuditionStopped();
    void ToggleAudition();

    QCheckBox* PlaybackBox() const { return m_playback; }
    QCheckBox* RecordingBox() const { return m_recording; }
    QRadioButton* BeepButton() const { return m_beep; }
    QRadioButton* MidiButton() const { return m_midi; }
    QComboBox* DeviceList() const { return m_device; }
    QComboBox* ChannelList() const { return m_channel; }
    QLineEdit* LengthEdit() const { return m_length; }
    QComboBox* PitchList(int beat) const { return m_pitch[beat]; }
    QLineEdit* LoudnessEdit(int beat) const { return m_loudness[beat]; }
    QPushButton* AuditionButton() const { return m_audition; }

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void endAudition(bool restore);
    void restoreSound();

    KE::CMidiDeviceConfig& m_config;
    CAppSettings* m_settings;
    SServices m_services;
    SSound m_opening;
    bool m_auditioning = false;
    bool m_metronomeBefore = false;
    QTimer* m_poll = nullptr;
    QCheckBox* m_playback = nullptr;
    QCheckBox* m_recording = nullptr;
    QRadioButton* m_beep = nullptr;
    QRadioButton* m_midi = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_channel = nullptr;
    QLineEdit* m_length = nullptr;
    QComboBox* m_pitch[3] = {};
    QLineEdit* m_loudness[3] = {};
    QPushButton* m_audition = nullptr;
};

}  // namespace CX
