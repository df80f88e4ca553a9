/*
 * Lists the playback devices that can sound now, makes the user's pick the default, and lights two
 * lamps from the notes passing through the program. The list is filled from the configuration's
 * connections, and the test, the playback rename, the import and OK read their device back from
 * the selected entry. Two stored ports decide which notes light which lamp: the output port
 * follows the selection, the input port follows the instrument played last. Work outside the
 * dialog goes through the service callbacks, each of which may be left empty. The default device
 * found at the start is kept so that Cancel can restore it and OK can tell whether it changed.
 */
#include "app/devicewindow/QuickMidiDeviceSetupDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

// A light in a grey box: bright while on.
void ShowLight(QLabel* light, bool on, const QColor& bright, const QColor& dim) {
    light->setStyleSheet(QStringLiteral("background: #c0c0c0; border: 1px solid gray;"));
    // The lamp is a disc character coloured by rich text, so switching it only replaces the
    // label's text. For the playback lamp, on gives #00ff00 and off gives #008000.
    light->setText(
        QStringLiteral("<span style='color:%1; font-size:16px;'>\u25CF</span>").arg((on ? bright : dim).name()));
}

}  // namespace

// The widgets come first, then the list, and the note listener last, because filling needs the
// combo box and OnMidiNote writes to the labels.
CQuickMidiDeviceSetupDlg::CQuickMidiDeviceSetupDlg(KE::CMidiDeviceConfig& config, SServices services, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_config(&config), m_services(std::move(services)) {
    setObjectName(QStringLiteral("QuickMidiDeviceSetupDlg"));
    setWindowTitle(QStringLiteral("Quick MIDI Device Setup"));
    // Modeless, so the rest of the program stays usable while the dialog is open.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* playback = new QGroupBox(QStringLiteral("Select MIDI Playback Device"), this);
    auto* pg = new QGridLayout(playback);
    m_devices = new QComboBox(playback);
    m_devices->setObjectName(QStringLiteral("PlaybackDevice"));
    m_playbackLight = new QLabel(playback);
    m_playbackLight->setFixedSize(28, 22);
    m_playbackLight->setAlignment(Qt::AlignCenter);
    pg->addWidget(m_devices, 0, 0, 1, 3);
    pg->addWidget(m_playbackLight, 0, 3);
    auto* test = new QPushButton(QStringLiteral("Test Playback"), playback);
    auto* rename = new QPushButton(QStringLiteral("Rename Device"), playback);
    auto* import = new QPushButton(QStringLiteral("Import Sound Names"), playback);
    auto* tapIn = new QPushButton(QStringLiteral("Tap in Device Delay"), playback);
    pg->addWidget(test, 1, 0);
    pg->addWidget(rename, 1, 1);
    pg->addWidget(import, 1, 2);
    pg->addWidget(tapIn, 1, 3);
    layout->addWidget(playback);
    auto* recording = new QGroupBox(QStringLiteral("Detect MIDI Recording Device"), this);
    auto* rg = new QGridLayout(recording);
    rg->addWidget(new QLabel(QStringLiteral("Test by playing your"), recording), 0, 0);
    m_recordingName = new QLabel(recording);
    m_recordingName->setObjectName(QStringLiteral("RecordingDevice"));
    rg->addWidget(m_recordingName, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("instrument."), recording), 0, 2);
    m_recordingLight = new QLabel(recording);
    m_recordingLight->setFixedSize(28, 22);
    m_recordingLight->setAlignment(Qt::AlignCenter);
    rg->addWidget(m_recordingLight, 0, 3);
    auto* renameRecording = new QPushButton(QStringLiteral("Rename Device"), recording);
    rg->addWidget(renameRecording, 1, 3);
    auto* advice = new QLabel(QStringLiteral("If Cantrix does not automatically detect the recording device when you "
                                             "play on your MIDI instrument, then click the Help button for advice."),
                              recording);
    advice->setWordWrap(true);
    rg->addWidget(advice, 2, 0, 1, 4);
    layout->addWidget(recording);
    layout->addWidget(MakeButtonBox());
    ShowLight(m_playbackLight, false, QColor(0, 255, 0), QColor(0, 128, 0));
    ShowLight(m_recordingLight, false, QColor(255, 0, 0), QColor(128, 0, 0));
    connect(test, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(rename, &QPushButton::clicked, this, [this] { OnRenamePlayback(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(tapIn, &QPushButton::clicked, this, [this] { OnTapIn(); });
    connect(renameRecording, &QPushButton::clicked, this, [this] { OnRenameRecording(); });
    // The activated signal comes only from a choice by the user. The setCurrentIndex calls in fill
    // and choose do not raise it, so refilling the list never changes the default device.
    connect(m_devices, qOverload<int>(&QComboBox::activated), this, [this](int index) { choose(index); });
    // The buttons and the list would take Space for themselves.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // Taken before the user can choose anything, since choose overwrites the configuration's
    // default at once.
    m_startDefault = config.GetDefaultOutputDevice();
    fill(m_startDefault);
    if (CQVApp* app = GetQVApp()) {
        app->AddMidiNoteListener(this);
        m_listening = true;
    }
}

// Removes the listener only if the constructor added it, and asks for the application again
// because it may be gone by now.
CQuickMidiDeviceSetupDlg::~CQuickMidiDeviceSetupDlg() {
    if (m_listening)
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
}

void CQuickMidiDeviceSetupDlg::tell(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, this);
}

// Null while nothing is selected. The entry holds a plain pointer stored as void*, so it must be
// cast back to the same type that fill put in; the list does not own the device.
KE::CMidiDevice* CQuickMidiDeviceSetupDlg::SelectedDevice() const {
    return m_devices->currentIndex() < 0 ? nullptr
                                         : static_cast<KE::CMidiDevice*>(m_devices->currentData().value<void*>());
}

// Rebuilds the list and selects the given device, without touching the configuration's default. A
// null device, or one that is not listed, leaves nothing selected.
void CQuickMidiDeviceSetupDlg::fill(KE::CMidiDevice* select) {
    m_devices->clear();
    int selected = -1;
    if (KE::CListMidiDeviceConnection* connections = m_config->GetConnections())
        for (KE::CMidiDeviceConnection* c : *connections) {
            const KE::CWindowsMidiPort* port = c->GetPort();
            KE::CMidiDevice* device = c->GetDevice();
            // A device is offered only if its connection has a detected port with an output and
            // the output is in use.
            if (!device || !port || !port->IsDetected() || !port->HasOutput() || !c->GetUseOutput()) continue;
            m_devices->addItem(QString::fromStdString(device->GetName()),
                               QVariant::fromValue(static_cast<void*>(device)));
            // The entry just added is the last one, so with three entries its index is 2. A device
            // listed through two connections ends up selected at the later one.
            if (device == select) selected = m_devices->count() - 1;
        }
    // Needed even for -1, because a combo box selects its first entry by itself when it is filled
    // from empty.
    m_devices->setCurrentIndex(selected);
    KE::CMidiDevice* device = SelectedDevice();
    // Read after the selection is set, so that the playback lamp listens to the port of the device
    // now shown.
    m_output = device ? m_config->GetOutputPortOfDevice(*device) : nullptr;
}

// Applies a choice at once, so that the device can be tried out before OK. The play-along sound is
// set without being remembered; accept sets it again as remembered, and reject has the remembered
// one sent again.
void CQuickMidiDeviceSetupDlg::choose(int index) {
    m_devices->setCurrentIndex(index);
    KE::CMidiDevice* device = SelectedDevice();
    if (!device) return;
    m_config->SetDefaultOutputDevice(device);
    // Without this the playback lamp would go on following the port of the device chosen before.
    m_output = m_config->GetOutputPortOfDevice(*device);
    if (m_services.setPlayAlong) m_services.setPlayAlong(device, false);
    if (m_services.relayoutConfigView) m_services.relayoutConfigView();
}

void CQuickMidiDeviceSetupDlg::OnTest() {
    // The same button starts and stops the test, so a running test is dealt with before the
    // selection or the sequencer is looked at.
    if (m_services.isTestPlaying && m_services.isTestPlaying()) {
        if (m_services.stopTest) m_services.stopTest();
        return;
    }
    KE::CMidiDevice* device = SelectedDevice();
    if (!device || (m_services.isSequencerRunning && m_services.isSequencerRunning())) return;
    if (m_services.startTest) m_services.startTest(device);
}

// Puts the new name into the texts already shown instead of refilling, so the selection and the
// output port stay as they are. The old name must be passed in, because the device already carries
// the new one.
void CQuickMidiDeviceSetupDlg::renamed(const QString& before, KE::CMidiDevice* device) {
    const QString after = QString::fromStdString(device->GetName());
    for (int i = 0; i < m_devices->count(); ++i)
        if (m_devices->itemText(i).startsWith(before)) m_devices->setItemText(i, after);
    if (m_recordingName->text() == before) m_recordingName->setText(after);
    activateWindow();
}

void CQuickMidiDeviceSetupDlg::OnRenamePlayback() {
    KE::CMidiDevice* device = SelectedDevice();
    if (!device || !m_services.renameDevice) return;
    // Saved before the service runs, since afterwards the device can only give its new name.
    const QString before = QString::fromStdString(device->GetName());
    if (m_services.renameDevice(device)) renamed(before, device);
}

void CQuickMidiDeviceSetupDlg::OnRenameRecording() {
    const QString name = m_recordingName->text();
    // The label's text is the only record of the recording device, so the device is found again by
    // name. Until a played note has filled the label there is nothing to rename.
    KE::CMidiDevice* device = name.isEmpty() ? nullptr : m_config->FindDevice(name.toStdString());
    if (!device || !m_services.renameDevice) return;
    if (m_services.renameDevice(device)) renamed(name, device);
}

void CQuickMidiDeviceSetupDlg::OnImport() {
    KE::CMidiDevice* device = SelectedDevice();
    if (!device) {
        tell(QString::fromLatin1(kChooseForImport));
        return;
    }
    KE::CMidiDevice* imported = m_services.importSoundNames ? m_services.importSoundNames(device) : nullptr;
    // Null means that no device was imported, and the list and selection stay untouched.
    if (!imported) return;
    fill(imported);
    if (m_services.relayoutConfigView) m_services.relayoutConfigView();
}

void CQuickMidiDeviceSetupDlg::OnTapIn() {
    // Uses the configuration's default device, which choose has already set to the user's pick.
    if (m_services.tapInDelay) m_services.tapInDelay(m_config->GetDefaultOutputDevice());
}

// The meaning of port depends on the direction: for input (0) it is a key that inputPortOf turns
// into a port, otherwise it is the address of an output port.
void CQuickMidiDeviceSetupDlg::OnMidiNote(int direction, WPARAM port, int status, int, int, int velocity) {
    // In MIDI a note-on with velocity 0 ends a note. So 0x90 with velocity 64 lights the lamp,
    // while 0x90 with velocity 0 or a status of 0x80 puts it out.
    const bool on = status == 0x90 && velocity > 0;
    if (direction == 0) {
        KE::CWindowsMidiPort* from = m_services.inputPortOf ? m_services.inputPortOf(port) : nullptr;
        // The connections are searched only when another port starts to play, not for each note.
        if (from && from != m_recordingPort) {
            // The device played through this port names the recording device.
            if (KE::CListMidiDeviceConnection* connections = m_config->GetConnections())
                for (KE::CMidiDeviceConnection* c : *connections)
                    if (c->GetPort() == from && c->GetDevice()) {
                        m_recordingName->setText(QString::fromStdString(c->GetDevice()->GetName()));
                        break;
                    }
            m_recordingPort = from;
        }
        if (from && from == m_recordingPort) {
            m_recordingOn = on;
            ShowLight(m_recordingLight, on, QColor(255, 0, 0), QColor(128, 0, 0));
        }
        return;
    }
    // The value is only compared as an address, never followed.
    if (reinterpret_cast<KE::CMidiOutPort*>(port) == m_output) {
        m_playbackOn = on;
        ShowLight(m_playbackLight, on, QColor(0, 255, 0), QColor(0, 128, 0));
    }
}

void CQuickMidiDeviceSetupDlg::playOrStop(bool repeated) {
    // A held key starts or stops once.
    if (!repeated && m_services.playOrStop) m_services.playOrStop();
}

// Handles Space when the dialog itself receives the key; the event filter covers its child
// widgets. Other keys keep the base dialog's handling.
void CQuickMidiDeviceSetupDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        playOrStop(event->isAutoRepeat());
        event->accept();
        return;
    }
    CDialogWithHelp::keyPressEvent(event);
}

bool CQuickMidiDeviceSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress) playOrStop(key->isAutoRepeat());
            // The release is swallowed along with the press, because a focused button would
            // otherwise still react to Space. Space with a modifier is passed on.
            return true;
        }
    }
    return CDialogWithHelp::eventFilter(watched, event);
}

