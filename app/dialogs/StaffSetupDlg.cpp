/*
 * Builds a dialog over one track at a time and keeps its edits in member fields until they are
 * applied. LoadStaff fills the fields and controls from the track, the handlers change the fields
 * as the user clicks, ReadControls gathers what is still only in the widgets, and ApplyToStaff
 * writes the result to the track through the undo manager. Bank() and FindPatchProgram look up the
 * current device and bank afresh, so the device and bank value must be set before patches or drum
 * lists are refreshed. Sound changes meet in UpdateAudition, which sends the fields' present
 * values. m_loading keeps the dialog's own refreshes from being taken for user edits.
 */
#include "app/dialogs/StaffSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/AllStavesDlgs.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/QVView.h"
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

// Controllers 7 and 10 are channel volume and pan in the MIDI standard; ApplyToStaff writes the
// two levels with them.
constexpr int kVolumeController = 7;
constexpr int kPanController = 10;
constexpr int kLevelMargin = 480;
constexpr const char* kDrumsName = "Drums";

struct SNotehead {
    int code;
    const char* name;
};
// The order here is the order of the notehead list, and each code travels as item data, so entries
// can be moved without changing what is stored on a staff.
constexpr SNotehead kNoteheads[] = {{220, "X"},      {222, "+"},       {224, "triangle"},
                                    {226, "square"}, {228, "diamond"}, {4, "notehead"}};

// The device list keeps its pointers in a QVariant as void*, so they must be read back with
// value<void*>() and cast, as LoadStaff and OnDeviceChosen do. The list does not own the devices.
void* asData(const void* pointer) { return const_cast<void*>(pointer); }

// Gives null without a view or a port manager, so callers must test the result before using the
// engine.
KE::CRecPlayEngine* staffSetupEngine(const CQVView* view) {
    KE::CMidiPortManager* ports = view ? view->PortManager() : nullptr;
    return ports ? &ports->GetEngine() : nullptr;
}

// Sends the sound the way the program does when no test listens.
void sendStaffAudition(const SStaffAudition& sound, KE::CMidiDeviceConfig* config, KE::CRecPlayEngine* engine,
                       bool playing) {
    // A proc that is set replaces the whole send, including the live-note routing and the start of
    // MIDI input below.
    if (auto& proc = COneTrackSetupDlg::Audition()) {
        proc(sound);
        return;
    }
    // Without a device, a configuration or an output port for the device, nothing is sent and
    // nothing is reported.
    if (!sound.device || !config) return;
    KE::CMidiOutPort* port = config->GetOutputPortOfDevice(*sound.device);
    if (!port) return;
    // During playback the destination of live notes is left alone; the bank and program are still
    // sent.
    if (engine && !playing) engine->SetThruDestination(port, sound.channel);
    if (engine) engine->StartMidiInput(config);
    sound.device->SendBankAndProgram(sound.bank, sound.program, sound.channel);
}

}  // namespace

// One proc is shared by all dialogs. It is returned by reference so that a caller can assign it,
// and it is created on first use.
COneTrackSetupDlg::AuditionProc& COneTrackSetupDlg::Audition() {
    static AuditionProc proc;
    return proc;
}

// Accepts each code and the one just below it, so 221 and 222 both give "+". Code 4 is matched
// exactly, which makes 3 come out as "?".
QString COneTrackSetupDlg::NoteheadName(int code) {
    for (const SNotehead& head : kNoteheads)
        if (head.code == code || (head.code != 4 && head.code - 1 == code)) return QString::fromLatin1(head.name);
    return QStringLiteral("?");
}

