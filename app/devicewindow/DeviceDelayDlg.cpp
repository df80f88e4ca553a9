/*
 * Finds a device's output delay through runs of a test song that the supplied services play. In a
 * tap run, send times and tap times are collected from the same clock, and the end of the song
 * turns them into a delay. In a verify run the notes play with the entered delay while beats beep.
 * Both runs change the device's real hardware delay, so m_earlier keeps the value to put back for
 * each listed device, and accepting a delay replaces that saved value.
 */
#include "app/devicewindow/DeviceDelayDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

namespace {

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CDeviceDelayDlg::CDeviceDelayDlg(KE::CMidiDeviceConfig& config, KE::CMidiDevice* device, SServices services,
                                 QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_config(config), m_services(std::move(services)) {
    setObjectName(QStringLiteral("DeviceDelayDlg"));
    setWindowTitle(QStringLiteral("Tap in Device Delay"));
    setModal(false);
    // Serves as the time source in now() when no clock service is supplied.
    m_clock.start();
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Step 1"), this), row, 0);
    grid->addWidget(
        wrapped(QStringLiteral("Choose the playback device for which you wish to calibrate the delay."), this), row++,
        1, 1, 2);
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("PlaybackDevice"));
    grid->addWidget(new QLabel(QStringLiteral("Playback device:"), this), row, 1);
    grid->addWidget(m_devices, row++, 2);
    auto* tap = new QPushButton(QStringLiteral("Listen and tap wth INS key"), this);
    tap->setObjectName(QStringLiteral("Tap"));
    grid->addWidget(new QLabel(QStringLiteral("Step 2"), this), row, 0);
    grid->addWidget(tap, row, 1);
    grid->addWidget(
        wrapped(QStringLiteral("Use the INS key to tap in each beat as you hear it, not when you see it.\n\nIt may "
                               "help to close your eyes as you tap the INS key in time with the notes you hear.\n\nIt "
                               "is not necessary to tap in the first few beats."),
                this),
        row++, 2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Delay"));
    grid->addWidget(new QLabel(QStringLiteral("Delay (in msecs): "), this), row, 1);
    grid->addWidget(m_edit, row++, 2);
    m_noDelayLabel = wrapped(QString::fromLatin1(kNoDelayText), this);
    grid->addWidget(m_noDelayLabel, row++, 1, 1, 2);
    auto* verify = new QPushButton(QStringLiteral("Listen and verify"), this);
    verify->setObjectName(QStringLiteral("Verify"));
    grid->addWidget(new QLabel(QStringLiteral("Step 3"), this), row, 0);
    grid->addWidget(verify, row, 1);
    grid->addWidget(
        wrapped(QStringLiteral("Listen to the computer beeps as the notes play.  If the computer beeps come before or "
                               "after the note sounds, then repeat Step 2.\n\nIf you do not hear the computer beeps, "
                               "then watch the notes as they play.  If the highlighting comes before or after you "
                               "hear each note, then repeat Step 2."),
                this),
        row++, 2);
    auto* accept = new QPushButton(QStringLiteral("Accept delay value"), this);
    accept->setObjectName(QStringLiteral("AcceptDelay"));
    grid->addWidget(new QLabel(QStringLiteral("Step 4"), this), row, 0);
    grid->addWidget(accept, row, 1);
    grid->addWidget(
        wrapped(QStringLiteral("Accept the device delay value when you are satisifed with the timing."), this), row++,
        2);
    grid->addWidget(wrapped(QStringLiteral("NOTE:  You can edit the msec delay value here and repeat Step 3, instead "
                                           "of repeating Step 2."),
                            this),
                    row++, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDeviceDelayDlg::reject);
    grid->addWidget(buttons, row++, 0, 1, 3);
    connect(tap, &QPushButton::clicked, this, [this] { OnTap(); });
    connect(verify, &QPushButton::clicked, this, [this] { OnVerify(); });
    connect(accept, &QPushButton::clicked, this, [this] { OnAccept(); });
    // Insert anywhere in the program taps while a tap run plays.
    m_tapKey = new QShortcut(
        QKeySequence(Qt::Key_Insert), this, [this] { OnTestKey(Qt::Key_Insert); }, Qt::ApplicationShortcut);
    // The shortcut reaches the whole application, so it is on only during a tap run; otherwise it
    // would take Insert from other windows.
    m_tapKey->setEnabled(false);

    // Read before choose can change the default, so that reject can set it back.
    m_earlierDefault = config.GetStoredDefaultOutputDevice();
    if (!device) device = config.GetDefaultOutputDevice();
    int selected = -1;
    if (KE::CListMidiDeviceConnection* connections = config.GetConnections())
        for (KE::CMidiDeviceConnection* c : *connections) {
            const KE::CWindowsMidiPort* port = c->GetPort();
            KE::CMidiDevice* each = c->GetDevice();
            // Only a device that can be heard is offered: its port must be detected and have
            // output, and the connection must use that output.
            if (!each || !port || !port->IsDetected() || !port->HasOutput() || !c->GetUseOutput()) continue;
            // A device with several connections gets one entry.
            if (m_devices->findData(QVariant::fromValue(static_cast<void*>(each))) >= 0) continue;
            m_devices->addItem(QString::fromStdString(each->GetName()), QVariant::fromValue(static_cast<void*>(each)));
            m_earlier.emplace(each, each->GetHardwareDelay());
            if (each == device) selected = m_devices->count() - 1;
        }
    // Stays -1 when the wanted device is not in the list. m_device is then null, and no run starts
    // until the user picks a device.
    m_devices->setCurrentIndex(selected);
    if (selected >= 0) {
        m_device = device;
        m_delay = m_earlier[device];
        // The measurement wants the notes sent on time.
        device->SetHardwareDelay(0);
    }
    // The activated signal comes from the user's choices only, so filling the list above does not
    // run choose and change the default device.
    connect(m_devices, qOverload<int>(&QComboBox::activated), this, [this](int index) { choose(index); });
    if (CQVApp* app = GetQVApp()) {
        app->AddMidiNoteListener(this);
        m_listening = true;
    }
    refresh();
}

CDeviceDelayDlg::~CDeviceDelayDlg() {
    if (m_testing && m_services.stopTest) m_services.stopTest();
    // The application was given a pointer to this dialog, which must be withdrawn before the
    // object is gone.
    if (m_listening)
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
    // Whatever was not accepted goes back to what it was.
    for (const auto& [device, delay] : m_earlier) device->SetHardwareDelay(delay);
}

qint64 CDeviceDelayDlg::now() const { return m_services.clock ? m_services.clock() : m_clock.elapsed(); }

void CDeviceDelayDlg::refresh() {
    m_edit->setText(QString::number(m_delay));
    m_noDelayLabel->setVisible(m_noDelay);
}

// Gives the previous device its saved delay back before zeroing the new one, so a change of device
// leaves no altered delay behind. Every listed device has an entry in m_earlier, so the lookups
// here find the real saved values.
void CDeviceDelayDlg::choose(int index) {
    auto* device = static_cast<KE::CMidiDevice*>(m_devices->itemData(index).value<void*>());
    if (!device || device == m_device) return;
    if (m_device) m_device->SetHardwareDelay(m_earlier[m_device]);
    m_device = device;
    m_delay = m_earlier[device];
    device->SetHardwareDelay(0);
    m_config.SetDefaultOutputDevice(device);
    if (m_services.setPlayAlong) m_services.setPlayAlong(device);
    if (m_services.repaintConfigView) m_services.repaintConfigView();
    refresh();
}

// Moves the edited text into m_delay if it is a whole number from 0 to kMaxDelay; otherwise
// m_delay keeps its value and the field gets the focus. "abc" brings the integer message, "501"
// the range message with 0 and 500 filled in.
bool CDeviceDelayDlg::readDelay() {
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    if (!ok || value < 0 || value > kMaxDelay) {
        CPromptService::Current().Ask(
            ok ? QString::fromLatin1(kRangeMessage).arg(0).arg(kMaxDelay) : QString::fromLatin1(kIntegerMessage),
            EPromptButtons::Ok, EPromptIcon::Warning, this);
        m_edit->setFocus();
        return false;
    }
    m_delay = value;
    return true;
}

// Shared by both buttons and works as a toggle: while a run plays, pressing either one stops it
// and returns, so a new run takes another press.
void CDeviceDelayDlg::start(bool tap) {
    if (m_testing) {
        if (m_services.stopTest) m_services.stopTest();
        m_testing = false;
        m_tapKey->setEnabled(false);
        return;
    }
    if (tap) {
        // Times left from an earlier run would otherwise be paired with the new ones.
        m_sent.fill(0);
        m_taps.clear();
    }
    if ((m_services.isSequencerRunning && m_services.isSequencerRunning()) || !m_device) return;
    if (!tap && !readDelay()) return;
    // A tap run measures from nothing; a verify run plays with the delay.
    m_device->SetHardwareDelay(tap ? 0 : m_delay);
    if (!m_services.startTest || !m_services.startTest(m_device)) return;
    // Set only once the song has started, so a failed start leaves the dialog idle and taps, notes
    // and beats stay ignored.
    m_testing = true;
    m_tapMode = tap;
    m_tapKey->setEnabled(tap);
    if (!tap) hide();
}

void CDeviceDelayDlg::OnTap() { start(true); }
void CDeviceDelayDlg::OnVerify() { start(false); }

bool CDeviceDelayDlg::OnTestKey(int key) {
    if (!m_testing || !m_tapMode || key != Qt::Key_Insert) return false;
    m_taps.push_back(now());
    return true;
}

void CDeviceDelayDlg::OnBeat() {
    if (!m_testing || m_tapMode) return;
    if (m_services.beep)
        m_services.beep();
    else
        QApplication::beep();
}

// Notes the send time of the test song's keys. A note-on with velocity 0 means note-off in MIDI
// and is skipped. With kFirstKey 60 and kKeyCount 13 the keys are 60 to 72, so key 64 fills
// m_sent[4]; a repeated key keeps its latest time.
void CDeviceDelayDlg::OnMidiNote(int direction, WPARAM, int status, int, int key, int velocity) {
    if (direction != 1 || !m_testing || !m_tapMode || status != 0x90 || velocity <= 0) return;
    if (key >= kFirstKey && key < kFirstKey + kKeyCount) m_sent[size_t(key - kFirstKey)] = now();
}

void CDeviceDelayDlg::OnTestEnded() {
    const bool wasTap = m_tapMode;
    m_testing = false;
    m_tapKey->setEnabled(false);
    if (!wasTap) show();
    // Between runs the chosen device stays at 0; the measured value reaches it only through a
    // verify run or OnAccept.
    if (m_device) m_device->SetHardwareDelay(0);
    if (wasTap) ComputeDelay(m_sent, m_taps, m_delay, m_noDelay);
    refresh();
}

// Pairs each sent note with the first remaining tap from 100 ms before it to 500 ms after it.
// Notes are visited in key order and the tap position only moves forward, so the method relies on
// send times that rise with the key, as in an ascending scale.
bool CDeviceDelayDlg::ComputeDelay(const std::array<qint64, kKeyCount>& sent, const std::vector<qint64>& taps,
                                   int& delay, bool& noDelay) {
    std::vector<qint64> samples;
    size_t at = 0;
    for (qint64 t : sent) {
        if (t == 0) continue;
        while (at < taps.size() && taps[at] < t - 100) ++at;
        // The tap stays for the next note: one tap may answer two close notes.
        if (at < taps.size() && taps[at] <= t + 500) samples.push_back(taps[at] - t);
    }
    if (samples.empty()) return false;
    // Only the last three samples count, since the first beats may be tapped badly or not at all.
    // Sends at 1000, 1500, 2000 and 2500 with taps at 1080, 1590, 2100 and 2610 give 80, 90, 100
    // and 110; the last three sum to 300, so the delay is 100.
    const size_t count = std::min<size_t>(3, samples.size());
    qint64 sum = 0;
    for (size_t i = samples.size() - count; i < samples.size(); ++i) sum += samples[i];
    // A negative sum means the taps came ahead of the notes on average: -20, 5 and 3 give -12,
    // reported as no delay. Otherwise the division drops the fraction, and as no sample exceeds
    // 500 the result stays within kMaxDelay.
    if (sum < 0) {
        noDelay = true;
        delay = 0;
    } else {
        noDelay = false;
        delay = int(sum / qint64(count));
    }
    return true;
}

void CDeviceDelayDlg::OnAccept() {
    if (!readDelay() || !m_device) return;
    m_device->SetHardwareDelay(m_delay);
    // The destructor writes every saved delay back, so the accepted value must replace the saved
    // one or it would be undone when the dialog goes.
    m_earlier[m_device] = m_delay;
    // The default device chosen here stays.
    m_earlierDefault = m_device;
    if (m_testing && m_services.stopTest) m_services.stopTest();
    m_testing = false;
    done(QDialog::Accepted);
}

void CDeviceDelayDlg::reject() {
    // Done here as well as in the destructor, because the dialog object can live on after it
    // closes.
    for (const auto& [device, delay] : m_earlier) device->SetHardwareDelay(delay);
    if (m_earlierDefault && m_earlierDefault != m_config.GetStoredDefaultOutputDevice()) {
        m_config.SetDefaultOutputDevice(m_earlierDefault);
        if (m_services.repaintConfigView) m_services.repaintConfigView();
    }
    if (m_testing && m_services.stopTest) m_services.stopTest();
    m_testing = false;
    if (m_services.isSequencerRunning && m_services.isSequencerRunning()) return;
    CDialogWithHelp::reject();
}

}  // namespace CX