void CQuickMidiDeviceSetupDlg::OnMidiConfigChanged(KE::CMidiDeviceConfig* config) {
    if (!config) {
        // Nothing left to choose from: the dialog goes as it is.
        hide();
        // Deletion waits for the event loop, so the object still exists while this call returns.
        // Neither accept nor reject runs, and no default is restored.
        deleteLater();
        return;
    }
    if (config != m_config) {
        // Cancel must go back to a default of the new configuration, not to one of the
        // configuration just left.
        m_config = config;
        m_startDefault = config->GetDefaultOutputDevice();
    } else if (m_startDefault) {
        // A device removed meanwhile cannot come back on Cancel.
        KE::CMidiDeviceConfigManager* manager = config->GetConfigManager();
        KE::CListMidiDevice* devices = manager ? manager->GetDevices() : nullptr;
        // The remembered pointer is looked for by address only and not followed, because its
        // device may no longer exist.
        if (!devices || std::find(devices->begin(), devices->end(), m_startDefault) == devices->end())
            m_startDefault = nullptr;
    }
    // The list shows the set-up as it is now, with its default device chosen.
    fill(m_config->GetDefaultOutputDevice());
}

void CQuickMidiDeviceSetupDlg::accept() {
    KE::CMidiDevice* device = SelectedDevice();
    if (!device) {
        tell(QString::fromLatin1(kChooseDevice));
        return;
    }
    // Set again because a device selected by fill, for example after an import, has not passed
    // through choose.
    m_config->SetDefaultOutputDevice(device);
    if (m_services.setPlayAlong) m_services.setPlayAlong(device, true);
    // The question appears only if the default differs from the one at the start and a song is
    // active; the tests stand in that order so that no needless prompt is shown.
    if (device != m_startDefault && m_services.hasActiveSong && m_services.hasActiveSong() &&
        CPromptService::Current().Ask(
            QString::fromLatin1(kAssignQuestion).arg(QString::fromStdString(device->GetName())), EPromptButtons::YesNo,
            EPromptIcon::Question, this) == EPromptAnswer::Yes &&
        m_services.assignDeviceToSong)
        m_services.assignDeviceToSong(device);
    if (m_services.relayoutConfigView) m_services.relayoutConfigView();
    CDialogWithHelp::accept();
}

// A running test is stopped first, even if the sequencer then keeps the dialog open.
void CQuickMidiDeviceSetupDlg::reject() {
    if (m_services.isTestPlaying && m_services.isTestPlaying() && m_services.stopTest) m_services.stopTest();
    if (m_services.isSequencerRunning && m_services.isSequencerRunning()) return;
    // Without a remembered default the present one is left in place. The default goes back before
    // the configuration view lays out, so that the view can show it.
    if (m_startDefault) m_config->SetDefaultOutputDevice(m_startDefault);
    if (m_services.resendPlayAlong) m_services.resendPlayAlong();
    if (m_services.relayoutConfigView) m_services.relayoutConfigView();
    CDialogWithHelp::reject();
}

}  // namespace CX