// The widgets are built and connected before the track is loaded, because LoadStaff writes to
// nearly all of them. Virtual calls made from here, such as FitHeight, run this class's version
// even when a derived window is being constructed.
COneTrackSetupDlg::COneTrackSetupDlg(KE::CUndoManager* undo, CQVView* view, KE::CSong& song, KE::CTrack* track,
                                     bool newStaff, KE::CMidiDeviceConfig* config, int templateId, QWidget* parent)
    : CDialogWithHelp(templateId ? templateId : kTemplateId, parent),
      m_undo(undo),
      m_view(view),
      m_song(song),
      m_track(track),
      m_config(config),
      m_oneStaff(templateId == 0 || templateId == kTemplateId),
      m_newStaff(newStaff) {
    setWindowTitle(IsPlaying() ? QString::fromLatin1(kPlayingCaption) : QStringLiteral("Staff Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    layout->addLayout(top);

    m_name = new QLineEdit(this);
    m_abbreviation = new QLineEdit(this);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    auto* abbreviationLabel = new QLabel(QStringLiteral("Abbr.:"), this);
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(m_name, 0, 1);
    top->addWidget(abbreviationLabel, 0, 2);
    top->addWidget(m_abbreviation, 0, 3);

    // The box is editable so that LoadStaff can show the name of a device that is not in the list.
    // NoInsert stops typed text from becoming an item that has no device pointer behind it.
    m_devices = new QComboBox(this);
    m_devices->setEditable(true);
    m_devices->setInsertPolicy(QComboBox::NoInsert);
    for (KE::CMidiDevice* device : StaffSetupOutputDevices(config))
        m_devices->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(asData(device)));
    top->addWidget(new QLabel(QStringLiteral("Device:"), this), 1, 0);
    top->addWidget(m_devices, 1, 1);

    m_channels = new QComboBox(this);
    // The item index must equal the zero-based channel: ReadControls takes currentIndex() as the
    // channel, while the user sees 1 to 16.
    for (int channel = 0; channel < 16; ++channel) m_channels->addItem(QString::number(channel + 1), channel);
    m_shared = new QLabel(this);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(m_channels);
    channelRow->addWidget(m_shared, 1);
    top->addWidget(new QLabel(QStringLiteral("Channel:"), this), 1, 2);
    top->addLayout(channelRow, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    m_bankEditor = std::make_unique<CMIMidiBankValueEditor>(this, true);
    layout->addWidget(m_bankEditor->Group());

    auto* patchRow = new QHBoxLayout;
    m_patchNumber = new QLabel(this);
    m_patchName = new QLabel(this);
    patchRow->addWidget(new QLabel(QStringLiteral("Patch:"), this));
    patchRow->addWidget(m_patchNumber);
    patchRow->addWidget(m_patchName, 1);
    layout->addLayout(patchRow);
    m_patches = new CPatchesCtl(this);
    m_patches->setMinimumHeight(16 * m_patches->fontMetrics().height());
    layout->addWidget(m_patches, 1);

    auto* levels = new QGroupBox(QStringLiteral("Volume and Pan"), this);
    m_levels = levels;
    auto* levelLayout = new QGridLayout(levels);
    m_volume = new QLineEdit(levels);
    m_pan = new QLineEdit(levels);
    levelLayout->addWidget(new QLabel(QStringLiteral("Volume:"), levels), 0, 0);
    levelLayout->addWidget(m_volume, 0, 1);
    levelLayout->addWidget(new QLabel(QStringLiteral("(0 - 127)"), levels), 0, 2);
    levelLayout->addWidget(new QLabel(QStringLiteral("Pan:"), levels), 0, 3);
    levelLayout->addWidget(m_pan, 0, 4);
    levelLayout->addWidget(new QLabel(QStringLiteral("(0 - 127)"), levels), 0, 5);
    auto* note = new QLabel(
        QStringLiteral("Note: Use graphical editing to create variation of volume or pan throughout song."), levels);
    note->setWordWrap(true);
    levelLayout->addWidget(note, 1, 0, 1, 6);
    layout->addWidget(levels);

    layout->addWidget(new QLabel(QStringLiteral("Comment about this staff:"), this));
    m_comment = new QPlainTextEdit(this);
    m_comment->setFixedHeight(3 * m_comment->fontMetrics().height() + 12);
    layout->addWidget(m_comment);

    m_drumCheck = new QCheckBox(QStringLiteral("Drum Instrument"), this);
    layout->addWidget(m_drumCheck);
    m_drumGroup = new QGroupBox(QStringLiteral("Drum Instrument Properties"), this);
    auto* drums = new QGridLayout(m_drumGroup);
    // The index in m_styles is the value of m_drumStyle: 0 is five lines, 1 is one line with many
    // pitches, 2 is one line with a single pitch. Other methods test these numbers directly, so
    // the order must stay.
    m_styles[0] = new QRadioButton(QStringLiteral("5-line staff with multiple drum pitches"), m_drumGroup);
    m_styles[1] = new QRadioButton(QStringLiteral("1-line staff with multiple psuedo drum pitches"), m_drumGroup);
    m_styles[2] = new QRadioButton(QStringLiteral("1-line staff with single drum instrument"), m_drumGroup);
    for (int style = 0; style < 3; ++style) drums->addWidget(m_styles[style], style, 0);
    drums->addWidget(new QLabel(QStringLiteral("Single drum instrument:"), m_drumGroup), 3, 0);
    m_drumPitches = new QComboBox(m_drumGroup);
    drums->addWidget(m_drumPitches, 3, 1);
    m_drumHint = new QLabel(m_drumGroup);
    drums->addWidget(m_drumHint, 4, 0, 1, 2);
    drums->addWidget(new QLabel(QStringLiteral("Notehead Style:"), m_drumGroup), 0, 1);
    m_noteheads = new QComboBox(m_drumGroup);
    for (const SNotehead& head : kNoteheads) m_noteheads->addItem(QString::fromLatin1(head.name), head.code);
    m_useDefault = new QCheckBox(QStringLiteral("Use Default"), m_drumGroup);
    auto* heads = new QHBoxLayout;
    heads->addWidget(m_noteheads);
    heads->addWidget(m_useDefault);
    drums->addLayout(heads, 1, 1);
    layout->addWidget(m_drumGroup);
    m_buttonBox = MakeButtonBox();
    layout->addWidget(m_buttonBox);

    // Outside one-staff mode these widgets still exist and LoadStaff still fills the names, but
    // ReadControls skips the levels and ApplyToStaff skips both names and levels.
    if (!m_oneStaff) {
        // The window edits names, volume and pan in its grid.
        m_name->setEnabled(false);
        m_abbreviation->setEnabled(false);
        for (QWidget* widget : std::initializer_list<QWidget*>{m_name, m_abbreviation, nameLabel, abbreviationLabel})
            widget->hide();
        levels->hide();
        m_shared->hide();
    }

    // activated, clicked and textEdited are emitted for user actions only. LoadStaff and the
    // handlers can therefore set the controls from code without calling the handlers again or
    // marking the dialog changed.
    connect(m_devices, &QComboBox::activated, this, [this](int index) { OnDeviceChosen(index); });
    connect(m_channels, &QComboBox::activated, this, [this](int index) { OnChannelChosen(index); });
    if (QComboBox* banks = m_bankEditor->Combo())
        connect(banks, &QComboBox::activated, this, [this](int index) { OnBankChosen(index); });
    // The editor's fields are tested one by one because a null pointer cannot be connected.
    for (QLineEdit* edit : {m_bankEditor->BankEdit(), m_bankEditor->Controller0Edit(), m_bankEditor->Controller32Edit(),
                            m_bankEditor->PatchEdit()})
        if (edit) connect(edit, &QLineEdit::textEdited, this, [this] { OnBankTyped(); });
    // This is a plain callback and not a Qt signal, so OnPatchChosen checks m_loading itself to
    // ignore calls made while ShowPatch refills the grid.
    m_patches->onCurrentPatchChanged = [this](int patch) { OnPatchChosen(patch); };
    connect(m_drumCheck, &QCheckBox::clicked, this, [this] { OnDrumClicked(); });
    for (int style = 0; style < 3; ++style)
        connect(m_styles[style], &QRadioButton::clicked, this, [this, style] { OnStyleChosen(style); });
    connect(m_drumPitches, &QComboBox::activated, this, [this](int index) { OnDrumPitchChosen(index); });
    // ReadControls must come first, as UpdateDrumControls decides from m_useDefaultNotehead
    // whether the notehead is taken from the drum note.
    connect(m_useDefault, &QCheckBox::clicked, this, [this] {
        m_changed = true;
        ReadControls();
        UpdateDrumControls();
    });
    connect(m_noteheads, &QComboBox::activated, this, [this](int index) {
        m_changed = true;
        m_notehead = m_noteheads->itemData(index).toInt();
    });
    for (QLineEdit* edit : {m_name, m_abbreviation, m_volume, m_pan})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // textChanged is also emitted by setPlainText, unlike the signals above, so filling the
    // comment in LoadStaff has to be told apart by m_loading.
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) m_changed = true;
    });

    if (m_track) {
        int set = 0, constant = 1;
        // The start value is kept beside the edited one so that ApplyToStaff can tell whether the
        // level was really changed. A volume that is not constant is shown as "Var" and not as a
        // number.
        m_volume0 = m_volumeValue = m_track->GetVolume(&set, &constant);
        m_volumeNumeric = constant != 0;
        m_volume->setText(m_volumeNumeric ? QString::number(m_volume0) : QStringLiteral("Var"));
        // The flag is shared by both calls and is set back to 1 so that the volume's answer does
        // not carry over to the pan.
        constant = 1;
        m_pan0 = m_panValue = m_track->GetPan(&set, &constant);
        m_panNumeric = constant != 0;
        m_pan->setText(m_panNumeric ? QString::number(m_pan0) : QStringLiteral("Var"));
        LoadStaff(m_track, true, m_newStaff);
    }
    // This needs m_channel and m_track, so it has to follow LoadStaff.
    if (m_oneStaff) UpdateSharedChannel();
    FitHeight();
    // Until this is set, OnPatchChosen does not read the controls, which may not all be filled
    // yet.
    m_initialised = true;
}

