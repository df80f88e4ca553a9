/*
 * Reads a device description file while the dialog is being built and lists the models it holds.
 * On OK, accept() turns the chosen description into a device and connects it to a port, by default
 * the one the playback device uses. An input problem, such as no selection or a name already
 * taken, keeps the dialog open; a failure after the device has been made closes it as rejected.
 * The list items point into m_library, which therefore has to live as long as the list.
 */
#include "app/devicewindow/QuickImportDeviceDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/devicewindow/MidiDeviceDescriptionDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/UiUtil.h"
#include "scrivel/devices/DeviceDescription.h"
#include "scrivel/devices/DeviceDescriptionFile.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

void Tell(QWidget* parent, const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Information, parent);
}

}  // namespace

CQuickImportDeviceDlg::CQuickImportDeviceDlg(const QString& path, bool instrumentDefinition,
                                             KE::CMidiDeviceConfig& config, KE::CMidiDevice* playback, QWidget* parent)
    : QDialog(parent), m_config(config), m_playback(playback) {
    setObjectName(QStringLiteral("QuickImportDeviceDlg"));
    setWindowTitle(QStringLiteral("Select Manufacturer and Model"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("Select the manufacturer/model of your external MIDI output (playback) device:"), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Models"));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The function is virtual, so the button runs the accept() below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    CWaitCursor wait;
    KE::CDeviceDescriptionFile file;
    // The instrumentDefinition flag plays no part in the reading; it only goes into the text shown
    // on failure.
    const KE::CEngineResult read = m_library.ReadFileOfKind(path.toStdString(), file);
    if (!read) {
        Tell(this, CMidiDeviceDescriptionDlg::ReadFailedText(instrumentDefinition, read));
        return;
    }
    // A warning is shown but does not stop the import; only a failed read leaves the list empty.
    if (read.HasWarning()) Tell(this, QString::fromStdString(read.Text()));
    m_read = true;
    for (const auto& maker : m_library.GetManufacturers())
        for (const auto& device : maker->GetDevices()) {
            const QString model = QString::fromStdString(device->GetName());
            // A maker without a name adds no prefix, so the entry is the model alone and not ":
            // Model".
            const QString text = maker->GetName().empty()
                                     ? model
                                     : QStringLiteral("%1: %2").arg(QString::fromStdString(maker->GetName()), model);
            auto* item = new QListWidgetItem(text, m_list);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(device.get())));
        }
}

void CQuickImportDeviceDlg::accept() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item) {
        Tell(this, QString::fromLatin1(kChooseModel));
        return;
    }
    auto* description = static_cast<KE::CDeviceDescription*>(item->data(Qt::UserRole).value<void*>());
    KE::CMidiDeviceConfigManager* manager = m_config.GetConfigManager();
    // Checked before ToDevice(), so that no second device of the same name is made.
    if (!manager || manager->FindDevice(description->GetName())) {
        Tell(this, QString::fromLatin1(kNameTaken));
        return;
    }
    KE::CMidiDevice* device = description->ToDevice(*manager, true);
    KE::CListMidiDeviceConnection* connections = m_config.GetConnections();
    // The playback device's output connection supplies the port to suggest. It stays null when
    // there is no connection list or no playback device.
    KE::CMidiDeviceConnection* playbackRow = connections && m_playback
                                                 ? connections->FindOutputConnectionOfDevice(m_playback)
                                                 : nullptr;
    if (!device || !playbackRow) {
        if (showStatus) showStatus(QString::fromLatin1(kNoConnection));
        QDialog::reject();
        return;
    }
    // The askPort callback, when set, receives the playback port as a suggestion and may return
    // null to call the connection off. Without it that port is taken unasked.
    KE::CWindowsMidiPort* port = askPort ? askPort(playbackRow->GetPort()) : playbackRow->GetPort();
    if (!port) {
        // Nothing connected: the device the file described stays unassigned.
        QDialog::reject();
        return;
    }
    if (!connections->Connect(port, device)) {
        if (showStatus) showStatus(QString::fromLatin1(kNotConnected));
        QDialog::reject();
        return;
    }
    // Set only once the connection stands, so the paths that reject above never record a device as
    // imported.
    m_imported = device;
    Tell(this, QString::fromLatin1(kImported).arg(QString::fromStdString(device->GetName()),
                                                  QString::fromStdString(port->GetName())));
    QDialog::accept();
}

}  // namespace CX
