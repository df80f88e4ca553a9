#pragma once
// Until the metronome dialog exists: its two switches, for playback and for
// recording, acting on the frame's flags at once.
#include <QDialog>

class QCheckBox;

namespace CX {

class CCantrixMainFrame;

class CStandInMetronomeDlg : public QDialog {
public:
    explicit CStandInMetronomeDlg(CCantrixMainFrame* frame);

    QCheckBox* PlaybackBox() const { return m_playback; }
    QCheckBox* RecordingBox() const { return m_recording; }

private:
    QCheckBox* m_playback = nullptr;
    QCheckBox* m_recording = nullptr;
};

}  // namespace CX
