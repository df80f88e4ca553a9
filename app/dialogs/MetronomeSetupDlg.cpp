/*
 * Edits the metronome's sound in the device configuration and lets the user hear it before
 * deciding. The constructor takes a snapshot of the configured sound as m_opening and fills the
 * controls from it; ReadControls goes the other way and feeds both ToggleAudition and accept. An
 * audition writes its trial values into the shared configuration itself, so Cancel and closing put
 * the snapshot back through restoreSound. While m_auditioning is set, m_metronomeBefore holds the
 * playback switch to return to, whether the audition ends by a button, by the window closing or by
 * the poll timer noticing.
 */
#include "app/dialogs/MetronomeSetupDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/AppSettings.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/foundation/GeneralMidi.h"

namespace CX {

namespace {

// One pointer shared by the whole program. QPointer turns null by itself when the dialog is
// destroyed, so the destructor has nothing to unregister.
QPointer<CMetronomeDlg>& openDialog() {
    static QPointer<CMetronomeDlg> open;
    return open;
}

// Devices connected for output in the configuration, each once, in order.
std::vector<KE::CMidiDevice*> outputDevices(const KE::CMidiDeviceConfig& config) {
    std::vector<KE::CMidiDevice*> out;
    if (!config.GetConnections()) return out;
    for (KE::CMidiDeviceConnection* c : *config.GetConnections()) {
        KE::CMidiDevice* device = c ? c->GetDevice() : nullptr;
        // Several connections may share a device, so connections to A, B, A give the list A, B.
        if (device && c->GetUseOutput() && device->HasOutput() &&
            std::find(out.begin(), out.end(), device) == out.end())
            out.push_back(device);
    }
    return out;
}

// While an audition is polled, its natural end can go unnoticed for up to about a quarter of a
// second.
constexpr int kPollMs = 250;

}  // namespace

// Reads the same ten values that ApplyTo writes. A field added to one must be added to the other,
// or restoreSound compares and restores an incomplete sound.
CMetronomeDlg::SSound CMetronomeDlg::SSound::Of(const KE::CMidiDeviceConfig& config) {
    SSound s;
    s.beep = config.GetMetronomeUsesBeep();
    s.device = config.GetMetronomeDevice();
    s.channel = config.GetMetronomeChannel();
    s.downPitch = config.GetDownBeatPitch();
    s.primaryPitch = config.GetPrimaryBeatPitch();
    s.secondaryPitch = config.GetSecondaryBeatPitch();
    s.downLoudness = config.GetDownBeatLoudness();
    s.primaryLoudness = config.GetPrimaryBeatLoudness();
    s.secondaryLoudness = config.GetSecondaryBeatLoudness();
    s.length = config.GetMetronomeLength();
    return s;
}

void CMetronomeDlg::SSound::ApplyTo(KE::CMidiDeviceConfig& config) const {
    config.SetMetronomeUsesBeep(beep);
    config.SetMetronome(device, channel, downPitch, primaryPitch, secondaryPitch, downLoudness, primaryLoudness,
                        secondaryLoudness, length);
}

QString CMetronomeDlg::PitchText(int pitch) {
    int low = 0, high = 0;
    KE::GetGMDrumNoteRange(low, high);
    QString text = QStringLiteral("(%1) ").arg(pitch);
    if (pitch >= low && pitch <= high) return text + QString::fromStdString(KE::GetGMDrumName(pitch));
    return text + QStringLiteral("real pitch if not %1 to %2").arg(low).arg(high);
}

CMetronomeDlg::CMetronomeDlg(KE::CMidiDeviceConfig& config, CAppSettings* settings, SServices services, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_config(config),
      m_settings(settings),
      m_services(std::move(services)),
      m_opening(SSound::Of(config)) {
    setWindowTitle(QStringLiteral("Metronome Setup"));
    setModal(false);
    // From here on FocusIfOpen and OpenDialog find this dialog, even before it is shown.
    openDialog() = this;
    auto* layout = new QVBoxLayout(this);

    auto* onOff = new QGroupBox(QStringLiteral("Is metronone on or off by default?"), this);
    auto* onOffLayout = new QVBoxLayout(onOff);
    m_playback = new QCheckBox(QStringLiteral("Metronome is on during playback"), onOff);
    m_recording = new QCheckBox(QStringLiteral("Metronome is on during recording"), onOff);
    onOffLayout->addWidget(m_playback);
    onOffLayout->addWidget(m_recording);
    // Without settings the playback switch starts off and the recording switch on.
    m_playback->setChecked(settings ? settings->Get(ESetting::HearMetronomeDuringPlayback) != 0 : false);
    m_recording->setChecked(settings ? settings->Get(ESetting::HearMetronomeDuringRecording) != 0 : true);
    layout->addWidget(onOff);

    auto* source = new QGroupBox(QStringLiteral("Metronome Sound Source"), this);
    auto* grid = new QGridLayout(source);
    m_beep = new QRadioButton(QStringLiteral("Use computer beep sound"), source);
    m_midi = new QRadioButton(QStringLiteral("Use MIDI device"), source);
    (m_opening.beep ? m_beep : m_midi)->setChecked(true);
    grid->addWidget(m_beep, 0, 0, 1, 3);
    grid->addWidget(m_midi, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("MIDI Device:"), source), 2, 0);
    m_device = new QComboBox(source);
    for (KE::CMidiDevice* device : outputDevices(config))
        m_device->addItem(QString::fromStdString(device->GetName()), QVariant::fromValue(static_cast<void*>(device)));
    // A configured device that is not among the listed outputs, or none at all, gives index -1:
    // nothing is selected, and ReadControls then reports a null device.
    m_device->setCurrentIndex(m_device->findData(QVariant::fromValue(static_cast<void*>(m_opening.device))));
    grid->addWidget(m_device, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("MIDI Channel:"), source), 3, 0);
    m_channel = new QComboBox(source);
    // The texts count from 1 but the data from 0, so the item "10" stands for channel value 9.
    for (int c = 0; c < 16; ++c) m_channel->addItem(QString::number(c + 1), c);
    // Items are in channel order, so the channel value is also its index; a value outside 0 to 15
    // shows the first channel.
    m_channel->setCurrentIndex(m_opening.channel >= 0 && m_opening.channel < 16 ? m_opening.channel : 0);
    grid->addWidget(m_channel, 3, 1);
    auto* channelNote = new QLabel(QStringLiteral("Use channel 10 for percussion sounds on MIDI soundcards."), source);
    channelNote->setWordWrap(true);
    grid->addWidget(channelNote, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Length of Metronome Sound:"), source), 4, 0);
    m_length = new QLineEdit(QString::number(m_opening.length), source);
    m_length->setMaximumWidth(80);
    grid->addWidget(m_length, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("ticks"), source), 4, 2);