// The application was given this dialog's pointer, so it must be taken off the listener list
// before the object goes away. The MIDI input that auditions start is stopped here too.
COneTrackSetupDlg::~COneTrackSetupDlg() {
    if (m_listening) {
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
        if (KE::CRecPlayEngine* engine = staffSetupEngine(m_view)) engine->StopMidiInput();
    }
}

bool COneTrackSetupDlg::IsPlaying() const { return m_view && m_view->IsPlaying(); }

int COneTrackSetupDlg::BankValue() const { return m_bankEditor->Value(); }

QString COneTrackSetupDlg::Name() const { return m_name->text(); }

QString COneTrackSetupDlg::Abbreviation() const { return m_abbreviation->text(); }

// Looked up on each call from the device and the editor's bank value, so it follows both. Null
// means no device is chosen or the device has no bank with that value.
KE::CMidiBank* COneTrackSetupDlg::Bank() const { return m_device ? m_device->FindBank(BankValue()) : nullptr; }

// Moves the dialog to another track and may be called repeatedly. keepLoadValues or newStaff makes
// the track's present sound the one that reject returns to; otherwise the sound values recorded
// earlier stay. A null track changes nothing.
void COneTrackSetupDlg::LoadStaff(KE::CTrack* track, bool keepLoadValues, bool newStaff) {
    if (!track) return;
    m_loading = true;
    m_track = track;
    m_newStaff = newStaff;
    m_name->setText(QString::fromStdString(track->GetName()));
    m_abbreviation->setText(QString::fromStdString(track->GetShortName()));
    m_comment->setPlainText(QString::fromStdString(track->GetInstrumentName()));
    m_patchName->clear();

    m_drum = track->IsDrumTrack() != 0;
    m_drumPitch = track->GetDrumKey();
    m_notehead = track->GetDrumNotehead();
    m_useDefaultNotehead = track->GetNoteheadFromDrumMap() != 0;
    // A drum track with one line is style 1 if it keeps its pitches and style 2 if not. A drum
    // track with five lines, or a track that is no drum track, is style 0. ApplyToStaff turns the
    // style back into these settings.
    m_drumStyle = m_drum && track->GetStaffLineCount() == 1 ? (track->GetKeepPitches() ? 1 : 2) : 0;
    // The bank value has to be in the editor before FillBanks and ShowPatch run, since both work
    // from BankValue().
    m_bankEditor->SetValue(track->GetBank(), true);

    // These values are taken before the default device may be written to the track below, so
    // reject can put the original device name back.
    if (keepLoadValues || newStaff) {
        m_load.device = track->GetOutputDeviceName();
        m_load.channel = track->GetMidiChannel();
        m_load.bank = track->GetBank();
        m_load.program = track->GetProgram();
        m_load.notehead = m_notehead;
        m_load.useDefault = m_useDefaultNotehead;
    }
    // The drum flag and style are recorded on every load, because ApplyToStaff compares against
    // them to decide whether the clefs must change.
    m_load.drum = m_drum;
    m_load.drumStyle = m_drumStyle;

    // A device the configuration does not know gives way to its default.
    if (m_config && !m_config->FindDevice(track->GetOutputDeviceName()))
        if (KE::CMidiDevice* fallback = m_config->GetDefaultOutputDevice())
            track->SetOutputDeviceName(m_undo, fallback->GetName());

    // The match is by exact name. With no match the index is -1, m_device becomes null, and the
    // edit text is set after setCurrentIndex, which would otherwise clear it.
    const int index = m_devices->findText(QString::fromStdString(track->GetOutputDeviceName()), Qt::MatchExactly);
    m_devices->setCurrentIndex(index);
    m_device = index >= 0 ? static_cast<KE::CMidiDevice*>(m_devices->itemData(index).value<void*>()) : nullptr;
    if (!m_device)
        m_devices->setEditText(QStringLiteral("(invalid) ") + QString::fromStdString(track->GetOutputDeviceName()));

    // The raw channel is kept even when it has no item. For kAutomaticChannel (16) the list shows
    // nothing, and ReadControls leaves m_channel at 16 until the user picks a channel.
    m_channel = track->GetMidiChannel();
    m_channels->setCurrentIndex(m_channel >= 0 && m_channel < 16 ? m_channel : -1);

    // The banks come first: ShowPatch finds its programs through the bank, and it also sends the
    // loaded sound to the device.
    FillBanks();
    m_patch = track->GetProgram();
    ShowPatch(m_patch);

    // Registers once per dialog however many staves are loaded; the destructor undoes it.
    if (!m_listening) {
        if (CQVApp* app = GetQVApp()) app->AddMidiNoteListener(this);
        m_listening = true;
    }
    // The bank editor and the patch grid are not in this list, so this loop leaves them usable
    // while the song plays.
    if (IsPlaying())
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_devices, m_channels, m_name, m_abbreviation, m_volume, m_pan, m_drumCheck, m_useDefault, m_noteheads,
                 m_styles[0], m_styles[1], m_styles[2], m_drumPitches, m_comment})
            control->setEnabled(false);
    m_drumCheck->setChecked(m_drum);
    m_styles[m_drumStyle]->setChecked(true);
    m_useDefault->setChecked(m_useDefaultNotehead);
    // Needs the patch, the drum flag, the style and the drum pitch, all of which have been set by
    // now.
    FillDrumInstruments();
    UpdateDrumControls();
    m_loading = false;
    if (!m_oneStaff) FitHeight();
}

