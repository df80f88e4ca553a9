#pragma once
// The bank-select controls a sound dialog shares: one bank-select value
// shown the way the device's bank-select method sends it (two controller
// values, one, a patch number or a plain bank number), and optionally a
// combo box of the device's banks.
#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace KE {
class CMidiBank;
class CMidiDevice;
}  // namespace KE

namespace CX {

class CMIMidiBankValueEditor {
public:
    enum EMethod { kNormal = 0, kController0 = 1, kController32 = 2, kPatch = 3, kNone = 4 };
    static constexpr const char* kManualBank = "Bank number manually entered";

    // The controls go into a group widget under the owner.
    CMIMidiBankValueEditor(QWidget* owner, bool useCombo);

    QWidget* Group() const { return m_group; }
    int Value() const { return m_value; }
    int Method() const { return m_method; }
    // Keeps the value as it is; always true.
    bool SetMethod(int method, bool convert);
    // With updateNow the controls show the value at once.
    void SetValue(int value, bool updateNow);
    // Shows the value (toControls) or reads it back; a refused number gives
    // the range message, puts the focus on its edit and returns false.
    bool DoDataExchange(bool toControls);
    // Only the controls of the method are visible.
    void ShowControls();
    // The manual item, then the device's banks; selects the last bank with the value.
    void FillBankCombo(const KE::CMidiDevice* device, int value);
    // The label a bank has in the combo.
    static QString BankLabel(const KE::CMidiBank& bank);

    QComboBox* Combo() const { return m_combo; }
    QLineEdit* BankEdit() const { return m_bank; }
    QLineEdit* Controller0Edit() const { return m_ctrl0; }
    QLineEdit* Controller32Edit() const { return m_ctrl32; }
    QLineEdit* PatchEdit() const { return m_patch; }

private:
    // Reads an edit: false when refused; an empty edit leaves value alone.
    bool readEdit(QLineEdit* edit, int low, int high, int& value, bool& empty) const;

    int m_value = 0;
    int m_method = kNormal;
    QWidget* m_owner = nullptr;
    QWidget* m_group = nullptr;
    QComboBox* m_combo = nullptr;
    QLabel* m_bankLabel = nullptr;
    QLineEdit* m_bank = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_ctrl0Label = nullptr;
    QLineEdit* m_ctrl0 = nullptr;
    QLabel* m_ctrl32Label = nullptr;
    QLineEdit* m_ctrl32 = nullptr;
    QLabel* m_patchLabel = nullptr;
    QLineEdit* m_patch = nullptr;
    QLabel* m_patchRange = nullptr;
};

}  // namespace CX
