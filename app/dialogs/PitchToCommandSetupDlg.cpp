/*
 * Shows the on/off switch and the command key, and changes the key when a note arrives from the
 * MIDI keyboard. The constructor registers the dialog as a note listener with the application,
 * OnMidiNote stores and shows each new key, and the destructor ends the registration. Nothing is
 * saved here; the opener reads IsEnabled and TriggerPitch.
 */
#include "app/dialogs/PitchToCommandSetupDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/QVApp.h"
#include "scrivel/foundation/PitchName.h"

namespace CX {

// The mask keeps the pitch in the MIDI range 0 to 127, so 60 stays 60 and 200 becomes 72.
CPitchToCommandSetupDlg::CPitchToCommandSetupDlg(bool enabled, int triggerPitch, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_pitch(triggerPitch & 0x7F) {
    setObjectName(QStringLiteral("PitchToCommandSetupDlg"));
    setWindowTitle(QStringLiteral("Set Up Pitch to Command"));
    auto* layout = new QVBoxLayout(this);
    m_enable = new QCheckBox(QStringLiteral("&Enable pitch-to-command"), this);
    m_enable->setObjectName(QStringLiteral("Enable"));
    m_enable->setChecked(enabled);
    layout->addWidget(m_enable);
    auto* about = new QLabel(QStringLiteral("While you hold down the command key on your MIDI keyboard, the notes you "
                                            "play act as commands, such as starting and stopping playback or "
                                            "changing the tempo and volume, and are not recorded."),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* form = new QFormLayout;
    m_pitchName = new QLabel(this);
    m_pitchName->setObjectName(QStringLiteral("PitchName"));
    form->addRow(QStringLiteral("Command key:"), m_pitchName);
    layout->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("To choose another command key, play it on your MIDI keyboard now."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(MakeButtonBox());
    showPitch();
    // The engine's live notes come here while the dialog is open.
    if (CQVApp* app = GetQVApp()) {
        // m_listening records that registration took place, so the destructor removes only what
        // was added.
        app->AddMidiNoteListener(this);
        m_listening = true;
    }
}

// The application is fetched again instead of being remembered, since it may no longer exist when
// the dialog goes.
CPitchToCommandSetupDlg::~CPitchToCommandSetupDlg() {
    if (m_listening)
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
}

bool CPitchToCommandSetupDlg::IsEnabled() const { return m_enable->isChecked(); }

// Only direction and key matter here; port, status, channel and velocity are ignored. Each
// incoming note replaces the previous one, so the last key played wins.
void CPitchToCommandSetupDlg::OnMidiNote(int direction, WPARAM, int, int, int key, int) {
    // Only what is played in counts, not what the program sends out.
    if (direction != 0) return;
    m_pitch = key & 0x7F;
    showPitch();
}

void CPitchToCommandSetupDlg::showPitch() {
    m_pitchName->setText(QString::fromStdString(KE::FormatPitchName(m_pitch, false)));
}

}  // namespace CX
