/*
 * Offers the external ports and external devices known to the configuration's manager in two lists
 * and connects the chosen pair. The constructor fills the lists and preselects from the node it
 * was given; each entry carries its object as a raw pointer, which accept reads back. accept then
 * checks that both are chosen, that the directions fit and that the device is free, in that order.
 * A check that fails returns early and leaves the dialog open for another choice.
 */
#include "app/devicewindow/ConnectDeviceToPortDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

// Gives the object behind the selected entry, or null when nothing is selected. The entry holds a
// bare void pointer, so T must be the type the constructor stored: CWindowsMidiPort for ports,
// CMidiDevice for devices.
template <class T>
T* Attached(const QComboBox* combo) {
    return combo->currentIndex() < 0 ? nullptr : static_cast<T*>(combo->currentData().value<void*>());
}

// True only for a Yes, so a notice with just an Ok button gives false and its result means
// nothing.
bool Ask(QWidget* parent, const QString& text, EPromptButtons buttons) {
    return CPromptService::Current().Ask(text, buttons,
                                         buttons == EPromptButtons::Ok ? EPromptIcon::Warning : EPromptIcon::Question,
                                         parent) == EPromptAnswer::Yes;
}

}  // namespace

CConnectDeviceToPortDlg::CConnectDeviceToPortDlg(KE::CMidiDeviceConfig& config, KE::CMidiConfigNode* selected,
                                                 QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_config(config) {
    setObjectName(QStringLiteral("ConnectDeviceToPortDlg"));
    setWindowTitle(QStringLiteral("Connect External Device to Port"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_ports = new QComboBox(this);
    m_ports->setObjectName(QStringLiteral("Ports"));
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("Devices"));
    form->addRow(QStringLiteral("MIDI In and/or Out Port:"), m_ports);
    form->addRow(QStringLiteral("External Device:"), m_devices);
    layout->addLayout(form);
    QDialogButtonBox* buttons = MakeButtonBox(QStringLiteral("Connect"));
    layout->addWidget(buttons);

    // A connection row yields only a device and a port node only a port. For any other node, or
    // null, both stay null and the lists fall back to their first entries.
    auto* row = dynamic_cast<KE::CMidiDeviceConnection*>(selected);
    KE::CWindowsMidiPort* initialPort = dynamic_cast<KE::CWindowsMidiPort*>(selected);
    KE::CMidiDevice* initialDevice = row ? row->GetDevice() : nullptr;
    KE::CMidiDeviceConfigManager* manager = config.GetConfigManager();
    bool portFound = false, deviceFound = false;
    if (manager && manager->GetPorts())
        for (KE::CWindowsMidiPort* port : *manager->GetPorts())
            if (port && port->IsExternal()) {
                m_ports->addItem(QString::fromStdString(port->GetName()),
                                 QVariant::fromValue(static_cast<void*>(port)));
                if (port == initialPort) {
                    m_ports->setCurrentIndex(m_ports->count() - 1);
                    portFound = true;
                }
            }
    if (m_ports->count() == 0) {
        m_ports->addItem(QStringLiteral("No external port found"), QVariant::fromValue<void*>(nullptr));
        // Qt selects the first item added to an empty combo box, so the selection is cleared
        // again. Should the user pick the placeholder, its null pointer makes accept ask for both.
        m_ports->setCurrentIndex(-1);
    } else if (!portFound) {
        m_ports->setCurrentIndex(0);
    }
    if (manager && manager->GetDevices())
        for (KE::CMidiDevice* device : *manager->GetDevices())
            if (device && device->IsExternal()) {
                m_devices->addItem(QString::fromStdString(device->GetName()),
                                   QVariant::fromValue(static_cast<void*>(device)));
                if (device == initialDevice) {
                    m_devices->setCurrentIndex(m_devices->count() - 1);
                    deviceFound = true;
                }
            }
    if (m_devices->count() == 0) {
        m_devices->addItem(QStringLiteral("No unassigned external device found"), QVariant::fromValue<void*>(nullptr));
        m_devices->setCurrentIndex(-1);
    } else if (!deviceFound) {
        m_devices->setCurrentIndex(0);
    }
}

void CConnectDeviceToPortDlg::accept() {
    KE::CWindowsMidiPort* port = Attached<KE::CWindowsMidiPort>(m_ports);
    KE::CMidiDevice* device = Attached<KE::CMidiDevice>(m_devices);
    if (!port || !device) {
        Ask(this, QString::fromLatin1(kChooseBoth), EPromptButtons::Ok);
        return;
    }
    // Only a one-way port can mismatch here; a port with both directions raises no question. An
    // input-only port with an output-only device, for instance, needs a Yes to go on.
    if (port->HasInput() && !port->HasOutput() && !device->HasInput() &&
        !Ask(this, QString::fromLatin1(kInOnlyQuestion), EPromptButtons::YesNo))
        return;
    if (port->HasOutput() && !port->HasInput() && !device->HasOutput() &&
        !Ask(this, QString::fromLatin1(kOutOnlyQuestion), EPromptButtons::YesNo))
        return;
    KE::CListMidiDeviceConnection* connections = m_config.GetConnections();
    if (!connections) return;
    const KE::CMidiDeviceConnection* existing = nullptr;
    // Output is looked up first and input only when that finds nothing, so for a two-way port the
    // message names the output connection's port. A direction the port lacks is not checked: a
    // device connected elsewhere for input alone can still join an output-only port.
    if (port->HasOutput()) existing = connections->FindOutputConnectionOfDevice(device);
    if (!existing && port->HasInput()) existing = connections->FindInputConnectionOfDevice(device);
    if (existing && existing->GetPort()) {
        Ask(this, QString::fromLatin1(kAlreadyConnected).arg(QString::fromStdString(existing->GetPort()->GetName())),
            EPromptButtons::Ok);
        return;
    }
    m_connection = connections->Connect(port, device);
    m_device = device;
    CDialogWithHelp::accept();
}

}  // namespace CX