// The combo is filled for the current device and value, then the editor is told the device's bank
// select method, or 0 without a device. The final call passes true to write the value to the
// fields; ReadControls passes false to read them.
void COneTrackSetupDlg::FillBanks() {
    m_bankEditor->FillBankCombo(m_device, BankValue());
    m_bankEditor->SetMethod(m_device ? m_device->GetBankSelectMethod() : 0, false);
    m_bankEditor->ShowControls();
    m_bankEditor->DoDataExchange(true);
}

void COneTrackSetupDlg::ShowPatch(int patch) {
    KE::CMidiBank* bank = Bank();
    // The old flag is saved and put back, not just cleared, because LoadStaff calls this while its
    // own loading is still under way. Callbacks from the grid are ignored in between.
    const bool loading = m_loading;
    m_loading = true;
    m_patches->Fill(true, bank ? bank->GetPrograms() : nullptr);
    m_patches->ScrollToPatch(patch);
    m_loading = loading;
    m_patch = patch;
    // Patches count from 0 inside and from 1 on screen, so patch 0 is shown as 1.
    m_patchNumber->setText(QString::number(patch + 1));
    const KE::CMidiProgram* program = bank ? bank->FindProgram(patch) : nullptr;
    m_patchName->setText(program ? QString::fromStdString(program->GetName()) : QString());
    UpdateAudition();
}

