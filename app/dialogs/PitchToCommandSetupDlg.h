#pragma once
// Notes played on the MIDI keyboard while the command key is held act as
// commands. This dialog switches that on or off and sets the command key:
// the next note played on the keyboard while it is open becomes the key.
#include "app/shell/DialogWithHelp.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"

class QCheckBox;
class QLabel;

namespace CX {

class CPitchToCommandSetupDlg : public CDialogWithHelp, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr int kTemplateId = 1808;
    static constexpr int kEnableId = 1420;
    static constexpr int kPitchNameId = 1421;

    // The opener presets both values and stores them after OK.
    CPitchToCommandSetupDlg(bool enabled, int triggerPitch, QWidget* parent = nullptr);
    ~CPitchToCommandSetupDlg() override;

    bool IsEnabled() const;
    int TriggerPitch() const { return m_pitch; }
    QCheckBox* EnableBox() const { return m_enable; }
    QLabel* PitchLabel() const { return m_pitchName; }

    // ---- live notes: a note played on the keyboard becomes the command key ----
    void OnMidiNote(int direction, WPARAM port, int status, int channel, int key, int velocity) override;
    HWND GetListenerWindow() const override { return m_receiver.GetSafeHwnd(); }

private:
    void showPitch();

    int m_pitch;
    bool m_listening = false;
    QCheckBox* m_enable = nullptr;
    QLabel* m_pitchName = nullptr;
    CLiveNoteReceiver m_receiver{this};
};

}  // namespace CX
