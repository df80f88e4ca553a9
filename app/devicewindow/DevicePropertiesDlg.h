#pragma once
// One device of the MIDI set-up: its name and kind, whether it plays and
// listens, whether it is the default playback device (and what staves of
// older songs do when it stops being one), its bank-select method, playback
// delay, drum channels, input echo and its banks with their patch names and
// drum notes. The device's own settings change on OK; bank edits and the
// echo switch take effect at once.
#include <QString>
#include <QStringList>

#include <functional>

#include "app/devicewindow/BankAudition.h"
#include "app/shell/DialogWithHelp.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
class CSong;
}  // namespace KE

namespace CX {

class CBankPropertiesDlg;
class CDrumNoteDlg;
class CPatchNamesDlg;

// What staves on a device do once it is no longer the default device, as a
// choice of four (the device's reassign policy 1, 2, 3 or 0).
class CReassignTracksToNewDefaultDeviceDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 30299;
    static constexpr const char* kChooseOne = "Please choose one of the options.";

    explicit CReassignTracksToNewDefaultDeviceDlg(KE::CMidiDevice& oldDevice, QWidget* parent = nullptr);
    // The full form, for a song opened with staves on the old device: it
    // lists them and may move them to the new device (one undo step).
    static constexpr int kFullTemplateId = 2262;
    static constexpr const char* kReassignStep = "Reassign Tracks To New Default Device";
    CReassignTracksToNewDefaultDeviceDlg(KE::CSong& song, KE::CMidiDevice& oldDevice, KE::CMidiDevice& newDevice,
                                         QWidget* parent = nullptr);
    // The staves listed in the full form.
    QStringList StaffNames() const;

    // The choice shown first for a policy, -1 for none; and the policy of a choice.
    static int ChoiceOfPolicy(int policy);
    static int PolicyOfChoice(int choice);
    int Choice() const;
    QRadioButton* ChoiceButton(int choice) const { return m_choices[choice]; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addChoice(int choice, const QString& text, QLayout* layout);

    KE::CMidiDevice& m_device;
    KE::CSong* m_song = nullptr;
    KE::CMidiDevice* m_newDevice = nullptr;
    QListWidget* m_staves = nullptr;
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_choices[4] = {};
    QLabel* m_texts[4] = {};
};

class CDevicePropertiesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 192;
    enum EButton {
        kAddBank = 42940,
        kEditBank = 42946,
        kEditPatchNames = 42947,
        kDeleteBank = 32948,
        kSetGeneralMidi = 42949,
        kEditDrumNotes = 42948,
        kReassignOption = 48931,
        kTapInDelay = 48932,
    };
    static constexpr const char* kCommaInName = "The device name cannot include any commas.";
    static constexpr const char* kNameTaken =
        "This device cannot be saved with this name, because another device has the same name.";
    static constexpr const char* kBadDrumChannels =
        "Enter zero, one, or more channel numbers that this device dedicates to drum sounds.";
    static constexpr const char* kSelectBankToEdit = "Select bank to edit.";
    static constexpr const char* kSelectBankToDelete = "Select bank to delete.";
    static constexpr const char* kSelectBankForNames = "Select bank to edit its patch names.";
    static constexpr const char* kSelectBankForDrums = "Select bank to edit its drum notes.";
    static constexpr const char* kDeleteBankQuestion =
        "Are you sure you want to remove the description of this MIDI bank?";
    static constexpr const char* kGeneralMidiQuestion =
        "Do you wish to replace the list of patches and drum notes for bank '%1' with the General MIDI standard list "
        "of patches and drum notes?";
    static constexpr const char* kOtherDefault =
        "Because you have chosen to deselect this as the default output device,\nCantrix has arbitarily chosen the "
        "following as the default output device:\n   %1\nYou may need or want to change the default to another "
        "output device.";
    static constexpr int kMaxDelay = 2000;

    // For a new device (creating) the OK button reads "Create". The
    // configuration may be null (no default device to choose then).
    CDevicePropertiesDlg(KE::CMidiDeviceConfig* config, KE::CMidiDevice& device, bool creating = false,
                         QWidget* parent = nullptr);

    // The bank and drum dialogs audition through this (tests record it).
    void SetSendProc(MidiSendProc send) { m_send = std::move(send); }
    // The delay tap-in window for the device; unset: the button does nothing.
    std::function<void(KE::CMidiDevice&)> onTapInDelay;
    // Runs the bank dialogs; tests replace them with scripted answers. Each
    // returns true on OK. Unset: the real modal dialogs.
    std::function<bool(CBankPropertiesDlg&)> runBankDialog;
    std::function<bool(CPatchNamesDlg&)> runPatchNamesDialog;
    std::function<bool(CDrumNoteDlg&)> runDrumNotesDialog;
    std::function<bool(CReassignTracksToNewDefaultDeviceDlg&)> runReassignDialog;

    KE::CMidiDevice& Device() const { return m_device; }
    QLineEdit* NameEdit() const { return m_name; }
    QLabel* KindLabel() const { return m_kind; }
    QCheckBox* OutputBox() const { return m_output; }
    QCheckBox* DefaultBox() const { return m_default; }
    QCheckBox* PreviousDefaultBox() const { return m_previous; }
    QCheckBox* InputBox() const { return m_input; }
    QCheckBox* EchoBox() const { return m_echo; }
    QComboBox* MethodCombo() const { return m_method; }
    QLineEdit* DelayEdit() const { return m_delay; }
    QLineEdit* DrumChannelsEdit() const { return m_drums; }
    QListWidget* BankList() const { return m_banks; }
    QPushButton* Button(int id) const;

    // The bank list's lines under a bank-select method.
    static QString BankLine(const KE::CMidiBank& bank, int method);
    KE::CMidiBank* SelectedBank() const;

    void AddBank();
    void EditBank();
    void DeleteBank();
    void SetGeneralMidi();
    void EditPatchNames();
    void EditDrumNotes();
    void ReassignOption();
    // The delay window changed the device's delay: the field shows it.
    void OnDeviceDelayChanged();

    void accept() override;

private:
    void fillBanks(const KE::CMidiBank* select);
    bool applyBankDialog(CBankPropertiesDlg& dialog, KE::CMidiBank& bank);
    int method() const;
    // Opened modeless, the dialog may outlive its device (removed meanwhile):
    // then it closes instead of acting.
    bool deviceGone();

    KE::CMidiDeviceConfigManager* m_manager;
    KE::CMidiDeviceConfig* m_config;
    KE::CMidiDevice& m_device;
    bool m_creating;
    QLineEdit* m_name = nullptr;
    QLabel* m_kind = nullptr;
    QCheckBox* m_output = nullptr;
    QCheckBox* m_default = nullptr;
    QCheckBox* m_previous = nullptr;
    QCheckBox* m_input = nullptr;
    QCheckBox* m_echo = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_delay = nullptr;
    QLineEdit* m_drums = nullptr;
    QListWidget* m_banks = nullptr;
    QList<QPushButton*> m_buttons;
    MidiSendProc m_send;
};

}  // namespace CX
