#pragma once
// A bank's name, its bank-select value in the form the device's method
// sends it, and whether it is the device's default bank. The caller applies
// what the dialog returns.
#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace KE {
class CMidiBank;
class CMidiDevice;
}  // namespace KE

namespace CX {

class CBankPropertiesDlg : public CDialogWithHelp, public CMIMidiBankValueEditor {
public:
    static constexpr int kTemplateId = 194;
    static constexpr const char* kNameTaken = "The device already has a bank with this name.";

    // Without a bank the dialog adds one: its name starts as "General MIDI".
    CBankPropertiesDlg(KE::CMidiDevice& device, KE::CMidiBank* bank, int method, QWidget* parent = nullptr);

    QString Name() const;
    bool IsDefault() const;
    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* DefaultBox() const { return m_default; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    KE::CMidiDevice& m_device;
    KE::CMidiBank* m_bank;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_default = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace CX
