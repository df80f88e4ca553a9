/*
 * Edits the drum notes of the patches in one bank, and can fill a patch with copies of another's
 * notes. Each combo box depends on the one before it, so they are filled in the order device,
 * bank, patch; showPatch then loads the grid and auditions the choice. In normal mode device and
 * bank are locked to m_bank, and m_patchNumber follows the patch combo. Copy mode unlocks them for
 * picking a source, while m_patchNumber stays on the patch that is to receive the notes. Played
 * notes that the application reports are passed to the grid as pitches.
 */
#include "app/devicewindow/DrumNotesDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/devicewindow/DrumNoteGrid.h"
#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiProgram.h"

// The combo items carry these pointers as QVariant data, which needs the types declared, and the
// macro has to stand outside any namespace. An item's pointer is used as it is, so the combos have
// to be refilled when the objects behind them change.
Q_DECLARE_METATYPE(KE::CMidiDevice*)
Q_DECLARE_METATYPE(KE::CMidiBank*)
Q_DECLARE_METATYPE(KE::CMidiProgram*)

namespace CX {

namespace {

// Each value is kept in its button's "controlId" property, where Button finds it. kCopyPatch is
// left out of kEditingButtons because the same button also finishes a copy.
enum EDrumButton {
    kAddNote = 1445,
    kCopyPatch = 1448,
    kRemoveNote = 1446,
    kMoveUp = 1031,
    kMoveDown = 1032,
    kShowPlayback = 1033,
    kShowRecording = 1034,
};

// The buttons copy mode disables.
constexpr int kEditingButtons[] = {kAddNote, kRemoveNote, kMoveUp, kMoveDown, kShowPlayback, kShowRecording};

}  // namespace

CDrumNoteDlg::CDrumNoteDlg(KE::CMidiBank& bank, QWidget* parent) : CDialogWithHelp(kTemplateId, parent), m_bank(bank) {
    setObjectName(QStringLiteral("DrumNoteDlg"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("DeviceCombo"));
    m_banks = new QComboBox(this);
    m_banks->setObjectName(QStringLiteral("BankCombo"));
    m_patches = new QComboBox(this);
    m_patches->setObjectName(QStringLiteral("PatchCombo"));
    for (QComboBox* combo : {m_devices, m_banks, m_patches}) combo->setMinimumContentsLength(30);
    form->addRow(QStringLiteral("Device:"), m_devices);
    form->addRow(QStringLiteral("Bank:"), m_banks);
    form->addRow(QStringLiteral("Patch:"), m_patches);
    layout->addLayout(form);
    auto* intro = new QLabel(
        QStringLiteral("The following drum notes are defined for the above combination of device, bank (of device), "
                       "and patch (within bank):"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* middle = new QHBoxLayout;
    m_grid = new CDrumNoteGridCtl(bank, this);
    m_grid->setMinimumSize(560, 300);
    // Init works out the default column widths from the grid's current width, before any layout
    // has run, so the size is set here by hand.
    m_grid->resize(560, 300);
    middle->addWidget(m_grid, 1);
    auto* side = new QVBoxLayout;
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setProperty("controlId", id);
        m_buttons << button;
        side->addWidget(button);
        return button;
    };
    connect(addButton(kAddNote, "Add Drum Note"), &QPushButton::clicked, this, [this] { AddNote(); });
    connect(addButton(kRemoveNote, "Remove Drum Note"), &QPushButton::clicked, this, [this] { m_grid->RemoveNote(); });
    connect(addButton(kMoveUp, "Move Up"), &QPushButton::clicked, this,
            [this] { m_grid->MoveNote(m_grid->CurrentRow(), true); });
    connect(addButton(kMoveDown, "Move Down"), &QPushButton::clicked, this,
            [this] { m_grid->MoveNote(m_grid->CurrentRow(), false); });
    connect(addButton(kCopyPatch, "Copy From Other Patch"), &QPushButton::clicked, this,
            [this] { CopyFromOtherPatch(); });
    connect(addButton(kShowPlayback, "Show Playback Pitches"), &QPushButton::clicked, this,
            [this] { ShowSong(false); });
    connect(addButton(kShowRecording, "Show Recoding Pitches"), &QPushButton::clicked, this,
            [this] { ShowSong(true); });
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    auto* note = new QLabel(
        QStringLiteral("NOTE: A patch must be assigned a name (not \"Program NNN\") before drum notes can be assigned "
                       "to it."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(MakeButtonBox());

    // The order matters: fillPatches further down reads the bank from the bank combo, so the right
    // bank has to be selected there first.
    fillDevices(bank.GetDevice());
    fillBanks(bank.GetDevice(), &bank);
    m_devices->setEnabled(false);
    m_banks->setEnabled(false);
    QString widths;
    // Without an application object or settings the string stays empty, and Init falls back on the
    // default widths.
    if (CQVApp* app = GetQVApp(); app && app->GetSettings())
        widths = QString::fromStdString(
            app->GetSettings()->Profile().GetProfileString("Window State", "DrumSetupCols"));
    // Init leaves the grid empty, so it has to come before showPatch loads the first patch.
    m_grid->Init(widths);
    if (CQVApp* app = GetQVApp()) {
        app->AddMidiNoteListener(this);
        // Records that the registration took place, so that the destructor undoes it only then.
        m_listening = true;
    }
    fillPatches();
    showPatch();

    // activated is raised only by a user's pick, not by setCurrentIndex or clear, so the fill
    // methods can change the combos without setting off these handlers. Each handler refills just
    // the combos that depend on its own.
    connect(m_devices, qOverload<int>(&QComboBox::activated), this, [this](int) {
        auto* device = m_devices->currentData().value<KE::CMidiDevice*>();
        fillBanks(device, nullptr);
        fillPatches();
        showPatch();
    });
    connect(m_banks, qOverload<int>(&QComboBox::activated), this, [this](int) {
        fillPatches();
        showPatch();
    });
    connect(m_patches, qOverload<int>(&QComboBox::activated), this, [this](int) { showPatch(); });
}

// The application would otherwise go on calling a deleted dialog. It is asked for again here
// because it may be gone by now.
CDrumNoteDlg::~CDrumNoteDlg() {
    if (m_listening)
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
}

// Null for an id that no button carries; enableEditing checks for that.
QPushButton* CDrumNoteDlg::Button(int id) const {
    for (QPushButton* button : m_buttons)
        if (button->property("controlId").toInt() == id) return button;
    return nullptr;
}

// An empty combo has no current data, so the result is null, as it is for an item that carries a
// null pointer. Callers have to check it.
KE::CMidiBank* CDrumNoteDlg::selectedBank() const { return m_banks->currentData().value<KE::CMidiBank*>(); }

KE::CMidiProgram* CDrumNoteDlg::selectedProgram() const { return m_patches->currentData().value<KE::CMidiProgram*>(); }

void CDrumNoteDlg::fillDevices(KE::CMidiDevice* select) {
    m_devices->clear();
    KE::CMidiDevice* own = m_bank.GetDevice();
    KE::CMidiDeviceConfigManager* manager = own ? own->GetConfigManager() : nullptr;
    if (manager && manager->GetDevices()) {
        for (KE::CMidiDevice* device : *manager->GetDevices())
            m_devices->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(device));
    } else if (own) {
        m_devices->addItem(QString::fromStdString(own->GetName()), QVariant::fromValue(own));
    }
    // A device that is not found, or null as copy mode passes, selects the first item; an empty
    // combo gets -1.
    const int at = m_devices->findData(QVariant::fromValue(select));
    m_devices->setCurrentIndex(at >= 0 ? at : (m_devices->count() > 0 ? 0 : -1));
}

// For a null device the combo stays empty. selectedBank is then null, fillPatches offers just the
// default item without a program, and showPatch empties the grid and auditions nothing.
void CDrumNoteDlg::fillBanks(KE::CMidiDevice* device, KE::CMidiBank* select) {
    m_banks->clear();
    if (device && device->GetBanks())
        for (KE::CMidiBank* bank : *device->GetBanks())
            m_banks->addItem(QString::fromStdString(bank->GetLabel(false, true, false)), QVariant::fromValue(bank));
    const int at = select ? m_banks->findData(QVariant::fromValue(select)) : -1;
    m_banks->setCurrentIndex(at >= 0 ? at : (m_banks->count() > 0 ? 0 : -1));
}

QString CDrumNoteDlg::patchLabel(const KE::CMidiProgram& program) const {
    if (program.GetNumber() == KE::kDefaultProgramNumber) return QString::fromLatin1(kDefaultPatchItem);
    // Numbers are shown from 1 and padded to three places: program 34 named Jazz reads "( 35 d)
    // Jazz" when it has drum notes and "( 35 ) Jazz" when it has none.
    return QString::asprintf(program.HasDrumNotes() ? "(%3i d) %s" : "(%3i ) %s", program.GetNumber() + 1,
                             program.GetName().c_str());
}

void CDrumNoteDlg::fillPatches() {
    m_patches->clear();
    KE::CMidiBank* bank = selectedBank();
    // False asks for the default patch without creating it, so looking through banks does not
    // change them. The first item may therefore carry null, and the loop below skips the default
    // patch so that it is not listed twice.
    KE::CMidiProgram* fallback = bank ? bank->GetDefaultProgram(false) : nullptr;
    m_patches->addItem(QString::fromLatin1(kDefaultPatchItem), QVariant::fromValue(fallback));
    if (bank && bank->GetPrograms())
        for (KE::CMidiProgram* program : *bank->GetPrograms())
            if (program->GetNumber() != KE::kDefaultProgramNumber)
                m_patches->addItem(patchLabel(*program), QVariant::fromValue(program));
    m_patches->setCurrentIndex(0);
}

void CDrumNoteDlg::showPatch() {
    KE::CMidiProgram* program = selectedProgram();
    m_grid->ShowList(program);
    // The first item is the default patch even before it exists, so that a
    // copy never lands on program 0 instead.
    if (!m_copyMode) m_patchNumber = program ? program->GetNumber() : KE::kDefaultProgramNumber;
    KE::CMidiBank* bank = selectedBank();
    KE::CMidiDevice* device = bank ? bank->GetDevice() : nullptr;
    if (!device) return;
    // With no program behind the chosen item, the bank is auditioned with program 0, though
    // m_patchNumber still stands for the default patch.
    CBankAudition::Audition(*device, device->GetDrumChannel(0), bank->GetValue(), program ? program->GetNumber() : 0,
                            m_send);
}

void CDrumNoteDlg::AddNote() {
    // Has to be read before the grid adds the note, since adding without a list makes the grid
    // take up the default patch's list.
    const bool hadList = m_grid->List() != nullptr;
    m_grid->AddNote();
    const int at = m_patches->currentIndex();
    if (at < 0) return;
    // A note added to a bank without default patch made one: the first item carries it now.
    KE::CMidiProgram* program = selectedProgram();
    if (!hadList && at == 0) {
        KE::CMidiBank* bank = selectedBank();
        program = bank ? bank->GetDefaultProgram(false) : nullptr;
        m_patches->setItemData(at, QVariant::fromValue(program));
        if (!m_copyMode && program) m_patchNumber = program->GetNumber();
    }
    // The first note of a patch changes its label from "( 35 )" to "( 35 d)", so the text is made
    // anew; the default patch keeps its fixed text.
    if (program) m_patches->setItemText(at, patchLabel(*program));
}

void CDrumNoteDlg::enableEditing(bool on) {
    for (int id : kEditingButtons)
        if (QPushButton* button = Button(id)) button->setEnabled(on);
}

// The button works as a switch: the first press starts picking a source, the second copies from
// the patch then selected.
void CDrumNoteDlg::CopyFromOtherPatch() {
    if (m_copyMode) {
        finishCopy(true);
        return;
    }
    // Set before showPatch runs below, which would otherwise overwrite m_patchNumber with the
    // first source patch and lose the target.
    m_copyMode = true;
    setWindowTitle(QString::fromLatin1(kCopyTitle));
    m_devices->setEnabled(true);
    m_banks->setEnabled(true);
    fillDevices(nullptr);
    fillBanks(m_devices->currentData().value<KE::CMidiDevice*>(), nullptr);
    fillPatches();
    showPatch();
    enableEditing(false);
}

void CDrumNoteDlg::finishCopy(bool copy) {
    if (copy) {
        // The source is read from the combos, so this has to happen before they are refilled for
        // the bank being edited.
        KE::CMidiProgram* source = selectedProgram();
        // Here the default patch is created when it does not exist yet, because it is about to
        // receive notes.
        KE::CMidiProgram* target = m_patchNumber == KE::kDefaultProgramNumber ? m_bank.GetDefaultProgram(true)
                                                                              : m_bank.FindProgram(m_patchNumber);
        // Picking the target itself as source must do nothing: Clear would empty the list before
        // it could be copied.
        if (source && target && source != target && source->GetDrumNotes() && target->GetDrumNotes()) {
            // The copies replace the target's notes rather than adding to them.
            target->GetDrumNotes()->Clear();
            target->GetDrumNotes()->AppendCopies(*source->GetDrumNotes());
        }
    }
    setWindowTitle(QString::fromLatin1(kTitle));
    // Cleared before the closing showPatch, so that m_patchNumber follows the patch combo again.
    m_copyMode = false;
    fillDevices(m_bank.GetDevice());
    fillBanks(m_bank.GetDevice(), &m_bank);
    m_devices->setEnabled(false);
    m_banks->setEnabled(false);
    enableEditing(true);
    // Back to this bank, with the patch being edited shown.
    fillPatches();
    // fillPatches has selected the first item, which is right for a default patch that does not
    // exist yet: its null entry is skipped and no other number matches.
    for (int i = 0; i < m_patches->count(); ++i) {
        const auto* program = m_patches->itemData(i).value<KE::CMidiProgram*>();
        if (program && program->GetNumber() == m_patchNumber) {
            m_patches->setCurrentIndex(i);
            break;
        }
    }
    showPatch();
}

// The static is made on the first call and shared by the whole process. The reference lets callers
// replace it, so an assignment holds for later calls too.
CDrumNoteDlg::SongMaker& CDrumNoteDlg::ProgramSongMaker() {
    static SongMaker maker;
    return maker;
}

// Works on the patch in m_patchNumber, not on the grid's list. It passes false for the default
// patch, so asking for a song does not create one. Without a program or a song maker nothing
// happens, and the message appears only when the maker returns true.
void CDrumNoteDlg::ShowSong(bool recording) {
    KE::CMidiProgram* program = m_patchNumber == KE::kDefaultProgramNumber ? m_bank.GetDefaultProgram(false)
                                                                           : m_bank.FindProgram(m_patchNumber);
    if (!program || !createDrumNotesSong) return;
    if (createDrumNotesSong(*program, recording))
        CPromptService::Current().Ask(QString::fromLatin1(kSongMade), EPromptButtons::Ok, EPromptIcon::Information,
                                      this);
}

// In copy mode OK carries out the copy and returns to editing with the dialog still open; a second
// OK closes it.
void CDrumNoteDlg::accept() {
    if (m_copyMode) {
        finishCopy(true);
        return;
    }
    CDialogWithHelp::accept();
}

// In copy mode Cancel, or Escape, which QDialog also sends here, drops only the copy and leaves
// the target's notes as they were.
void CDrumNoteDlg::reject() {
    if (m_copyMode) {
        finishCopy(false);
        return;
    }
    CDialogWithHelp::reject();
}

void CDrumNoteDlg::OnMidiNote(int direction, WPARAM, int status, int, int key, int velocity) {
    // The mask removes the channel, so 0x99, a note-on on channel 10, passes as 0x90 while the
    // note-off 0x89 does not. A note-on with velocity 0 counts as a note-off in MIDI; letting it
    // through would set the pitch again on release.
    if (direction != 0 || (status & 0xf0) != 0x90 || velocity == 0) return;
    m_grid->SetPitchFromKey(key);
}

}  // namespace CX