// Fields are read in order and the first refused one ends the method, so values read before it are
// already stored. A false result means the fields may be a mix of old and new.
bool COneTrackSetupDlg::ReadControls() {
    if (m_oneStaff) {
        for (auto [edit, value, numeric] :
             {std::tuple{m_volume, &m_volumeValue, &m_volumeNumeric}, std::tuple{m_pan, &m_panValue, &m_panNumeric}}) {
            // "var" in any letter case, with or without spaces around it, means the level is to
            // stay as it is in the song. The stored number is kept but ApplyToStaff ignores it.
            if (edit->text().trimmed().compare(QLatin1String("var"), Qt::CaseInsensitive) == 0) {
                *numeric = false;
                continue;
            }
            if (!ReadIntegerField(edit, *value, 0, 127, true, this)) return false;
            *numeric = true;
        }
    }
    if (!m_bankEditor->DoDataExchange(false)) return false;
    const int channel = m_channels->currentIndex();
    // With no item selected the earlier channel stays, which preserves the automatic channel.
    if (channel >= 0) m_channel = channel;
    m_drum = m_drumCheck->isChecked();
    for (int style = 0; style < 3; ++style)
        if (m_styles[style]->isChecked()) m_drumStyle = style;
    m_useDefaultNotehead = m_useDefault->isChecked();
    // While the default is in use, m_notehead is left as UpdateDrumControls derived it from the
    // drum note, and the list is not consulted.
    if (m_noteheads->currentIndex() >= 0 && !m_useDefaultNotehead) m_notehead = m_noteheads->currentData().toInt();
    return true;
}

// For drums, a patch that is absent or has no drum notes is replaced by the bank's default
// program, so a drum staff can still offer named instruments. The result can still be null.
KE::CMidiProgram* COneTrackSetupDlg::FindPatchProgram(int patch, bool drum) const {
    KE::CMidiBank* bank = Bank();
    if (!bank) return nullptr;
    KE::CMidiProgram* program = bank->FindProgram(patch);
    if (drum && (!program || !program->HasDrumNotes())) program = bank->GetDefaultProgram(false);
    return program;
}

// The answer depends on m_drum, m_drumStyle and m_drumPitch as well as on the patch. A caller that
// needs the old name must ask before it changes any of them. On false the two strings are left
// untouched.
bool COneTrackSetupDlg::GetPatchNames(int patch, std::string& name, std::string& abbreviation) const {
    KE::CMidiProgram* program = FindPatchProgram(patch, m_drum);
    if (!program) return false;
    if (m_drum) {
        // Style 1 has no single instrument to be named after, so it takes the general drum name,
        // as does a pitch for which no drum note is found.
        const KE::CDrumNote* drum = m_drumStyle == 1 ? nullptr : program->FindDrumNote(m_drumPitch, true);
        name = abbreviation = drum ? drum->GetName() : std::string(kDrumsName);
        return true;
    }
    const KE::CMidiBank* bank = Bank();
    // The General MIDI bank can supply a separate short name. For other banks the program's name
    // serves as both the long and the short one.
    if (bank && bank->GetName() == "General MIDI" && KE::GetGMProgramNames(patch, name, abbreviation)) return true;
    name = abbreviation = program->GetName();
    return true;
}

void COneTrackSetupDlg::NameAndAbbrChanged(const QString&, const QString&) {}

void COneTrackSetupDlg::OnPatchChosen(int patch) {
    if (m_loading) return;
    m_changed = true;
    // Brings the drum flag and style up to date before the old name is worked out from them.
    if (m_initialised) ReadControls();
    const int previous = m_patch;
    m_patch = patch;
    std::string oldName, oldAbbreviation;
    GetPatchNames(previous, oldName, oldAbbreviation);
    const std::string name = m_name->text().toStdString();
    // A name is replaced only if it is empty, the placeholder, or the one the previous patch would
    // give. A staff called Flute on a patch Flute becomes Oboe when Oboe is chosen, while one the
    // user named Solo keeps its name.
    const bool follows = name.empty() || name == oldName || name == kUnknownName;
    m_patchNumber->setText(QString::number(patch + 1));
    m_patchName->setText(m_patches->GetPatchName(patch));
    std::string newName, newAbbreviation;
    if (follows && GetPatchNames(patch, newName, newAbbreviation)) {
        m_name->setText(QString::fromStdString(newName));
        m_abbreviation->setText(QString::fromStdString(newAbbreviation));
        NameAndAbbrChanged(m_name->text(), m_abbreviation->text());
    }
    // Must precede the drum updates, since all three below depend on m_drum, which this may turn
    // on.
    DetectDrumPatch();
    FillDrumInstruments();
    UpdateDrumControls();
    FitHeight();
    UpdateAudition();
}

// Only ever turns the drum flag on; a patch without drum notes leaves it as it is. The program is
// looked up directly because the fallback in FindPatchProgram would answer for a different patch.
void COneTrackSetupDlg::DetectDrumPatch() {
    const KE::CMidiBank* bank = Bank();
    const KE::CMidiProgram* program = bank ? bank->FindProgram(m_patch) : nullptr;
    if (!program || !program->HasDrumNotes()) return;
    m_drum = true;
    m_drumCheck->setChecked(true);
}

