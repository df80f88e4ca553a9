#pragma once
// Gives a device a name of the user's choosing; names are unique among the
// devices of the set-up.
#include <functional>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace KE {
class CMidiDevice;
class CMidiDeviceConfigManager;
}  // namespace KE

namespace CX {

class CRenameMIDIDevice : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1804;
    static constexpr const char* kEmptyMessage = "Please enter a new name for the device";
    static constexpr const char* kTakenMessage =
        "Another device already has this name.  Please enter a different new name.";

    CRenameMIDIDevice(KE::CMidiDeviceConfigManager& manager, KE::CMidiDevice& device, QWidget* parent = nullptr);

    QLineEdit* NewNameEdit() const { return m_newName; }
    // Runs after a rename (the open configuration window lays out again).
    std::function<void()> onRenamed;

    void accept() override;

private:
    KE::CMidiDeviceConfigManager& m_manager;
    KE::CMidiDevice& m_device;
    QLineEdit* m_newName = nullptr;
};

}  // namespace CX
