/*
 * Shows a device's present name beside an empty field and writes the new name straight into the
 * device on OK. A refused name leaves both the device and the open dialog as they were.
 */
#include "app/devicewindow/RenameMIDIDevice.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"

namespace CX {

CRenameMIDIDevice::CRenameMIDIDevice(KE::CMidiDeviceConfigManager& manager, KE::CMidiDevice& device, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_manager(manager), m_device(device) {
    setObjectName(QStringLiteral("RenameMIDIDevice"));
    setWindowTitle(QStringLiteral("Rename MIDI Device"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* old = new QLineEdit(QString::fromStdString(device.GetName()), this);
    old->setEnabled(false);
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("NewName"));
    form->addRow(QStringLiteral("Rename this MIDI device from:"), old);
    form->addRow(QStringLiteral("To a name that is meaningful to you:"), m_newName);
    layout->addLayout(form);
    layout->addWidget(MakeButtonBox());
}

void CRenameMIDIDevice::accept() {
    const std::string name = m_newName->text().toStdString();
    // The empty name is tested first, so the manager is searched only for a real one; a null
    // refusal means that the name can be used.
    const char* refusal = name.empty() ? kEmptyMessage : m_manager.FindDevice(name) ? kTakenMessage : nullptr;
    if (refusal) {
        CPromptService::Current().Ask(QString::fromLatin1(refusal), EPromptButtons::Ok, EPromptIcon::Warning, this);
        return;
    }
    m_device.SetName(name);
    // Called after the name is set, so that whatever it redraws already finds the new name.
    if (onRenamed) onRenamed();
    CDialogWithHelp::accept();
}

}  // namespace CX
