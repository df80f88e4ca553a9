/*
 * Lists the configuration's output ports and hands the chosen one back through Port(). The
 * constructor stores each port's pointer in its list item, and accept() reads it from the current
 * item, so the ports must outlive the dialog. Port() stays null until a choice is accepted.
 */
#include "app/devicewindow/PortForImportedDeviceDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

CPortForImportedDeviceDlg::CPortForImportedDeviceDlg(KE::CMidiDeviceConfig& config, KE::CWindowsMidiPort* initial,
                                                     QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setObjectName(QStringLiteral("PortForImportedDeviceDlg"));
    setWindowTitle(QStringLiteral("Select MIDI Port"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Select the MIDI port which will be associated with (\"connected to\") the newly imported "
                       "device:"),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Ports"));
    layout->addWidget(m_list);
    layout->addWidget(MakeButtonBox());
    KE::CMidiDeviceConfigManager* manager = config.GetConfigManager();
    // Without a manager or a port list the dialog still opens, but empty, and OK can then only
    // prompt.
    if (!manager || !manager->GetPorts()) return;
    for (KE::CWindowsMidiPort* port : *manager->GetPorts()) {
        // An input-only port is left out. Null entries are too, so a null initial matches nothing
        // and preselects no port.
        if (!port || !port->HasOutput()) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(port->GetName()), m_list);
        // Stored as void*, so accept() has to cast back to exactly this type.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(port)));
        if (port == initial) m_list->setCurrentItem(item);
    }
}

void CPortForImportedDeviceDlg::accept() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item) {
        CPromptService::Current().Ask(QString::fromLatin1(kChoosePort), EPromptButtons::Ok, EPromptIcon::Warning, this);
        return;
    }
    m_port = static_cast<KE::CWindowsMidiPort*>(item->data(Qt::UserRole).value<void*>());
    CDialogWithHelp::accept();
}

}  // namespace CX