void COneTrackSetupDlg::OnDeviceChosen(int index) {
    m_changed = true;
    // The bank fields are read while the old device is still current; if one is refused, m_device
    // is not changed.
    if (!ReadControls()) return;
    auto* device = static_cast<KE::CMidiDevice*>(m_devices->itemData(index).value<void*>());
    // Set ahead of FillBanks, which fills the combo before it sets the method itself.
    m_bankEditor->SetMethod(device ? device->GetBankSelectMethod() : 0, false);
    m_device = device;
    FillBanks();
    // The patch number is kept and looked up anew in the new device's bank, so its name can change
    // or become blank.
    ShowPatch(m_patch);
    DetectDrumPatch();
    UpdateDrumControls();
    FitHeight();
}

void COneTrackSetupDlg::OnChannelChosen(int index) {
    m_changed = true;
    m_channel = index >= 0 ? m_channels->itemData(index).toInt() : 0;
    if (m_oneStaff) UpdateSharedChannel();
    UpdateAudition();
}

void COneTrackSetupDlg::OnBankChosen(int index) {
    m_changed = true;
    const auto* bank = m_bankEditor->Combo()->itemData(index).value<const KE::CMidiBank*>();
    // An item that carries no bank leaves the bank value as it was.
    if (bank) m_bankEditor->SetValue(bank->GetValue(), true);
    ShowPatch(m_patch);
    DetectDrumPatch();
    UpdateDrumControls();
    FitHeight();
}

// Runs at each keystroke. While the fields cannot be read, the patch list and the sound stay as
// they were. FillBanks is not used here because it would write the fields again while the user is
// typing.
void COneTrackSetupDlg::OnBankTyped() {
    m_changed = true;
    if (QComboBox* banks = m_bankEditor->Combo()) banks->setCurrentIndex(0);
    if (!m_bankEditor->DoDataExchange(false)) return;
    m_bankEditor->FillBankCombo(m_device, BankValue());
    ShowPatch(m_patch);
}

void COneTrackSetupDlg::UpdateAudition() {
    SStaffAudition sound;
    sound.device = m_device;
    // A channel outside 0 to 15 is auditioned on 0. In one-staff mode this includes the automatic
    // channel 16; in the window the lines below replace it with the device's first enabled
    // channel.
    sound.channel = m_channel >= 0 && m_channel < 16 ? m_channel : 0;
    // The window auditions an automatic channel where the device would play it.
    if (!m_oneStaff && m_channel == kAutomaticChannel && m_config && m_device)
        sound.channel = m_config->GetFirstEnabledChannel(m_device);
    sound.bankMethod = m_device ? m_device->GetBankSelectMethod() : 0;
    sound.bank = BankValue();
    sound.program = m_patch;
    sendStaffAudition(sound, m_config, staffSetupEngine(m_view), IsPlaying());
}

// Names the first playing staff in the current arrangement, other than this one, that has the same
// channel number. With no such staff, or a channel outside 0 to 15, the label is emptied.
void COneTrackSetupDlg::UpdateSharedChannel() {
    QString text;
    KE::CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    if (part && m_channel >= 0 && m_channel < 16) {
        KE::POSITION position = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(position, true); staff;
             staff = part->GetNextStaffDescription(position, false)) {
            const KE::CTrack* other = staff->GetTrack();
            if (!staff->GetPlays() || !other || other == m_track || other->GetMidiChannel() != m_channel) continue;
            text = QStringLiteral("(shared with %1)").arg(QString::fromStdString(other->GetName()));
            break;
        }
    }
    m_shared->setText(text);
}

void COneTrackSetupDlg::FitHeight() {
    // The group must be shown or hidden and the layout activated before sizeHint() is asked, or
    // the height would be that of the former state. The width is kept, and a dialog not yet
    // visible is not resized.
    m_drumGroup->setVisible(m_drum);
    if (layout()) layout()->activate();
    if (isVisible()) resize(width(), sizeHint().height());
}

void COneTrackSetupDlg::OnDrumClicked() {
    m_changed = true;
    if (IsPlaying() && m_view) m_view->StopPlayback(true, false);
    std::string oldName, oldAbbreviation;
    // The old name has to be taken before ReadControls changes m_drum, as the same patch gives a
    // different name for drums than for other instruments.
    GetPatchNames(m_patch, oldName, oldAbbreviation);
    ReadControls();
    const std::string name = m_name->text().toStdString();
    std::string newName, newAbbreviation;
    if ((name.empty() || name == oldName) && GetPatchNames(m_patch, newName, newAbbreviation)) {
        m_name->setText(QString::fromStdString(newName));
        m_abbreviation->setText(QString::fromStdString(newAbbreviation));
        NameAndAbbrChanged(m_name->text(), m_abbreviation->text());
    }
    if (m_track) {
        m_channel = m_track->GetMidiChannel();
        m_channels->setCurrentIndex(m_channel >= 0 && m_channel < 16 ? m_channel : -1);
        UpdateAudition();
    }
    FillDrumInstruments();
    UpdateDrumControls();
    FitHeight();
}