    grid->addWidget(new QLabel(QStringLiteral("(Pitch Number) Percussion Sound"), source), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Loudness"), source), 5, 2);
    const char* beats[3] = {"Down Beat:", "Primary Beat:", "Secondary Beat:"};
    const int pitches[3] = {m_opening.downPitch, m_opening.primaryPitch, m_opening.secondaryPitch};
    const int loudness[3] = {m_opening.downLoudness, m_opening.primaryLoudness, m_opening.secondaryLoudness};
    for (int b = 0; b < 3; ++b) {
        grid->addWidget(new QLabel(QString::fromLatin1(beats[b]), source), 6 + b, 0);
        m_pitch[b] = new QComboBox(source);
        // One item for each pitch from 0 to 127 makes the index equal the pitch, which
        // ReadControls relies on. Filtering or sorting this list would break that.
        for (int p = 0; p < 128; ++p) m_pitch[b]->addItem(PitchText(p));
        // A pitch outside the list is shown as no selection, which ReadControls reads as 0.
        m_pitch[b]->setCurrentIndex(pitches[b] >= 0 && pitches[b] < 128 ? pitches[b] : -1);
        grid->addWidget(m_pitch[b], 6 + b, 1);
        m_loudness[b] = new QLineEdit(QString::number(loudness[b]), source);
        m_loudness[b]->setMaximumWidth(80);
        grid->addWidget(m_loudness[b], 6 + b, 2);
    }
    layout->addWidget(source);

    m_audition = new QPushButton(QStringLiteral("Audition"), this);
    auto* auditionRow = new QHBoxLayout;
    auditionRow->addWidget(m_audition);
    auditionRow->addStretch(1);
    layout->addLayout(auditionRow);
    layout->addWidget(MakeButtonBox());
    connect(m_audition, &QPushButton::clicked, this, &CMetronomeDlg::ToggleAudition);

    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    // The timer runs only between ToggleAudition and the end of the audition; a false answer from
    // the service means that playback ended without the button.
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (m_auditioning && m_services.auditionPlaying && !m_services.auditionPlaying()) OnAuditionStopped();
    });
}

