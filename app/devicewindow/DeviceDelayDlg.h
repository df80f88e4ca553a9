#pragma once
// Measures how late a device sounds what it is sent: the device test song
// plays while the user taps Insert on each note heard; the taps are
// compared with the times the notes went out. A second run plays with the
// delay applied and a beep on each beat to check it by ear. Every device's
// earlier delay stays unless the user accepts a new one.
#include <QElapsedTimer>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfig;
}  // namespace KE

namespace CX {

class CDeviceDelayDlg : public CDialogWithHelp, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr int kTemplateId = 2363;
    static constexpr int kMaxDelay = 500;
    static constexpr int kFirstKey = 60;
    static constexpr int kKeyCount = 13;
    static constexpr const char* kNoDelayText =
        "Based on your tapped-in beats, it has been determined that there is no delay for the device.";

    struct SServices {
        // Plays the test song on the device; false when it could not start.
        std::function<bool(KE::CMidiDevice*)> startTest;
        std::function<void()> stopTest;
        std::function<bool()> isSequencerRunning;
        std::function<void(KE::CMidiDevice*)> setPlayAlong;
        std::function<void()> repaintConfigView;
        // Milliseconds of one monotonic clock for sends and taps.
        std::function<qint64()> clock;
        std::function<void()> beep;
    };

    // Null device: the configuration's default output device.
    CDeviceDelayDlg(KE::CMidiDeviceConfig& config, KE::CMidiDevice* device, SServices services,
                    QWidget* parent = nullptr);
    ~CDeviceDelayDlg() override;

    // The delay from the send times (0: not sent) and the tap times; false
    // when no note has a tap near it (delay and noDelay are left alone).
    static bool ComputeDelay(const std::array<qint64, kKeyCount>& sent, const std::vector<qint64>& taps, int& delay,
                             bool& noDelay);

    KE::CMidiDevice* Device() const { return m_device; }
    int Delay() const { return m_delay; }
    bool NoDelay() const { return m_noDelay; }
    bool IsTesting() const { return m_testing; }
    QComboBox* DeviceCombo() const { return m_devices; }
    QLineEdit* DelayEdit() const { return m_edit; }
    QLabel* NoDelayLabel() const { return m_noDelayLabel; }

    // The steps' buttons.
    void OnTap();
    void OnVerify();
    void OnAccept();
    // The test song ended.
    void OnTestEnded();
    // Insert while tapping: a tap; true when taken.
    bool OnTestKey(int key);
    // A beat of the playing song (the verify run beeps on it).
    void OnBeat();

    // ---- live notes ----
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    HWND GetListenerWindow() const override { return m_receiver.GetSafeHwnd(); }

    void reject() override;

private:
    void choose(int index);
    void start(bool tap);
    bool readDelay();
    void refresh();
    qint64 now() const;

    KE::CMidiDeviceConfig& m_config;
    KE::CMidiDevice* m_device = nullptr;
    SServices m_services;
    // Each device's delay and the default device as they were before.
    std::map<KE::CMidiDevice*, int> m_earlier;
    KE::CMidiDevice* m_earlierDefault = nullptr;
    int m_delay = 0;
    bool m_noDelay = false;
    bool m_tapMode = false;
    bool m_testing = false;
    bool m_listening = false;
    std::array<qint64, kKeyCount> m_sent{};
    std::vector<qint64> m_taps;
    QElapsedTimer m_clock;
    QComboBox* m_devices = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_noDelayLabel = nullptr;
    QShortcut* m_tapKey = nullptr;
    CLiveNoteReceiver m_receiver{this};
};

}  // namespace CX