void COneTrackSetupDlg::OnStyleChosen(int style) {
    m_changed = true;
    if (style == 2 && m_track) {
        // Starts outside 1 to 127, so if no pitch is written here the drum list shows no
        // selection.
        int pitch = kNoDrumPitch;
        if (m_track->HasSeveralPitches(&pitch)) {
            CPromptService::Current().Ask(QString::fromLatin1(kSeveralPitchesText), EPromptButtons::Ok,
                                          EPromptIcon::Warning, this);
            // A staff with several pitches cannot become a single-drum staff, so the choice
            // returns to five lines whatever style was set before. setChecked does not emit
            // clicked, so this handler is not entered again.
            m_styles[0]->setChecked(true);
            m_drumStyle = 0;
            return;
        }
        ReadControls();
        m_drumPitch = pitch;
    } else {
        ReadControls();
    }
    FillDrumInstruments();
    UpdateDrumControls();
}

// Builds one item for each pitch from 1 to 127, so that item index plus one is the pitch. With
// notes at 35 and 38 the items are unnamed 1 to 34, named 35, unnamed 36 and 37, named 38, then
// unnamed to 127. This holds as long as the drum notes come in rising order from 1 up without
// repeats.
void COneTrackSetupDlg::FillDrumInstruments() {
    m_drumPitches->clear();
    // The list is filled even when it is disabled; only the one-line styles let the user choose
    // from it.
    const bool used = m_drum && m_drumStyle != 0 && !IsPlaying();
    m_drumPitches->setEnabled(used);
    m_drumHint->setText(!m_drum            ? QString()
                        : m_drumStyle == 1 ? QStringLiteral("(Select the default drum instrument at right)")
                        : m_drumStyle == 2 ? QStringLiteral("(Select the drum instrument at right)")
                                           : QString());
    const KE::CMidiProgram* program = FindPatchProgram(m_patch, m_drum);
    int next = 1;
    auto unnamedUpTo = [&](int last) {
        for (; next <= last; ++next)
            m_drumPitches->addItem(
                QStringLiteral("(%1) unnamed drum pitch #%2").arg(next, 3, 10, QLatin1Char('0')).arg(next), next);
    };
    if (program && program->GetDrumNotes())
        for (const KE::CDrumNote* note : *program->GetDrumNotes()) {
            const int pitch = note->GetPlaybackPitch();
            unnamedUpTo(pitch - 1);
            m_drumPitches->addItem(QStringLiteral("(%1) %2")
                                       .arg(pitch, 3, 10, QLatin1Char('0'))
                                       .arg(QString::fromStdString(note->GetName())),
                                   pitch);
            next = pitch + 1;
        }
    unnamedUpTo(127);
    const bool select = program && m_drumPitch >= 1 && m_drumPitch <= 127;
    m_drumPitches->setCurrentIndex(select ? m_drumPitch - 1 : -1);
}

void COneTrackSetupDlg::UpdateDrumControls() {
    const KE::CMidiProgram* program = FindPatchProgram(m_patch, m_drum);
    if (m_drum && m_drumStyle == 2 && program && program->HasDrumNotes()) {
        const KE::CDrumNote* note = program->FindDrumNote(m_drumPitch, true);
        // A pitch that has no drum note borrows the first note of the program, so a default
        // notehead can still be found.
        if (!note && program->GetDrumNotes()->GetCount()) note = program->GetDrumNotes()->GetAt(0);
        if (note && m_useDefaultNotehead) m_notehead = note->GetSymbol();
    } else if (m_drum && m_drumStyle == 2 && !program) {
        // FillDrumInstruments selects nothing when there is no program, so the stored pitch is
        // selected here.
        m_drumPitches->setCurrentIndex(m_drumPitch >= 1 && m_drumPitch <= 127 ? m_drumPitch - 1 : -1);
    }
    // The code must match exactly. An unlisted code leaves the list without a selection, and
    // ReadControls then keeps m_notehead unchanged.
    int selected = -1;
    for (int i = 0; i < m_noteheads->count(); ++i)
        if (m_noteheads->itemData(i).toInt() == m_notehead) selected = i;
    m_noteheads->setCurrentIndex(selected);
    const bool playing = IsPlaying();
    m_useDefault->setEnabled(!playing && m_drum);
    m_styles[0]->setEnabled(!playing && m_drum);
    m_styles[1]->setEnabled(!playing && m_drum);
    m_styles[2]->setEnabled(!playing && m_drum);
    // In the window, a staff that already existed and was no drum staff when loaded keeps its
    // notehead list disabled. One-staff mode has no such limit.
    const bool everDrum = m_load.drum || m_newStaff || m_oneStaff;
    m_noteheads->setEnabled(!playing && m_drum && !m_useDefaultNotehead && everDrum);
}

void COneTrackSetupDlg::OnDrumPitchChosen(int index) {
    m_changed = true;
    ReadControls();
    std::string oldName, oldAbbreviation;
    // The name for the old pitch is needed before m_drumPitch is overwritten. The general drum
    // name also counts as generated, so it gives way to the chosen instrument's name.
    GetPatchNames(m_patch, oldName, oldAbbreviation);
    m_drumPitch = m_drumPitches->itemData(index).toInt();
    const std::string name = m_name->text().toStdString();
    std::string newName, newAbbreviation;
    if ((name.empty() || name == oldName || name == kDrumsName) && GetPatchNames(m_patch, newName, newAbbreviation)) {
        m_name->setText(QString::fromStdString(newName));
        m_abbreviation->setText(QString::fromStdString(newAbbreviation));
        NameAndAbbrChanged(m_name->text(), m_abbreviation->text());
    }
    UpdateDrumControls();
}

