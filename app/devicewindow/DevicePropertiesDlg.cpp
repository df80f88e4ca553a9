/*
 * Builds and runs two dialogs over a MIDI device: one edits its name, directions, default role,
 * delay, drum channels and banks, the other picks what its staves do once it is no longer the
 * default. The constructors copy the device's state into the controls, and accept() checks the
 * typed text before it writes the state back. Bank edits and the echo switch go straight to the
 * device, so Cancel does not take them back. The device may be removed while its dialog is open,
 * so the button handlers call deviceGone() before they use it.
 */
#include "app/devicewindow/DevicePropertiesDlg.h"

#include <array>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/devicewindow/BankPropertiesDlg.h"
#include "app/devicewindow/DrumNotesDlg.h"
#include "app/devicewindow/PatchNamesDlg.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/PromptService.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

// Lets a QVariant carry the bank pointer that fillBanks() stores on a list line and SelectedBank()
// reads back. The macro specialises a Qt template, so it stands outside the namespaces below.
Q_DECLARE_METATYPE(KE::CMidiBank*)

namespace CX {

namespace {

// OK is the only button, so the answer tells nothing and is dropped.
void tellUser(QWidget* parent, const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, parent);
}

// The reassign choices in their order, and the policy each sets.
constexpr const char* kReassignTexts[4] = {
    "Reassign all of the staves from the old default MIDI device to the new default MIDI device, and do the same for "
    "other Ondrel .ond files that you reopen.",
    "Each time that a Ondrel .ond file is opened that uses this old default device, you will be asked whether to "
    "reassign the staves of the song to the new default device.",
    "Leave the staves assigned to the old default device.",
    "Ignore that this device might have ever previously been the default device.",
};
// Indexed by choice: choice 0 sets policy 1 and choice 3 sets policy 0. PolicyOfChoice() indexes
// the table and ChoiceOfPolicy() searches it, so the four values must stay distinct and in the
// order of the texts above.
constexpr int kPolicyOfChoice[4] = {1, 2, 3, 0};

}  // namespace

// ---- reassign option

