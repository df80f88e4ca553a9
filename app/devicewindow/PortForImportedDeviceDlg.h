#pragma once
// Chooses the output port a newly imported device is connected to.
#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace KE {
class CMidiDeviceConfig;
class CWindowsMidiPort;
}  // namespace KE

namespace CX {

class CPortForImportedDeviceDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2143;
    static constexpr const char* kChoosePort = "Please select a MIDI port.";

    CPortForImportedDeviceDlg(KE::CMidiDeviceConfig& config, KE::CWindowsMidiPort* initial, QWidget* parent = nullptr);

    KE::CWindowsMidiPort* Port() const { return m_port; }
    QListWidget* List() const { return m_list; }

    void accept() override;

private:
    KE::CWindowsMidiPort* m_port = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