CMetronomeDlg::~CMetronomeDlg() {
    // The child widgets still exist while this body runs, so endAudition can touch the timer and
    // the button. The sound in the configuration is left as it is.
    if (m_auditioning) endAudition(false);
}

bool CMetronomeDlg::FocusIfOpen() {
    CMetronomeDlg* open = openDialog();
    if (!open) return false;
    // A dialog that is hidden but not yet destroyed is found too, so it has to be shown before it
    // can be raised.
    open->show();
    open->raise();
    open->activateWindow();
    return true;
}

CMetronomeDlg* CMetronomeDlg::OpenDialog() { return openDialog(); }

void CMetronomeDlg::ShowAtLowerRightOf(QWidget* main) {
    // The position is computed back from the dialog's own size, so the layout must settle that
    // size first.
    adjustSize();
    if (main) {
        const QRect outer = main->frameGeometry();
        const QRect inner = main->geometry();
        // The side borders are taken as equal, hence the half; the bottom border is measured by
        // itself because the height difference would include the title bar.
        const int frameWidth = std::max(0, (outer.width() - inner.width()) / 2);
        const int frameHeight = std::max(0, outer.bottom() - inner.bottom());
        const QSize size = frameGeometry().size();
        // QRect's right() is left + width - 1, hence the + 1. With an outer right edge of 815, a
        // border of 8 and a dialog 300 wide, x is 508 and the dialog's last column is 807, just
        // inside the border.
        move(outer.right() - frameWidth - size.width() + 1, outer.bottom() - frameHeight - size.height() + 1);
    }
    show();
}

// Collects into a local copy and assigns `sound` only at the end, so a refused length or loudness
// leaves the caller's value untouched.
bool CMetronomeDlg::ReadControls(SSound& sound) {
    SSound s;
    s.beep = m_beep->isChecked();
    s.device = m_device->currentIndex() >= 0 ? static_cast<KE::CMidiDevice*>(m_device->currentData().value<void*>())
                                             : nullptr;
    s.channel = m_channel->currentIndex() >= 0 ? m_channel->currentData().toInt() : 0;
    int* pitches[3] = {&s.downPitch, &s.primaryPitch, &s.secondaryPitch};
    int* loudness[3] = {&s.downLoudness, &s.primaryLoudness, &s.secondaryLoudness};
    if (!ReadIntegerField(m_length, s.length, this)) return false;
    for (int b = 0; b < 3; ++b) {
        *pitches[b] = std::max(0, m_pitch[b]->currentIndex());
        if (!ReadIntegerField(m_loudness[b], *loudness[b], this)) return false;
    }
    sound = s;
    return true;
}

