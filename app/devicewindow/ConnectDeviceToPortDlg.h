#pragma once
// Connects an external device to an external port of the configuration,
// after checking that their directions fit and that the device is not
// already connected that way elsewhere.
#include "app/shell/DialogWithHelp.h"

class QComboBox;

namespace KE {
class CMidiConfigNode;
class CMidiDevice;
class CMidiDeviceConfig;
class CMidiDeviceConnection;
}  // namespace KE

namespace CX {

class CConnectDeviceToPortDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 467;
    static constexpr const char* kChooseBoth = "Select a port and a device to be connected.";
    static constexpr const char* kInOnlyQuestion =
        "The port is MIDI In only, but the device is not an input device. Do you wish to connect the port to the "
        "device anyway?";
    static constexpr const char* kOutOnlyQuestion =
        "The port is MIDI Out only, but the device is not an output device. Do you wish to connect the port to the "
        "device anyway?";
    static constexpr const char* kAlreadyConnected = "This MIDI device is already connected to the port named: %1";

    // The node chosen in the window: a device row gives the device, a port the port.
    CConnectDeviceToPortDlg(KE::CMidiDeviceConfig& config, KE::CMidiConfigNode* selected, QWidget* parent = nullptr);

    KE::CMidiDevice* Device() const { return m_device; }
    KE::CMidiDeviceConnection* Connection() const { return m_connection; }
    QComboBox* PortCombo() const { return m_ports; }
    QComboBox* DeviceCombo() const { return m_devices; }

    void accept() override;

private:
    KE::CMidiDeviceConfig& m_config;
    KE::CMidiDevice* m_device = nullptr;
    KE::CMidiDeviceConnection* m_connection = nullptr;
    QComboBox* m_ports = nullptr;
    QComboBox* m_devices = nullptr;
};

}  // namespace CX