CReassignTracksToNewDefaultDeviceDlg::CReassignTracksToNewDefaultDeviceDlg(KE::CMidiDevice& oldDevice, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_device(oldDevice) {
    // The short form leaves m_song null, which is how accept() knows to store the policy and touch
    // no staves.
    setObjectName(QStringLiteral("ReassignTracksToNewDefaultDeviceDlg"));
    setWindowTitle(QStringLiteral("Option for Reassigning Staves to New Default MIDI Device"));
    auto* layout = new QVBoxLayout(this);
    for (int choice = 0; choice < 4; ++choice) addChoice(choice, QString::fromLatin1(kReassignTexts[choice]), layout);
    layout->addStretch();
    // The device's present policy decides which button starts out checked: policy 2 gives choice
    // 1. A policy outside 0 to 3 gives -1; then no button is checked and accept() asks for one.
    const int first = ChoiceOfPolicy(oldDevice.GetReassignPolicy());
    if (first >= 0) m_choices[first]->setChecked(true);
    layout->addWidget(MakeButtonBox());
    setMinimumWidth(460);
}

// Keeps pointers to the song and the new device for accept(), so both must outlive the dialog.
CReassignTracksToNewDefaultDeviceDlg::CReassignTracksToNewDefaultDeviceDlg(KE::CSong& song, KE::CMidiDevice& oldDevice,
                                                                           KE::CMidiDevice& newDevice, QWidget* parent)
    : CDialogWithHelp(kFullTemplateId, parent), m_device(oldDevice), m_song(&song), m_newDevice(&newDevice) {
    setObjectName(QStringLiteral("ReassignTracksToNewDefaultDeviceDlg"));
    setWindowTitle(QStringLiteral("Reassign Staves to New Default MIDI Device"));
    auto* layout = new QVBoxLayout(this);
    auto* devices = new QFormLayout;
    devices->addRow(QStringLiteral("Old default MIDI device:"),
                    new QLabel(QString::fromStdString(oldDevice.GetName()), this));
    devices->addRow(QStringLiteral("New default MIDI device:"),
                    new QLabel(QString::fromStdString(newDevice.GetName()), this));
    layout->addLayout(devices);
    auto* heading = new QLabel(
        QStringLiteral(
            "The following staves were assigned to a MIDI device that is no longer the default MIDI device:"),
        this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    m_staves = new QListWidget(this);
    // The list is there to be read: accept() picks the staves to move by device name, not by a
    // selection.
    m_staves->setSelectionMode(QAbstractItemView::NoSelection);
    KE::POSITION pos = nullptr;
    // A staff refers to its device by name, so names are compared. GetFirstTrack() sets pos and
    // GetNextTrack() moves it on until a null track ends the walk. accept() walks the same way, so
    // it finds the staves listed here.
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        if (track->GetOutputDeviceName() == oldDevice.GetName())
            m_staves->addItem(QString::fromStdString(track->GetName()));
    layout->addWidget(m_staves);
    const QString thisSong = QStringLiteral("for this song only-- you will reassign the MIDI device for each song");
    const QString allSongs = QStringLiteral("for all songs that have been assigned to the old MIDI device");
    auto* useNew = new QGroupBox(QStringLiteral("Use the new default MIDI device fot these staves"), this);
    auto* newRows = new QVBoxLayout(useNew);
    // The numbers run on across both boxes: 0 and 1 take the new device, 2 and 3 keep the old one.
    // accept() relies on that split.
    addChoice(0, thisSong, newRows);
    addChoice(1, allSongs, newRows);
    layout->addWidget(useNew);
    auto* keepOld = new QGroupBox(QStringLiteral("Keep the old default MIDI device for these staves"), this);
    auto* oldRows = new QVBoxLayout(keepOld);
    addChoice(2, thisSong, oldRows);
    addChoice(3, allSongs, oldRows);
    layout->addWidget(keepOld);
    const int first = ChoiceOfPolicy(oldDevice.GetReassignPolicy());
    if (first >= 0) m_choices[first]->setChecked(true);
    layout->addWidget(MakeButtonBox());
    setMinimumWidth(460);
}

// Builds one row, a bare radio button with its text in a label, and files both under the choice
// number. Choice() reads the four buttons without a null test, so a constructor has to add every
// number from 0 to 3.
void CReassignTracksToNewDefaultDeviceDlg::addChoice(int choice, const QString& text, QLayout* layout) {
    // One group for all four, whichever box a choice stands in.
    if (!m_group) m_group = new QButtonGroup(this);
    m_choices[choice] = new QRadioButton(this);
    m_group->addButton(m_choices[choice], choice);
    // Long texts wrap in a label beside the button.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A plain label does not pass clicks on to the button beside it, so the dialog watches the
    // label in eventFilter().
    label->installEventFilter(this);
    m_texts[choice] = label;
    row->addWidget(m_choices[choice], 0, Qt::AlignTop);
    row->addWidget(label, 1, Qt::AlignTop);
    // QLayout itself has no addLayout(), hence the cast. Adding the row gives its widgets the
    // parent of that layout, so in the full form the buttons land in two different boxes and the
    // button group is what keeps them exclusive.
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) box->addLayout(row);
}

QStringList CReassignTracksToNewDefaultDeviceDlg::StaffNames() const {
    QStringList names;
    // The short form has no list and returns no names.
    if (m_staves)
        for (int row = 0; row < m_staves->count(); ++row) names << m_staves->item(row)->text();
    return names;
}

// The event is passed on after the button is checked, so the label still gets its release.
// Checking one button clears the others through the group.
bool CReassignTracksToNewDefaultDeviceDlg::eventFilter(QObject* watched, QEvent* event) {
    // A click on a choice's text picks it, as on a radio button's own text.
    if (event->type() == QEvent::MouseButtonRelease)
        for (int choice = 0; choice < 4; ++choice)
            if (watched == m_texts[choice]) m_choices[choice]->setChecked(true);
    return CDialogWithHelp::eventFilter(watched, event);
}

// Policies 1, 2, 3 and 0 give choices 0, 1, 2 and 3; another value gives -1.
int CReassignTracksToNewDefaultDeviceDlg::ChoiceOfPolicy(int policy) {
    for (int choice = 0; choice < 4; ++choice)
        if (kPolicyOfChoice[choice] == policy) return choice;
    return -1;
}

int CReassignTracksToNewDefaultDeviceDlg::PolicyOfChoice(int choice) {
    return choice >= 0 && choice < 4 ? kPolicyOfChoice[choice] : -1;
}

// Returns -1 while no button is checked, which happens when the device's policy matched no choice
// and the user has not picked one.
int CReassignTracksToNewDefaultDeviceDlg::Choice() const {
    for (int choice = 0; choice < 4; ++choice)
        if (m_choices[choice]->isChecked()) return choice;
    return -1;
}

// Without a choice nothing is stored and the dialog stays open. After that the short form stores
// the policy and ends, while the full form uses its own policy table and may also move staves.
void CReassignTracksToNewDefaultDeviceDlg::accept() {
    const int choice = Choice();
    if (choice < 0) {
        tellUser(this, QString::fromLatin1(kChooseOne));
        return;
    }
    if (!m_song) {
        m_device.SetReassignPolicy(PolicyOfChoice(choice));
        CDialogWithHelp::accept();
        return;
    }
    // The full form's choices do as their words say: "this song only" asks
    // again next time, "all songs" settles it for the device.
    constexpr int kFullPolicy[4] = {2, 1, 2, 3};
    m_device.SetReassignPolicy(kFullPolicy[choice]);
    // Choices 2 and 3 change the policy and leave the song alone. For 0 and 1 the transaction
    // opens before the first staff changes and closes after the last, which makes the whole move a
    // single undo step.
    if (choice <= 1 && m_newDevice) {
        m_song->BeginTransaction(kReassignStep, 0);
        KE::POSITION pos = nullptr;
        for (KE::CTrack* track = m_song->GetFirstTrack(pos, 1); track; track = m_song->GetNextTrack(pos))
            if (track->GetOutputDeviceName() == m_device.GetName())
                track->SetOutputDeviceName(m_song->GetActiveUndoManager(), m_newDevice->GetName());
        m_song->EndTransaction(0, true);
    }
    CDialogWithHelp::accept();
}

// ---- device properties

CDevicePropertiesDlg::CDevicePropertiesDlg(KE::CMidiDeviceConfig* config, KE::CMidiDevice& device, bool creating,
                                           QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_manager(device.GetConfigManager()),
      m_config(config),
      m_device(device),
      m_creating(creating) {
    setObjectName(QStringLiteral("DevicePropertiesDlg"));
    setWindowTitle(creating ? QStringLiteral("Create New Device") : QStringLiteral("Device Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_name = new QLineEdit(QString::fromStdString(device.GetName()), this);
    m_name->setObjectName(QStringLiteral("DeviceName"));
    form->addRow(QStringLiteral("Device Name:"), m_name);
    m_kind = new QLabel(
        device.IsExternal() ? QStringLiteral("External MIDI Device") : QStringLiteral("Internal Software Synth"), this);
    form->addRow(QString(), m_kind);
    left->addLayout(form);
    m_output = new QCheckBox(QStringLiteral("Is MIDI output device"), this);
    m_default = new QCheckBox(QStringLiteral("Is default MIDI output device"), this);
    m_previous = new QCheckBox(QStringLiteral("Was previously the default MIDI output device"), this);
    m_input = new QCheckBox(QStringLiteral("Is MIDI input device"), this);
    m_echo = new QCheckBox(QStringLiteral("Echo MIDI input to output"), this);
    for (QCheckBox* box : {m_output, m_default, m_previous, m_input, m_echo}) left->addWidget(box);
    auto* reassign = new QPushButton(QStringLiteral("Option to reassign songs to new default device..."), this);
    // The id is kept as a property so that Button() can find the button by its EButton number.
    reassign->setProperty("controlId", int(kReassignOption));
    m_buttons << reassign;
    left->addWidget(reassign);

    auto* settings = new QFormLayout;
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("BankSelectMethod"));
    // The position of an item is the number stored on the device: 0 is Normal and 4 is None.
    // method() returns the index as it is, so reordering the items would change what stored
    // numbers mean.
    m_method->addItems({QStringLiteral("Normal"), QStringLiteral("Ctl 0"), QStringLiteral("Ctl 32"),
                        QStringLiteral("Patch 100 to 127"), QStringLiteral("None")});
    settings->addRow(QStringLiteral("Bank Select Method:"), m_method);
    auto* delayRow = new QHBoxLayout;
    m_delay = new QLineEdit(this);
    m_delay->setObjectName(QStringLiteral("PlaybackDelay"));
    // Five characters still allow numbers above kMaxDelay, so accept() has to check the range.
    m_delay->setMaxLength(5);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(QStringLiteral("msecs"), this));
    auto* tap = new QPushButton(QStringLiteral("Tap in Delay"), this);
    tap->setProperty("controlId", int(kTapInDelay));
    m_buttons << tap;
    delayRow->addWidget(tap);
    settings->addRow(QStringLiteral("Anticipate Playback Delay:"), delayRow);
    m_drums = new QLineEdit(this);
    m_drums->setObjectName(QStringLiteral("DrumChannels"));
    settings->addRow(QStringLiteral("Drum Channel Number(s):"), m_drums);
    left->addLayout(settings);
    left->addStretch();
    columns->addLayout(left);

    auto* bankBox = new QGroupBox(QStringLiteral("Banks:"), this);
    auto* bankLayout = new QHBoxLayout(bankBox);
    m_banks = new QListWidget(bankBox);
    m_banks->setObjectName(QStringLiteral("Banks"));
    m_banks->setMinimumWidth(260);
    bankLayout->addWidget(m_banks, 1);
    auto* bankButtons = new QVBoxLayout;
    // Makes a bank button, tags it with its id and adds it to m_buttons and to the column.
    // Returning it lets the lines below connect it at once. The lambda is not kept after the
    // constructor, so it may capture locals by reference.
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), bankBox);
        button->setProperty("controlId", id);
        m_buttons << button;
        bankButtons->addWidget(button);
        return button;
    };
    connect(addButton(kAddBank, "Add Bank"), &QPushButton::clicked, this, [this] { AddBank(); });
    connect(addButton(kEditBank, "Edit Bank"), &QPushButton::clicked, this, [this] { EditBank(); });
    connect(addButton(kDeleteBank, "Delete Bank"), &QPushButton::clicked, this, [this] { DeleteBank(); });
    connect(addButton(kEditPatchNames, "Edit Patch Names"), &QPushButton::clicked, this, [this] { EditPatchNames(); });
    connect(addButton(kEditDrumNotes, "Edit Drum Notes"), &QPushButton::clicked, this, [this] { EditDrumNotes(); });
    connect(addButton(kSetGeneralMidi, "Set General MIDI"), &QPushButton::clicked, this, [this] { SetGeneralMidi(); });
    bankButtons->addStretch();
    bankLayout->addLayout(bankButtons);
    columns->addWidget(bankBox, 1);
    layout->addLayout(columns);
    layout->addWidget(MakeButtonBox(creating ? QStringLiteral("Create") : QString()));

    // The device's present settings.
    if (!device.IsExternal()) {
        // An internal synth shows its directions but does not let the user switch them.
        m_output->setEnabled(false);
        m_input->setEnabled(false);
    }
    m_output->setChecked(device.HasOutput());
    // A new device starts with input and echo off and the Normal method, whatever the object
    // already holds.
    m_input->setChecked(creating ? false : device.HasInput());
    m_echo->setChecked(creating ? false : device.GetEcho());
    // Echo depends on input, so its box can be used only while the input box is ticked; the click
    // handler below keeps it so.
    m_echo->setEnabled(m_input->isChecked());
    m_default->setChecked(config && config->GetDefaultOutputDevice() == &device);
    // A policy other than 0 is what marks the device as a former default here.
    m_previous->setChecked(device.GetReassignPolicy() != 0);
    // The clamp keeps the combo on a real item when the stored number is out of range: 7 shows as
    // index 4 and -1 as index 0.
    m_method->setCurrentIndex(creating ? 0 : std::clamp(device.GetBankSelectMethod(), 0, 4));
    m_delay->setText(QString::number(device.GetHardwareDelay()));
    m_drums->setText(QString::fromStdString(device.FormatDrumChannels()));
    // Comes after the method is set, because BankLine() words each line for the method in force.
    fillBanks(nullptr);

    // The signals are connected once the controls have their first values, so the
    // setCurrentIndex() above does not refill the list. clicked is sent for the user's clicks and
    // not for setChecked().
    connect(m_input, &QCheckBox::clicked, this, [this](bool on) { m_echo->setEnabled(on); });
    connect(m_echo, &QCheckBox::clicked, this, [this](bool on) {
        if (deviceGone()) return;
        // The device is set first, so that the refresh runs with the new echo setting in place.
        m_device.SetEcho(on);
        if (CCantrixApp* app = GetCantrixApp()) app->RefreshInputThru();
    });
    // The wording of the lines depends on the method, so the list is rebuilt. SelectedBank() is
    // evaluated before fillBanks() clears the list, which keeps the selection.
    connect(m_method, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { fillBanks(SelectedBank()); });
    connect(reassign, &QPushButton::clicked, this, [this] { ReassignOption(); });
    connect(tap, &QPushButton::clicked, this, [this] {
        if (onTapInDelay && !deviceGone()) onTapInDelay(m_device);
    });
}