void COneTrackSetupDlg::OnLiveNote(int status, int pitch, int) {
    m_changed = true;
    // The mask drops the channel, so 0x99 counts as a note-on just as 0x90 does. Pitch 0 is
    // refused because the drum list starts at 1.
    if ((status & 0xF0) != 0x90 || !m_drum || m_drumStyle != 2 || pitch < 1 || pitch > 127) return;
    m_drumPitch = pitch;
    FillDrumInstruments();
    UpdateDrumControls();
}

void COneTrackSetupDlg::OnMidiNote(int direction, WPARAM, int status, int, int key, int velocity) {
    if (direction == 0) OnLiveNote(status, key, velocity);
}

void COneTrackSetupDlg::OnMidiConfigChanged(KE::CMidiDeviceConfig*) { UpdateAudition(); }

// Writes the fields as they stand, so ReadControls must have succeeded first, as accept ensures;
// only the names and the comment are taken straight from the widgets. Each change is given the
// undo manager.
void COneTrackSetupDlg::ApplyToStaff() {
    KE::CTrack* track = m_track;
    if (!track) return;
    // Without a known device the track keeps the device name it has.
    if (m_device) track->SetOutputDeviceName(m_undo, m_device->GetName());
    // The window's grid writes names to the staff as they are edited.
    if (m_oneStaff) {
        track->SetName(m_undo, m_name->text().toStdString().c_str(), true);
        track->SetShortName(m_undo, m_abbreviation->text().toStdString());
    }
    track->SetInstrumentName(m_undo, m_comment->toPlainText().toStdString());
    KE::CConductor* conductor = m_song.GetConductor();
    if (m_oneStaff && conductor && track->GetEventStream()) {
        const auto end = conductor->GetSongEndTick();
        // Only a number that differs from the loaded one is written over the whole song, so
        // accepting the dialog with "Var" leaves a varying volume as it is.
        if (m_volumeNumeric && m_volumeValue != m_volume0)
            track->GetEventStream()->SetControllerValueInRange(m_undo, kVolumeController, m_volumeValue, 0, end,
                                                               kLevelMargin);
        if (m_panNumeric && m_panValue != m_pan0)
            track->GetEventStream()->SetControllerValueInRange(m_undo, kPanController, m_panValue, 0, end,
                                                               kLevelMargin);
    }
    track->SetMidiChannel(m_undo, m_channel);
    track->SetInstrumentSound(m_undo, BankValue(), m_patch, true);
    // Gives 1 line for drum styles 1 and 2, and 5 lines for style 0 and for staves that are not
    // drums.
    const int staffType = m_drum && m_drumStyle != 0 ? 1 : 5;
    track->SetDrumSettings(m_undo, m_drum, staffType, m_drumStyle != 2, m_drumPitch);
    track->SetNoteheadFromDrumMap(m_undo, m_useDefaultNotehead);
    track->SetDrumNotehead(m_undo, m_notehead);
    track->SetStaffLineCount(m_undo, staffType);
    const bool oneLine = m_drum && staffType == 1;
    const bool wasOneLine = m_load.drum && m_load.drumStyle != 0;
    // Clefs change only when the staff crosses between one-line drums and anything else. Going
    // from style 1 to 2 keeps them; going from style 2 to 0 sets the bass clef in all measures.
    // This keeps other clefs from being overwritten by an unrelated edit.
    if (oneLine != wasOneLine) {
        if (IsPlaying() && m_view) m_view->StopPlayback(true, false);
        const int last = track->GetMeasureCount() - 1;
        // A track without measures gives -1 here and is skipped.
        if (last >= 0) track->SetClefForMeasures(m_undo, 0, last, oneLine ? kOneLineDrumClef : kBassClef);
    }
}

void COneTrackSetupDlg::accept() {
    // A refused field leaves the dialog open and the track untouched.
    if (!ReadControls()) return;
    ApplyToStaff();
    CDialogWithHelp::accept();
}

void COneTrackSetupDlg::reject() {
    if (m_changed) {
        const EPromptAnswer answer = CPromptService::Current().Ask(QString::fromLatin1(kKeepChangesText),
                                                                   EPromptButtons::YesNo, EPromptIcon::Question, this);
        if (answer == EPromptAnswer::Yes) {
            // Goes through accept so that the fields are checked; if one is refused, the dialog
            // stays open and nothing is discarded.
            accept();
            return;
        }
    }
    // The track gets its loaded sound back, including a device name that LoadStaff may have
    // replaced with the default.
    if (m_oneStaff && m_track) {
        m_track->SetOutputDeviceName(m_undo, m_load.device);
        m_track->SetMidiChannel(m_undo, m_load.channel);
        m_track->SetInstrumentSound(m_undo, m_load.bank, m_load.program, true);
        // The fields are set back as well, because UpdateAudition sends from them and this returns
        // the device to the sound it had when the staff was loaded.
        m_patch = m_load.program;
        m_channel = m_load.channel;
        m_bankEditor->SetValue(m_load.bank, true);
        m_device = m_config ? m_config->FindDevice(m_load.device) : nullptr;
        UpdateAudition();
    }
    CDialogWithHelp::reject();
}

}  // namespace CX
