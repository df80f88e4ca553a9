/*
 * Small dialogs that each collect a value for all staves, plus the list of devices that staves can
 * play through. They change no staff: the caller reads the result through accessors such as
 * Choice(), Value() or DeviceName() once the dialog closes. The volume and pan dialogs share one
 * base that checks the number. In the device dialog the chosen device decides which banks are
 * offered, and OK keeps the names of both.
 */
#include "app/dialogs/AllStavesDlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/RangeDlgBase.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConnection.h"

namespace CX {

std::vector<KE::CMidiDevice*> StaffSetupOutputDevices(const KE::CMidiDeviceConfig* config) {
    std::vector<KE::CMidiDevice*> devices;
    // No configuration or no connection list gives an empty result, so callers can loop over it
    // without a test.
    if (!config || !config->GetConnections()) return devices;
    for (KE::CMidiDeviceConnection* connection : *config->GetConnections()) {
        KE::CMidiDevice* device = connection->GetDevice();
        if (!device || !connection->IsOutputUsable()) continue;
        // Several connections can lead to the same device. The search keeps its first place:
        // connections to A, B and A give A, B.
        if (std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
    }
    return devices;
}

namespace {

QVBoxLayout* allStavesLayout(CDialogWithHelp& dialog, const QString& caption) {
    dialog.setWindowTitle(caption);
    // Building the layout with the dialog as parent also installs it there, so callers only add
    // widgets and never call setLayout().
    return new QVBoxLayout(&dialog);
}

}  // namespace

CAssignShowAllTracksDlg::CAssignShowAllTracksDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    QVBoxLayout* layout = allStavesLayout(*this, QStringLiteral("Assign Show / Hide to All Staves"));
    m_show = new QRadioButton(QStringLiteral("Show all staves"), this);
    m_hide = new QRadioButton(QStringLiteral("Hide all staves"), this);
    // Radio buttons with the same parent exclude each other, so one is always on from here. That
    // is why Choice() needs to look only at the second.
    m_show->setChecked(true);
    layout->addWidget(m_show);
    layout->addWidget(m_hide);
    layout->addWidget(MakeButtonBox());
}

int CAssignShowAllTracksDlg::Choice() const { return m_hide->isChecked() ? 1 : 0; }

// Any value other than 0 counts as hide.
void CAssignShowAllTracksDlg::SetChoice(int choice) { (choice ? m_hide : m_show)->setChecked(true); }

CAssignMuteAllTracksDlg::CAssignMuteAllTracksDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    QVBoxLayout* layout = allStavesLayout(*this, QStringLiteral("Assign Mute/ No Mute to All Staves"));
    m_mute = new QCheckBox(QStringLiteral("Mute all staves"), this);
    layout->addWidget(m_mute);
    // This one has no help topic.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CAssignMuteAllTracksDlg::Mute() const { return m_mute->isChecked(); }

// The starting value goes into both the field and m_value, so Value() returns it until an OK
// succeeds.
CAssignLevelAllTracksDlg::CAssignLevelAllTracksDlg(int templateId, const QString& caption, const QString& label,
                                                   int value, QWidget* parent)
    : CDialogWithHelp(templateId, parent), m_value(value) {
    QVBoxLayout* layout = allStavesLayout(*this, caption);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, this));
    m_edit = new QLineEdit(QString::number(value), this);
    row->addWidget(m_edit);
    layout->addLayout(row);
    layout->addWidget(MakeButtonBox());
}

void CAssignLevelAllTracksDlg::accept() {
    // The field is read into a local copy, so a refused entry, such as 200 against the limit of
    // 127, leaves m_value as it was.
    int value = m_value;
    if (!ReadIntegerField(m_edit, value, 0, 127, true, this)) return;
    m_value = value;
    CDialogWithHelp::accept();
}

