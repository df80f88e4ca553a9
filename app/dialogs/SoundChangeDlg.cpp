/*
 * Lets the user try and pick a bank and patch for a staff. Choosing a bank, typing one or picking
 * a patch updates the members and ends in audition(), which sends the sound to a replaceable hook
 * or to the device's port. The bank number lives in the bank editor, while the patch is kept in
 * m_program and the bank object in m_bank. accept() takes over the final patch and text, and the
 * destructor ends the live input.
 */
#include "app/dialogs/SoundChangeDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/devicewindow/PatchesCtl.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// Null when there is no port manager, so callers test the result before use.
KE::CRecPlayEngine* programEngine() {
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    return ports ? &ports->GetEngine() : nullptr;
}

}  // namespace

// Returns a reference to a function-local static, so assigning to it installs the hook for all
// dialogs of this class. An empty function means the built-in path in audition().
CInstrumentSoundChangeDlg::AuditionProc& CInstrumentSoundChangeDlg::Audition() {
    static AuditionProc proc;
    return proc;
}

std::function<void()>& CInstrumentSoundChangeDlg::AuditionEnd() {
    static std::function<void()> end;
    return end;
}

CInstrumentSoundChangeDlg::CInstrumentSoundChangeDlg(int bankValue, int program, const QString& text,
                                                     KE::CSong* /*song*/, KE::CTrack* track, KE::CMidiDevice* device,
                                                     KE::CMidiDeviceConfig* config, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_device(device),
      m_config(config),
      m_track(track),
      m_program(program),
      m_textValue(text) {
    setWindowTitle(QStringLiteral("Instrument Sound Change"));
    auto* layout = new QVBoxLayout(this);
    m_bankEditor = std::make_unique<CMIMidiBankValueEditor>(this, true);
    layout->addWidget(m_bankEditor->Group());
    auto* patchRow = new QHBoxLayout;
    patchRow->addWidget(new QLabel(QStringLiteral("Patch:"), this));
    m_patchNumber = new QLabel(this);
    m_patchName = new QLabel(this);
    patchRow->addWidget(m_patchNumber);
    patchRow->addWidget(m_patchName, 1);
    layout->addLayout(patchRow);
    m_patches = new CPatchesCtl(this);
    m_patches->setMinimumSize(560, 260);
    layout->addWidget(m_patches, 1);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("Display text in score (optional):"), this));
    m_text = new QLineEdit(text, this);
    textRow->addWidget(m_text, 1);
    layout->addLayout(textRow);
    layout->addWidget(MakeButtonBox());

    // The editor gets its value, bank list and select method before ShowControls() and the
    // exchange to the fields. A bank value the device doesn't have leaves m_bank null, and
    // fillPatches() then passes no program list.
    m_bankEditor->SetValue(bankValue, false);
    m_bankEditor->FillBankCombo(device, bankValue);
    m_bank = device ? device->FindBank(bankValue) : nullptr;
    m_bankEditor->SetMethod(device ? device->GetBankSelectMethod() : 0, false);
    m_bankEditor->ShowControls();
    m_bankEditor->DoDataExchange(true);
    // This also runs the audition, so the initial sound is sent while the dialog is still being
    // constructed.
    fillPatches();

    // The signals activated and textEdited come from user action alone, so the handlers can set
    // the combo box and fields themselves without calling each other again.
    if (QComboBox* banks = m_bankEditor->Combo())
        connect(banks, &QComboBox::activated, this, &CInstrumentSoundChangeDlg::ChooseBank);
    for (QLineEdit* edit : {m_bankEditor->BankEdit(), m_bankEditor->Controller0Edit(), m_bankEditor->Controller32Edit(),
                            m_bankEditor->PatchEdit()})
        if (edit) connect(edit, &QLineEdit::textEdited, this, &CInstrumentSoundChangeDlg::OnBankTyped);
    // Filling the list can move its current patch. The m_filling test keeps such changes from
    // overwriting m_program.
    m_patches->onCurrentPatchChanged = [this](int patch) {
        if (!m_filling) OnPatchChosen(patch);
    };
}