QPushButton* CDevicePropertiesDlg::Button(int id) const {
    for (QPushButton* button : m_buttons)
        if (button->property("controlId").toInt() == id) return button;
    return nullptr;
}

// Call this first in a handler: true means that the dialog has closed itself and m_device must not
// be used. The check looks for the device's address in the manager's list without reading the
// device, and uses the manager fetched in the constructor for the same reason. With no manager or
// no device list the device counts as present.
bool CDevicePropertiesDlg::deviceGone() {
    KE::CListMidiDevice* devices = m_manager ? m_manager->GetDevices() : nullptr;
    if (devices && !devices->Contains(&m_device)) {
        CDialogWithHelp::reject();
        return true;
    }
    // A configuration deleted meanwhile gives way to the current one.
    KE::CListMidiDeviceConfig* configs = m_manager ? m_manager->GetConfigs() : nullptr;
    if (m_config && configs && !configs->Contains(m_config)) m_config = m_manager->GetCurrentConfig();
    return false;
}

// A combo without a selection has index -1, which counts as method 0.
int CDevicePropertiesDlg::method() const { return std::max(0, m_method->currentIndex()); }

QString CDevicePropertiesDlg::BankLine(const KE::CMidiBank& bank, int method) {
    return QString::fromStdString(bank.GetLabel(false, true, true, method));
}

