#pragma once
// Asked at start-up when the ports found match no stored configuration:
// which configuration to bring up to date. There is no way out but OK.
#include "app/shell/DialogWithHelp.h"

class QComboBox;

namespace KE {
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
}  // namespace KE

namespace CX {

class CSelectMidiConfigDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1816;

    explicit CSelectMidiConfigDlg(KE::CMidiDeviceConfigManager& manager, QWidget* parent = nullptr);

    KE::CMidiDeviceConfig* Chosen() const { return m_chosen; }
    QComboBox* Combo() const { return m_combo; }

    void accept() override;
    void reject() override {}

private:
    KE::CMidiDeviceConfigManager& m_manager;
    KE::CMidiDeviceConfig* m_chosen = nullptr;
    QComboBox* m_combo = nullptr;
};

}  // namespace CX