CInstrumentSoundChangeDlg::~CInstrumentSoundChangeDlg() {
    // The callback captures this, and the list is a child widget that the base class destroys
    // after this class's members are gone. Clearing it first prevents a late call into a
    // half-destroyed dialog.
    m_patches->onCurrentPatchChanged = nullptr;
    if (auto& end = AuditionEnd()) {
        end();
        return;
    }
    if (KE::CRecPlayEngine* engine = programEngine()) engine->StopMidiInput();
}

int CInstrumentSoundChangeDlg::BankValue() const { return m_bankEditor->Value(); }

// Rebuilds the list for m_bank and keeps m_program, even when the bank changed. Programs count
// from 0 but are shown from 1, so program 0 reads "1" and program 127 reads "128".
void CInstrumentSoundChangeDlg::fillPatches() {
    m_filling = true;
    m_patches->Fill(true, m_bank ? m_bank->GetPrograms() : nullptr);
    m_patches->ScrollToPatch(m_program);
    m_filling = false;
    m_patchNumber->setText(QString::number(m_program + 1));
    m_patchName->setText(m_patches->GetPatchName(m_program));
    audition();
}

void CInstrumentSoundChangeDlg::ChooseBank(int comboIndex) {
    QComboBox* banks = m_bankEditor->Combo();
    const auto* bank = banks ? banks->itemData(comboIndex).value<const KE::CMidiBank*>() : nullptr;
    // An entry that carries no bank pointer, or an index out of range, changes nothing.
    if (!bank) return;
    m_bank = const_cast<KE::CMidiBank*>(bank);
    m_bankEditor->SetValue(bank->GetValue(), true);
    fillPatches();
}

void CInstrumentSoundChangeDlg::OnBankTyped() {
    if (QComboBox* banks = m_bankEditor->Combo()) banks->setCurrentIndex(0);
    // A failed read leaves m_bank and the patch list as they were, though the combo box has
    // already gone to its first entry.
    if (!m_bankEditor->DoDataExchange(false)) return;
    m_bankEditor->FillBankCombo(m_device, BankValue());
    m_bank = m_device ? m_device->FindBank(BankValue()) : nullptr;
    fillPatches();
}

void CInstrumentSoundChangeDlg::OnPatchChosen(int patch) {
    // The bank fields are read before they are written back below, so a bank just typed isn't
    // lost. If the read fails, the earlier patch stays chosen.
    if (!m_bankEditor->DoDataExchange(false)) return;
    m_program = patch;
    m_patchNumber->setText(QString::number(patch + 1));
    m_patchName->setText(m_patches->GetPatchName(patch));
    m_bankEditor->DoDataExchange(true);
    audition();
}

void CInstrumentSoundChangeDlg::audition() {
    SSoundAudition sound;
    sound.device = m_device;
    const int channel = m_track ? m_track->GetMidiChannel() : 0;
    // The automatic channel is heard on the first one.
    sound.channel = channel >= 0 && channel < kAutomaticChannel ? channel : 0;
    sound.bank = BankValue();
    sound.program = m_program;
    if (auto& proc = Audition()) {
        proc(sound);
        return;
    }
    if (!m_device || !m_config) return;
    KE::CRecPlayEngine* engine = programEngine();
    KE::CMidiOutPort* port = m_config->GetOutputPortOfDevice(*m_device);
    // Without a port the function leaves before it touches the thru routing or the input.
    if (!port) return;
    // The thru destination stays as it is during playback. The bank and program are sent in either
    // case, even without an engine.
    if (engine && !engine->IsPlaying()) engine->SetThruDestination(port, sound.channel);
    if (engine) engine->StartMidiInput(m_config);
    m_device->SendBankAndProgram(sound.bank, sound.program, sound.channel);
}

void CInstrumentSoundChangeDlg::accept() {
    if (!m_bankEditor->DoDataExchange(false)) return;
    // With no current patch in the list the index is negative, and m_program keeps its last value.
    if (const int patch = m_patches->GetCurrentPatch(); patch >= 0) m_program = patch;
    m_textValue = m_text->text();
    CDialogWithHelp::accept();
}

}  // namespace CX
