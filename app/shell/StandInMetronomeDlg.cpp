/*
 * Builds a dialog of two check boxes that start from the frame's flags and write each change
 * straight back, so closing has nothing to apply or undo.
 */
#include "app/shell/StandInMetronomeDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "app/shell/CantrixMainFrame.h"

namespace CX {

CStandInMetronomeDlg::CStandInMetronomeDlg(CCantrixMainFrame* frame) : QDialog(frame) {
    setObjectName(QStringLiteral("MetronomeSetup"));
    setWindowTitle(QStringLiteral("Metronome"));
    // Closing deletes the dialog, so it must be created with new, and pointers to its boxes end
    // with it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_playback = new QCheckBox(QStringLiteral("Metronome during playback"), this);
    m_recording = new QCheckBox(QStringLiteral("Metronome during recording"), this);
    // Set before the signals are connected, so that showing the current state does not call the
    // frame's setters.
    m_playback->setChecked(frame->GetMetronomeFlag(true));
    m_recording->setChecked(frame->GetMetronomeFlag(false));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_playback);
    layout->addWidget(m_recording);
    layout->addWidget(buttons);
    connect(m_playback, &QCheckBox::toggled, frame, [frame](bool on) { frame->SetPlaybackMetronome(on); });
    connect(m_recording, &QCheckBox::toggled, frame, [frame](bool on) { frame->SetRecordingMetronome(on); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace CX
