#pragma once
// "Instrument Sound Change": the bank and patch a sound change of a staff
// selects, and an optional text shown in the score. While it is open, notes
// played on the MIDI keyboard sound through the staff's device and channel
// with the chosen sound. The sound-change tool applies the result.
#include <QString>

#include <functional>
#include <memory>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QLineEdit;

namespace KE {
class CMidiBank;
class CMidiDevice;
class CMidiDeviceConfig;
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CMIMidiBankValueEditor;
class CPatchesCtl;

// A sound being tried: bank select and program change on the channel
// (0..15), with live notes echoed there.
struct SSoundAudition {
    KE::CMidiDevice* device = nullptr;
    int channel = 0;
    int bank = 0;
    int program = 0;
};

class CInstrumentSoundChangeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1820;
    static constexpr int kAutomaticChannel = 16;

    // The program's audition (unset: MIDI thru and the messages go to the
    // device's port); tests record what would be sent.
    using AuditionProc = std::function<void(const SSoundAudition&)>;
    static AuditionProc& Audition();
    // Called when the dialog goes: live notes stop (unset: the engine's input stops).
    static std::function<void()>& AuditionEnd();

    CInstrumentSoundChangeDlg(int bankValue, int program, const QString& text, KE::CSong* song, KE::CTrack* track,
                              KE::CMidiDevice* device, KE::CMidiDeviceConfig* config, QWidget* parent = nullptr);
    ~CInstrumentSoundChangeDlg() override;

    // After OK.
    int BankValue() const;
    int Program() const { return m_program; }
    QString DisplayText() const { return m_textValue; }

    CMIMidiBankValueEditor& BankEditor() const { return *m_bankEditor; }
    CPatchesCtl* Patches() const { return m_patches; }
    QLabel* PatchName() const { return m_patchName; }
    QLabel* PatchNumber() const { return m_patchNumber; }
    QLineEdit* TextEdit() const { return m_text; }
    KE::CMidiBank* Bank() const { return m_bank; }

    void ChooseBank(int comboIndex);
    void OnBankTyped();
    void OnPatchChosen(int patch);
    void accept() override;

private:
    void fillPatches();
    void audition();

    KE::CMidiDevice* m_device;
    KE::CMidiDeviceConfig* m_config;
    KE::CTrack* m_track;
    KE::CMidiBank* m_bank = nullptr;
    int m_program;
    QString m_textValue;
    bool m_filling = false;
    std::unique_ptr<CMIMidiBankValueEditor> m_bankEditor;
    CPatchesCtl* m_patches = nullptr;
    QLabel* m_patchNumber = nullptr;
    QLabel* m_patchName = nullptr;
    QLineEdit* m_text = nullptr;
};

}  // namespace CX
