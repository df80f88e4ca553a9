#pragma once
// The names of a bank's 128 patches, typed in the patch grid, filled with
// the General MIDI names or copied from a bank of any device. Each patch
// the grid moves to is sent to the device so it can be heard.
#include <QStringList>

#include "app/devicewindow/BankAudition.h"
#include "app/shell/DialogWithHelp.h"

class QComboBox;
class QPushButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
}  // namespace KE

namespace CX {

class CPatchesCtl;

class CPatchNamesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 198;
    static constexpr const char* kTitle = "Patch Names";
    static constexpr const char* kCopyTitle = "Copy Patch Names from Another Device/Bank";
    static constexpr const char* kGeneralMidiQuestion =
        "Any patch names and drum names previously assigned to the selected MIDI bank will be replaced with standard "
        "General MIDI patch names.  Do you wish to continue?";

    explicit CPatchNamesDlg(KE::CMidiBank& bank, QWidget* parent = nullptr);

    // Tests record what would be sent; unset: the device's output port.
    void SetSendProc(MidiSendProc send) { m_send = std::move(send); }

    CPatchesCtl* Grid() const { return m_grid; }
    QComboBox* DeviceCombo() const { return m_devices; }
    QComboBox* BankCombo() const { return m_banks; }
    QPushButton* GeneralMidiButton() const { return m_generalMidi; }
    QPushButton* CopyButton() const { return m_copy; }
    bool IsCopyMode() const { return m_copyMode; }
    int CurrentPatch() const { return m_patch; }

    void SetGeneralMidi();
    void StartCopy();

    void accept() override;
    void reject() override;

private:
    KE::CMidiBank* selectedBank() const;
    void showOwnBank();
    void fillBanks(KE::CMidiDevice* device);
    void showSelectedBank();
    void endCopy();
    void audition(int patch);

    KE::CMidiBank& m_bank;
    CPatchesCtl* m_grid = nullptr;
    QComboBox* m_devices = nullptr;
    QComboBox* m_banks = nullptr;
    QPushButton* m_generalMidi = nullptr;
    QPushButton* m_copy = nullptr;
    bool m_copyMode = false;
    int m_patch = 0;
    // What the grid showed for this bank before a copy began.
    QStringList m_ownNames;
    MidiSendProc m_send;
};

}  // namespace CX