// Starts at 127, the top of the accepted range, so a plain OK gives full volume.
CAssignVolumeAllTracksDlg::CAssignVolumeAllTracksDlg(QWidget* parent)
    : CAssignLevelAllTracksDlg(kTemplateId, QStringLiteral("Assign Volume Level to All Staves"),
                               QStringLiteral("Volume Level:"), 127, parent) {
    Edit()->setStatusTip(QString::fromLatin1(kStatusText));
}

// Starts at 64, the middle between left and right on the scale the label describes.
CAssignPanAllTracksDlg::CAssignPanAllTracksDlg(QWidget* parent)
    : CAssignLevelAllTracksDlg(kTemplateId, QStringLiteral("Assign Pan to All Staves"),
                               QStringLiteral("Pan (0 = left, 127 = right):"), 64, parent) {}

CAssignChannelAllTracksDlg::CAssignChannelAllTracksDlg(const KE::CMidiDeviceConfig*, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    QVBoxLayout* layout = allStavesLayout(*this, QStringLiteral("Reassign Channels to Staves"));
    layout->addWidget(
        new QLabel(QStringLiteral("This command sequentially assigns MIDI channels to each staff."), this));
    m_drums = new QCheckBox(QStringLiteral("Leave General MIDI drum staves assignment to channel 10"), this);
    m_drums->setChecked(true);
    layout->addWidget(m_drums);
    layout->addWidget(MakeButtonBox());
}

bool CAssignChannelAllTracksDlg::LeaveDrums() const { return m_drums->isChecked(); }

CDeviceAllTracksDlg::CDeviceAllTracksDlg(const KE::CMidiDeviceConfig* config, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    QVBoxLayout* layout = allStavesLayout(*this, QStringLiteral("Assign Device to All Staves"));
    layout->addWidget(new QLabel(QStringLiteral("Select device to be assigned to all staves:"), this));
    m_devices = new QComboBox(this);
    // The device travels with its item as a void pointer, a type QVariant can hold without
    // registration. onDeviceChosen() must read it back as void* too. The combo box does not own
    // the device, which has to exist as long as the dialog is in use.
    for (KE::CMidiDevice* device : StaffSetupOutputDevices(config))
        m_devices->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(static_cast<void*>(device)));
    // Adding the first item to an empty combo box selects it. Resetting to -1 means no device
    // counts as chosen until the user picks one.
    m_devices->setCurrentIndex(-1);
    layout->addWidget(m_devices);
    layout->addWidget(new QLabel(QStringLiteral("Select MIDI bank to be assigned to all staves:"), this));
    m_banks = new QComboBox(this);
    layout->addWidget(m_banks);
    layout->addWidget(MakeButtonBox());
    // Connected last, when the bank list the slot fills already exists and the changes of index
    // made while filling the device list can no longer trigger it.
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) { onDeviceChosen(index); });
}

void CDeviceAllTracksDlg::onDeviceChosen(int index) {
    // Cleared before any return, so the banks of the previous device never stay beside a new one.
    m_banks->clear();
    // An index of -1 has no item data, which reads back as a null pointer and leaves the bank list
    // empty.
    auto* device = static_cast<KE::CMidiDevice*>(m_devices->itemData(index).value<void*>());
    if (!device || !device->GetBanks()) return;
    for (KE::CMidiBank* bank : *device->GetBanks())
        m_banks->addItem(QString::fromStdString(bank->GetName()), QVariant::fromValue(static_cast<void*>(bank)));
    // The first bank is preselected, so choosing a device with banks is enough for a complete
    // answer.
    m_banks->setCurrentIndex(m_banks->count() ? 0 : -1);
}

void CDeviceAllTracksDlg::accept() {
    // An index of -1 means nothing is selected and gives an empty name. A device without banks
    // thus returns its own name with an empty bank name.
    m_deviceName = m_devices->currentIndex() >= 0 ? m_devices->currentText() : QString();
    m_bankName = m_banks->currentIndex() >= 0 ? m_banks->currentText() : QString();
    CDialogWithHelp::accept();
}

}  // namespace CX