// Starts or stops the audition with the one button. Every early return before ApplyTo leaves the
// configuration unchanged.
void CMetronomeDlg::ToggleAudition() {
    if (m_auditioning) {
        endAudition(true);
        return;
    }
    SSound sound;
    if (!ReadControls(sound)) return;
    if (m_services.songPlaying && m_services.songPlaying()) return;
    // startAudition takes no arguments, so the trial sound goes into the configuration before it
    // is called.
    sound.ApplyTo(m_config);
    // Remembered before the switch is forced on, since afterwards the user's state could no longer
    // be read. Without a getter it counts as off.
    m_metronomeBefore = m_services.playbackMetronome ? m_services.playbackMetronome() : false;
    if (m_services.setPlaybackMetronome) m_services.setPlaybackMetronome(true);
    if (!m_services.startAudition || !m_services.startAudition()) {
        // Nothing is playing, so m_auditioning stays false and endAudition would skip this step
        // later; the switch has to be put back here.
        if (m_services.setPlaybackMetronome) m_services.setPlaybackMetronome(m_metronomeBefore);
        return;
    }
    m_auditioning = true;
    m_audition->setText(QStringLiteral("Stop Audition"));
    // With no way to ask, there is nothing to poll; the audition then lasts until the button, the
    // window or a call of OnAuditionStopped ends it.
    if (m_services.auditionPlaying) m_poll->start();
}

// Stops playback and puts the playback switch back. `restore` also brings back the opening sound;
// accept passes false because it writes the new sound straight afterwards.
void CMetronomeDlg::endAudition(bool restore) {
    m_poll->stop();
    const bool was = m_auditioning;
    // Cleared before stopAudition is called, so that an OnAuditionStopped arriving from inside
    // that call returns at once and does not repeat the clean-up.
    m_auditioning = false;
    if (was && m_services.stopAudition) m_services.stopAudition();
    if (was && m_services.setPlaybackMetronome) m_services.setPlaybackMetronome(m_metronomeBefore);
    if (restore) restoreSound();
    m_audition->setText(QStringLiteral("Audition"));
}

// m_opening is never changed after construction, so any number of auditions still leads back to
// the sound the dialog opened with.
void CMetronomeDlg::restoreSound() {
    // Only a real change marks the configuration for saving.
    if (SSound::Of(m_config) != m_opening) m_opening.ApplyTo(m_config);
}

// Playback is already over, so unlike endAudition this does not call stopAudition. The trial sound
// stays in the configuration until OK replaces it or Cancel or closing restores the old one.
void CMetronomeDlg::OnAuditionStopped() {
    if (!m_auditioning) return;
    m_poll->stop();
    m_auditioning = false;
    if (m_services.setPlaybackMetronome) m_services.setPlaybackMetronome(m_metronomeBefore);
    m_audition->setText(QStringLiteral("Audition"));
}

void CMetronomeDlg::accept() {
    SSound sound;
    // A refused field keeps the dialog open and a running audition playing.
    if (!ReadControls(sound)) return;
    // Must come before the playback switch is set below: endAudition puts back m_metronomeBefore,
    // which would otherwise overwrite the user's new choice.
    if (m_auditioning) endAudition(false);
    sound.ApplyTo(m_config);
    const bool playback = m_playback->isChecked();
    const bool recording = m_recording->isChecked();
    if (m_settings) {
        m_settings->Set(ESetting::HearMetronomeDuringPlayback, playback ? 1 : 0);
        m_settings->Set(ESetting::HearMetronomeDuringRecording, recording ? 1 : 0);
    }
    // The settings hold the value for later, while these calls pass the same choice to the program
    // now.
    if (m_services.setPlaybackMetronome) m_services.setPlaybackMetronome(playback);
    if (m_services.setRecordingMetronome) m_services.setRecordingMetronome(recording);
    CDialogWithHelp::accept();
}

void CMetronomeDlg::reject() {
    // Cancel first ends a playing audition and keeps the window open.
    if (m_auditioning) {
        endAudition(true);
        return;
    }
    // Still needed without a running audition, because one that ended by itself left its trial
    // sound in the configuration.
    restoreSound();
    CDialogWithHelp::reject();
}

void CMetronomeDlg::closeEvent(QCloseEvent* event) {
    // Closing the window is a Cancel that also ends a playing audition.
    if (m_auditioning) endAudition(true);
    restoreSound();
    CDialogWithHelp::closeEvent(event);
}

}  // namespace CX
