/*
 * Lets the user choose device, bank, channel, program and drum mode for playing along, and applies
 * each change at once so that it can be heard while the dialog is open. m_sound is the working
 * choice and m_initial the one to return to on Cancel. The lists depend on each other: the device
 * fills the banks and the bank fills the patches, so they must be refreshed in that order before
 * readControls copies them into m_sound. From there apply sends the sound to a hook or to the
 * application.
 */
#include "app/dialogs/PlayAlongSoundDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/devicewindow/PatchesCtl.h"
#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"

namespace CX {

namespace {

// Qt's variant stores a plain void*, so const is dropped. Adding items and searching for them both
// go through here, which gives them the same variant type to compare.
void* asData(const void* pointer) { return const_cast<void*>(pointer); }

}  // namespace

// One hook shared by all instances of the dialog. While it is set, apply calls it in place of the
// application.
CPlayAlongSoundDlg::ApplyProc& CPlayAlongSoundDlg::Apply() {
    static ApplyProc proc;
    return proc;
}

// Null devices and devices without an output are not offered. The device and bank lists hold bare
// pointers, so the devices must outlive the dialog.
CPlayAlongSoundDlg::CPlayAlongSoundDlg(const SSound& sound, std::vector<KE::CMidiDevice*> devices,
                                       CAppSettings* settings, KE::CMidiDeviceConfig* config, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_sound(sound), m_initial(sound), m_settings(settings), m_config(config) {
    setWindowTitle(QStringLiteral("Select Play-Along Sound"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("The options below determine the sound when you are playing along with "
                                            "Ondrel, but not when you are recording.  When you are recording, the "
                                            "staff determines the sound."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Device:"), this), 0, 0);
    m_deviceList = new QComboBox(this);
    for (KE::CMidiDevice* device : devices)
        if (device && device->HasOutput())
            m_deviceList->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(asData(device)));
    grid->addWidget(m_deviceList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bank:"), this), 1, 0);
    m_bankList = new QComboBox(this);
    grid->addWidget(m_bankList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Channel:"), this), 2, 0);
    m_channelList = new QComboBox(this);
    // Channels are shown as 1 to 16 but stored as 0 to 15: the entry "10" carries 9.
    for (int c = 0; c < 16; ++c) m_channelList->addItem(QString::number(c + 1), c);
    grid->addWidget(m_channelList, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_drum = new QCheckBox(QStringLiteral("Pitch determines drum sound (otherwise, select instrument below)"), this);
    layout->addWidget(m_drum);
    m_patches = new CPatchesCtl(this);
    m_patches->setMinimumSize(560, 260);
    layout->addWidget(m_patches, 1);
    auto* tip = new QLabel(QStringLiteral("TIP:  Instead of using this dialog box, you can also select a play-along "
                                          "sound by (1) selecting Show Staff Controls in the View menu, and (2) "
                                          "double-clicking the Solo staff control for the staff that you want to play "
                                          "from your MIDI input device."),
                           this);
    tip->setWordWrap(true);
    layout->addWidget(tip);
    QDialogButtonBox* buttons = MakeButtonBox();
    m_saveDefault = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restoreDefault = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    // The controls are set before the handlers are attached, so opening the dialog applies no
    // sound.
    select(sound);

    connect(m_deviceList, &QComboBox::activated, this, [this] {
        // The old bank value is offered to the new device, which keeps it if it has a bank of that
        // value. The controls are read only after both lists are rebuilt, or m_sound would take
        // the previous device's bank.
        fillBanks(m_sound.bank);
        showPatches();
        readControls();
        apply(m_sound);
    });
    connect(m_bankList, &QComboBox::activated, this, [this] {
        showPatches();
        readControls();
        apply(m_sound);
    });
    connect(m_channelList, &QComboBox::activated, this, [this] {
        m_sound.channel = m_channelList->currentIndex() >= 0 ? m_channelList->currentData().toInt() : 0;
        apply(m_sound);
    });
    connect(m_drum, &QCheckBox::clicked, this, [this] {
        readControls();
        apply(m_sound);
    });
    m_patches->onCurrentPatchChanged = [this](int patch) {
        // Patch changes reported while showPatches refills the list are not the user's choice and
        // must not overwrite the program.
        if (m_filling) return;
        m_sound.program = patch;
        apply(m_sound);
    };
    connect(m_saveDefault, &QPushButton::clicked, this, &CPlayAlongSoundDlg::SaveAsDefault);
    connect(m_restoreDefault, &QPushButton::clicked, this, &CPlayAlongSoundDlg::RestoreDefault);
}

// The patch control is a child widget and is destroyed only in the base class destructor. Its
// callback captures this, so it is cleared while the dialog is still whole.
CPlayAlongSoundDlg::~CPlayAlongSoundDlg() { m_patches->onCurrentPatchChanged = nullptr; }

KE::CMidiDevice* CPlayAlongSoundDlg::selectedDevice() const {
    return m_deviceList->currentIndex() < 0 ? nullptr
                                            : static_cast<KE::CMidiDevice*>(m_deviceList->currentData().value<void*>());
}

KE::CMidiBank* CPlayAlongSoundDlg::selectedBank() const {
    return m_bankList->currentIndex() < 0 ? nullptr
                                          : static_cast<KE::CMidiBank*>(m_bankList->currentData().value<void*>());
}

// Selects the first bank whose value equals keepValue, or the first bank if none does. With bank
// values 0, 5, 5 and keepValue 5, index 1 is chosen; with keepValue 7, index 0. Without a device
// or bank list the box stays empty.
void CPlayAlongSoundDlg::fillBanks(int keepValue) {
    m_bankList->clear();
    KE::CMidiDevice* device = selectedDevice();
    if (!device || !device->GetBanks()) return;
    int keep = -1;
    for (KE::CMidiBank* bank : *device->GetBanks()) {
        if (bank->GetValue() == keepValue && keep < 0) keep = m_bankList->count();
        m_bankList->addItem(QString::fromStdString(bank->GetName()), QVariant::fromValue(asData(bank)));
    }
    m_bankList->setCurrentIndex(keep >= 0 ? keep : 0);
}

// Without a bank the control is filled from a null program list. m_filling must stay set through
// the scroll too, because the callback checks it.
void CPlayAlongSoundDlg::showPatches() {
    m_filling = true;
    KE::CMidiBank* bank = selectedBank();
    m_patches->Fill(true, bank ? bank->GetPrograms() : nullptr);
    m_patches->ScrollToPatch(m_sound.program);
    m_filling = false;
}

// Brings the controls in line with a given sound. A device that is not in the list falls back to
// the first entry, or to no selection when the list is empty. Setting controls from code triggers
// neither activated nor clicked, so callers that want the sound heard must call apply themselves.
void CPlayAlongSoundDlg::select(const SSound& sound) {
    m_sound = sound;
    const int device = m_deviceList->findData(QVariant::fromValue(asData(sound.device)));
    m_deviceList->setCurrentIndex(device >= 0 ? device : (m_deviceList->count() > 0 ? 0 : -1));
    fillBanks(sound.bank);
    showPatches();
    // The automatic channel selects nothing.
    m_channelList->setCurrentIndex(sound.channel >= 0 && sound.channel < 16 ? sound.channel : -1);
    m_drum->setChecked(sound.drum);
}

// Copies the controls into m_sound. With no bank selected, the device's first bank is used if
// there is one, and otherwise the old value stays. An empty channel selection reads as 0, and a
// negative patch leaves the program as it was.
void CPlayAlongSoundDlg::readControls() {
    m_sound.device = selectedDevice();
    if (KE::CMidiBank* bank = selectedBank())
        m_sound.bank = bank->GetValue();
    else if (m_sound.device && m_sound.device->GetBanks() && m_sound.device->GetFirstBank())
        m_sound.bank = m_sound.device->GetFirstBankValue();
    m_sound.channel = m_channelList->currentIndex() >= 0 ? m_channelList->currentData().toInt() : 0;
    const int patch = m_patches->GetCurrentPatch();
    if (patch >= 0) m_sound.program = patch;
    m_sound.drum = m_drum->isChecked();
}

void CPlayAlongSoundDlg::apply(const SSound& sound) {
    // A device without banks has nothing to play along with.
    if (!sound.device || !sound.device->GetBanks() || !sound.device->GetFirstBank()) return;
    if (auto& proc = Apply()) {
        proc(sound);
        return;
    }
    if (CQVApp* app = GetQVApp())
        app->SetPlayAlongSound(sound.device, sound.bank, sound.channel, sound.program, sound.drum);
}

// The device and bank are saved by name, not by pointer. A bank value the device does not know is
// saved as "?".
void CPlayAlongSoundDlg::SaveAsDefault() {
    readControls();
    if (!m_settings || !m_sound.device) return;
    const KE::CMidiBank* bank = m_sound.device->FindBank(m_sound.bank);
    m_settings->SavePlayAlongSound(m_sound.device->GetName(), bank ? bank->GetName() : std::string("?"),
                                   m_sound.channel, m_sound.program, m_sound.drum ? 1 : 0);
}

void CPlayAlongSoundDlg::RestoreDefault() {
    if (!m_settings || !m_config) return;
    m_settings->LoadPlayAlongSound(m_config);
    const SPlayAlongSound& stored = m_settings->GetPlayAlongSound();
    // Without a resolved device the stored sound cannot be shown, so the current choice stays
    // untouched.
    if (!stored.device) return;
    select(SSound{stored.device, stored.bank, stored.channel, stored.program, stored.drumSound != 0});
    apply(m_sound);
}

// The controls are read once more, so the final sound matches what the dialog shows when OK is
// pressed.
void CPlayAlongSoundDlg::accept() {
    readControls();
    apply(m_sound);
    CDialogWithHelp::accept();
}

// Changes were already applied while the dialog was open, so Cancel has to apply the opening sound
// again. m_initial is never modified for this reason.
void CPlayAlongSoundDlg::reject() {
    apply(m_initial);
    CDialogWithHelp::reject();
}

}  // namespace CX