// A list can have a current item that is not selected, so both are required; otherwise the result
// is null.
KE::CMidiBank* CDevicePropertiesDlg::SelectedBank() const {
    const QListWidgetItem* item = m_banks->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).value<KE::CMidiBank*>() : nullptr;
}

// Rebuilds the list in the order of the device's banks and selects the line of the given bank;
// null selects none. select is compared by address and not read. The list owns its items but not
// the banks they point to.
void CDevicePropertiesDlg::fillBanks(const KE::CMidiBank* select) {
    m_banks->clear();
    if (!m_device.GetBanks()) return;
    for (KE::CMidiBank* bank : *m_device.GetBanks()) {
        auto* item = new QListWidgetItem(BankLine(*bank, method()), m_banks);
        item->setData(Qt::UserRole, QVariant::fromValue(bank));
        if (bank == select) {
            m_banks->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

// Serves both Add and Edit. Cancel returns false before anything is written, which lets AddBank()
// drop its new bank. On OK the list is refilled last, when value, name and order are settled, with
// the bank selected.
bool CDevicePropertiesDlg::applyBankDialog(CBankPropertiesDlg& dialog, KE::CMidiBank& bank) {
    const bool ok = runBankDialog ? runBankDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return false;
    bank.SetValue(dialog.Value());
    bank.SetName(dialog.Name().toStdString());
    // Being the default bank is a matter of standing first. An unticked box leaves the order
    // alone.
    if (dialog.IsDefault()) m_device.MakeFirstBank(&bank);
    fillBanks(&bank);
    return true;
}

void CDevicePropertiesDlg::AddBank() {
    if (deviceGone()) return;
    // The dialog edits a bank that already exists, so one is created first with value 0 and
    // deleted again on Cancel. The list needs no refill then, because the new bank never got a
    // line.
    KE::CMidiBank* bank = m_device.AddBank(0, "New MIDI Bank");
    CBankPropertiesDlg dialog(m_device, bank, method(), this);
    if (!applyBankDialog(dialog, *bank)) m_device.DeleteBank(bank);
}

void CDevicePropertiesDlg::EditBank() {
    if (deviceGone()) return;
    KE::CMidiBank* bank = SelectedBank();
    if (!bank) {
        tellUser(this, QString::fromLatin1(kSelectBankToEdit));
        return;
    }
    CBankPropertiesDlg dialog(m_device, bank, method(), this);
    // Cancel leaves the bank as it was, so the result is not needed here.
    applyBankDialog(dialog, *bank);
}

void CDevicePropertiesDlg::DeleteBank() {
    if (deviceGone()) return;
    KE::CMidiBank* bank = SelectedBank();
    if (!bank) {
        tellUser(this, QString::fromLatin1(kSelectBankToDelete));
        return;
    }
    if (CPromptService::Current().Ask(QString::fromLatin1(kDeleteBankQuestion), EPromptButtons::OkCancel,
                                      EPromptIcon::Question, this) != EPromptAnswer::Ok)
        return;
    m_device.DeleteBank(bank);
    // Refilling removes the line that still holds the deleted bank's pointer, so SelectedBank()
    // cannot return it.
    fillBanks(nullptr);
}

// With no bank selected it takes the device's own General MIDI bank and asks nothing. With one
// selected it asks first, since the fill replaces that bank's patches and drum notes.
void CDevicePropertiesDlg::SetGeneralMidi() {
    if (deviceGone()) return;
    KE::CMidiBank* bank = SelectedBank();
    // Filling a bank makes channel 10 the device's only drum channel; here the
    // channels typed decide, on OK.
    const std::array<bool, 16> drums = m_device.GetDrumChannels();
    if (!bank) {
        bank = m_device.GetGeneralMidiBank();
    } else {
        if (CPromptService::Current().Ask(
                QString::fromLatin1(kGeneralMidiQuestion).arg(QString::fromStdString(bank->GetName())),
                EPromptButtons::YesNo, EPromptIcon::Question, this) != EPromptAnswer::Yes)
            return;
        bank->FillGeneralMidi();
    }
    // Puts back the channels read before the bank was fetched or filled.
    m_device.SetDrumChannels(drums);
    fillBanks(bank);
    // General MIDI drums play on channel 10: it joins the channels typed.
    QString text = m_drums->text();
    // Only the field changes here; the device gets the channels on OK. An empty field becomes "10"
    // and "9" becomes "9,10", while a text that already contains 10 stays as it is.
    if (!text.contains(QStringLiteral("10"))) {
        const int blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0) text.truncate(blank);
        if (!text.isEmpty()) text += QLatin1Char(',');
        text += QStringLiteral("10");
        m_drums->setText(text);
    }
}

void CDevicePropertiesDlg::EditPatchNames() {
    if (deviceGone()) return;
    KE::CMidiBank* bank = SelectedBank();
    if (!bank) {
        tellUser(this, QString::fromLatin1(kSelectBankForNames));
        return;
    }
    CPatchNamesDlg dialog(*bank, this);
    dialog.SetSendProc(m_send);
    if (runPatchNamesDialog)
        runPatchNamesDialog(dialog);
    else
        dialog.exec();
    // Refilled however the dialog ended, and the same bank is selected again.
    fillBanks(bank);
}

void CDevicePropertiesDlg::EditDrumNotes() {
    if (deviceGone()) return;
    KE::CMidiBank* bank = SelectedBank();
    if (!bank) {
        tellUser(this, QString::fromLatin1(kSelectBankForDrums));
        return;
    }
    CDrumNoteDlg dialog(*bank, this);
    dialog.SetSendProc(m_send);
    if (runDrumNotesDialog)
        runDrumNotesDialog(dialog);
    else
        dialog.exec();
    // The drum marker of the bank's line may have changed.
    fillBanks(bank);
}

void CDevicePropertiesDlg::ReassignOption() {
    if (deviceGone()) return;
    // Without a default device there is nothing to reassign staves to.
    if (!m_config || !m_config->GetDefaultOutputDevice()) return;
    // An unticked box stands for policy 0, so the dialog opens on choice 3. After OK the box
    // follows the policy chosen: choice 3 clears it, the others tick it.
    if (!m_previous->isChecked()) m_device.SetReassignPolicy(0);
    CReassignTracksToNewDefaultDeviceDlg dialog(m_device, this);
    const bool ok = runReassignDialog ? runReassignDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok) m_previous->setChecked(m_device.GetReassignPolicy() != 0);
}

// Overwrites whatever was typed in the field with the device's own value.
void CDevicePropertiesDlg::OnDeviceDelayChanged() {
    if (!deviceGone()) m_delay->setText(QString::number(m_device.GetHardwareDelay()));
}

// The checks run in the order delay, name, drum channels. One that fails tells the user, puts the
// focus in its field and returns with the dialog still open, before the name, directions or delay
// are written.
void CDevicePropertiesDlg::accept() {
    if (deviceGone()) return;
    bool isNumber = false;
    const int delay = m_delay->text().trimmed().toInt(&isNumber);
    // Blanks around the number are allowed. "2000" passes, "2001" and "-1" get the range message,
    // "abc" and an empty field get the integer message.
    if (!isNumber || delay < 0 || delay > kMaxDelay) {
        tellUser(this, isNumber ? QString::fromLatin1(kRangeMessage).arg(0).arg(kMaxDelay)
                                : QString::fromLatin1(kIntegerMessage));
        m_delay->setFocus();
        m_delay->selectAll();
        return;
    }
    const QString name = m_name->text();
    if (name.contains(QLatin1Char(','))) {
        tellUser(this, QString::fromLatin1(kCommaInName));
        m_name->setFocus();
        return;
    }
    const std::string newName = name.toStdString();
    KE::CMidiDeviceConfigManager* manager = m_device.GetConfigManager();
    // An unchanged name is not looked up, because the search could find this very device and
    // report it as taken.
    if (newName != m_device.GetName() && manager && manager->FindDevice(newName)) {
        tellUser(this, QString::fromLatin1(kNameTaken));
        m_name->setFocus();
        return;
    }
    // Parsing also stores: no other line here hands the typed channels to the device. Being the
    // last check, it is not reached with a bad delay or name.
    if (!m_device.ParseDrumChannels(m_drums->text().toStdString())) {
        tellUser(this, QString::fromLatin1(kBadDrumChannels));
        m_drums->setFocus();
        return;
    }
    m_device.SetName(newName);
    m_device.SetHasInput(m_input->isChecked());
    m_device.SetHasOutput(m_output->isChecked());
    // A ticked box keeps the policy the device already has, such as one set through
    // ReassignOption().
    if (!m_previous->isChecked()) m_device.SetReassignPolicy(0);
    m_device.SetBankSelectMethod(method());
    m_device.SetEcho(m_echo->isChecked());
    if (CCantrixApp* app = GetCantrixApp()) app->RefreshInputThru();
    m_device.SetHardwareDelay(delay);

    if (m_config) {
        // The configuration is touched only when the box disagrees with it. Ticking the box makes
        // this device the default; clearing it asks the configuration for another, and if there is
        // none to offer this device stays the default.
        const bool isDefault = m_config->GetDefaultOutputDevice() == &m_device;
        if (m_default->isChecked() && !isDefault) {
            m_config->SetDefaultOutputDevice(&m_device);
        } else if (!m_default->isChecked() && isDefault) {
            if (KE::CMidiDevice* other = m_config->ChooseDefaultOutputDevice(&m_device)) {
                m_config->SetDefaultOutputDevice(other);
                tellUser(this, QString::fromLatin1(kOtherDefault).arg(QString::fromStdString(other->GetName())));
            }
        }
    }
    // An open output takes up the device's SysEx settings again.
    m_device.SetSysExSettings(m_device.GetSysExRecord(), m_device.GetSysExSend(), m_device.GetSysExBufferCount(),
                              m_device.GetSysExBufferSize(), m_device.GetSysExDelay());
    // Comes after the directions and the default are set, so the ports are attached to the
    // configuration as it now stands.
    if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager(); ports && m_config)
        ports->AttachPortsToConfig(m_config);
    CDialogWithHelp::accept();
}

}  // namespace CX
