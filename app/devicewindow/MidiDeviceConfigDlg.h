#pragma once
// Chooses the current MIDI configuration among the stored ones; a double
// click on a name chooses it and closes.
#include <string>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace KE {
class CMidiDeviceConfig;
class CMidiDeviceConfigManager;
}  // namespace KE

namespace CX {

class CMidiDeviceConfigDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 187;
    static constexpr const char* kTitle = "MIDI Device Configuration";

    // The given configuration is chosen at first (else the first one).
    CMidiDeviceConfigDlg(std::string text, KE::CMidiDeviceConfigManager& manager, KE::CMidiDeviceConfig* config,
                         QWidget* parent = nullptr);

    KE::CMidiDeviceConfig* Chosen() const { return m_chosen; }
    QListWidget* List() const { return m_list; }

private:
    std::string m_text;
    KE::CMidiDeviceConfig* m_chosen = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
