/*
 * Edits one bank's patch names in a grid that serves two modes. Normally both combo boxes are
 * locked on the dialog's own bank, and OK writes the grid to it and closes. StartCopy() keeps the
 * grid's names in m_ownNames and opens the combo boxes to other banks; the same OK and Cancel then
 * finish only the copy, through endCopy(), and leave the dialog open. The combo entries carry raw
 * device and bank pointers, from which the selection is read back. A patch the grid reports as
 * current is also auditioned on the bank's device, if it has one.
 */
#include "app/devicewindow/PatchNamesDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/devicewindow/PatchesCtl.h"
#include "app/shell/PromptService.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/foundation/GeneralMidi.h"

// Lets a QVariant carry these pointers as combo box data.
Q_DECLARE_METATYPE(KE::CMidiDevice*)
Q_DECLARE_METATYPE(KE::CMidiBank*)

namespace CX {

namespace {

constexpr int kPatchNamesGridRows = 16;

}  // namespace

CPatchNamesDlg::CPatchNamesDlg(KE::CMidiBank& bank, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_bank(bank) {
    setObjectName(QStringLiteral("PatchNamesDlg"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("DeviceCombo"));
    m_devices->setMinimumContentsLength(24);
    m_banks = new QComboBox(this);
    m_banks->setObjectName(QStringLiteral("BankCombo"));
    m_banks->setMinimumContentsLength(24);
    form->addRow(QStringLiteral("Device:"), m_devices);
    form->addRow(QStringLiteral("Bank:"), m_banks);
    top->addLayout(form);
    auto* side = new QVBoxLayout;
    m_generalMidi = new QPushButton(QStringLiteral("Set General MIDI"), this);
    m_copy = new QPushButton(QStringLiteral("Copy From Other Bank"), this);
    side->addWidget(m_generalMidi);
    side->addWidget(m_copy);
    top->addLayout(side);
    top->addStretch();
    layout->addLayout(top);

    // The grid takes its shape from the height it has at the first fill.
    m_grid = new CPatchesCtl(this);
    // Room for 16 rows plus the scroll bar and frame, the same parts the grid's setUp() subtracts
    // again. Sixteen rows give 2 * (127 / 16) + 2 = 16 columns, eight full pairs for the 128
    // patches. The height must be set before showOwnBank() below, which makes the first Fill().
    const int height = kPatchNamesGridRows * m_grid->verticalHeader()->defaultSectionSize() +
                       m_grid->horizontalScrollBar()->sizeHint().height() + 2 * m_grid->frameWidth();
    m_grid->setFixedHeight(height);
    m_grid->setMinimumWidth(640);
    m_grid->resize(640, height);
    layout->addWidget(m_grid);
    layout->addWidget(MakeButtonBox());

    showOwnBank();
    m_grid->ScrollToPatch(0);
    // Set after ScrollToPatch(0), so opening the dialog auditions nothing; m_patch already starts
    // at 0.
    m_grid->onCurrentPatchChanged = [this](int patch) {
        m_patch = patch;
        audition(patch);
    };
    connect(m_generalMidi, &QPushButton::clicked, this, [this] { SetGeneralMidi(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { StartCopy(); });
    // The activated signal comes only from a choice by the user, so clearing and refilling the
    // combo boxes in code does not run these handlers.
    connect(m_devices, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!m_copyMode) return;
        fillBanks(m_devices->currentData().value<KE::CMidiDevice*>());
        showSelectedBank();
    });
    connect(m_banks, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (m_copyMode) showSelectedBank();
    });
}

// Null when the box has no entry, because an invalid QVariant converts to a null pointer.
KE::CMidiBank* CPatchNamesDlg::selectedBank() const { return m_banks->currentData().value<KE::CMidiBank*>(); }

// Refills the grid from the names stored in the bank. Text typed but not saved is gone afterwards
// unless the caller puts it back, as reject() does.
void CPatchNamesDlg::showOwnBank() {
    KE::CMidiDevice* device = m_bank.GetDevice();
    m_devices->clear();
    m_devices->addItem(device ? QString::fromStdString(device->GetName()) : QString(), QVariant::fromValue(device));
    m_devices->setEnabled(false);
    m_banks->clear();
    m_banks->addItem(QString::fromStdString(m_bank.GetName()), QVariant::fromValue(&m_bank));
    m_banks->setEnabled(false);
    m_grid->Fill(false, m_bank.GetPrograms());
}

// A null device, or one without a bank list, leaves the box empty at index -1; selectedBank() is
// then null and showSelectedBank() blanks the names.
void CPatchNamesDlg::fillBanks(KE::CMidiDevice* device) {
    m_banks->clear();
    if (device && device->GetBanks())
        for (KE::CMidiBank* bank : *device->GetBanks())
            m_banks->addItem(QString::fromStdString(bank->GetName()), QVariant::fromValue(bank));
    m_banks->setCurrentIndex(m_banks->count() > 0 ? 0 : -1);
}

void CPatchNamesDlg::showSelectedBank() {
    KE::CMidiBank* bank = selectedBank();
    m_grid->Fill(false, bank ? bank->GetPrograms() : nullptr);
}

void CPatchNamesDlg::SetGeneralMidi() {
    if (CPromptService::Current().Ask(QString::fromLatin1(kGeneralMidiQuestion), EPromptButtons::OkCancel,
                                      EPromptIcon::Question, this) != EPromptAnswer::Ok)
        return;
    for (int patch = 0; patch < CPatchesCtl::kPatchCount; ++patch) {
        std::string name, abbreviation;
        KE::GetGMProgramNames(patch, name, abbreviation);
        m_grid->SetPatchName(patch, QString::fromStdString(name));
    }
    // Unlike the names, which wait in the grid for accept(), this acts on the bank's default
    // program directly.
    m_bank.GetDefaultProgram(true)->FillGeneralMidiDrums();
}

void CPatchNamesDlg::StartCopy() {
    // A second start would overwrite m_ownNames with the names of the bank being browsed.
    if (m_copyMode) return;
    m_ownNames.clear();
    for (int patch = 0; patch < CPatchesCtl::kPatchCount; ++patch) m_ownNames << m_grid->GetPatchName(patch);
    m_copyMode = true;
    setWindowTitle(QString::fromLatin1(kCopyTitle));
    m_devices->clear();
    KE::CMidiDevice* own = m_bank.GetDevice();
    KE::CMidiDeviceConfigManager* manager = own ? own->GetConfigManager() : nullptr;
    // Offers the devices of the configuration manager, or just the bank's own device when there is
    // no manager or no device list.
    if (manager && manager->GetDevices()) {
        for (KE::CMidiDevice* device : *manager->GetDevices())
            m_devices->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(device));
    } else if (own) {
        m_devices->addItem(QString::fromStdString(own->GetName()), QVariant::fromValue(own));
    }
    m_devices->setCurrentIndex(m_devices->count() > 0 ? 0 : -1);
    m_devices->setEnabled(true);
    m_banks->setEnabled(true);
    fillBanks(m_devices->currentData().value<KE::CMidiDevice*>());
    showSelectedBank();
}

void CPatchNamesDlg::endCopy() {
    m_copyMode = false;
    setWindowTitle(QString::fromLatin1(kTitle));
    showOwnBank();
}

void CPatchNamesDlg::accept() {
    if (m_copyMode) {
        // The save must come first, since endCopy() refills the grid from m_bank. Blanks are
        // copied too: a patch without a name in the chosen bank loses its program in this one.
        if (selectedBank()) m_grid->SaveToBank(m_bank);
        endCopy();
        return;
    }
    m_grid->SaveToBank(m_bank);
    CDialogWithHelp::accept();
}

void CPatchNamesDlg::reject() {
    if (m_copyMode) {
        // The names the grid had for this bank come back, typed ones included.
        endCopy();
        // Has to follow endCopy(), whose Fill() would replace these names with the stored ones.
        for (int patch = 0; patch < m_ownNames.size(); ++patch) m_grid->SetPatchName(patch, m_ownNames[patch]);
        return;
    }
    CDialogWithHelp::reject();
}

// Uses m_bank even while another bank is shown for copying, so what is heard belongs to the bank
// being edited.
void CPatchNamesDlg::audition(int patch) {
    KE::CMidiDevice* device = m_bank.GetDevice();
    if (!device || patch < 0 || patch >= CPatchesCtl::kPatchCount) return;
    CBankAudition::Audition(*device, CBankAudition::PlaybackChannel(*device), m_bank.GetValue(), patch, m_send);
}

}  // namespace CX
