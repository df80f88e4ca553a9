#pragma once
// "Pickup Beats": the count-in before playback or recording. The dialog
// edits three of the song's eight pickup values and carries the others
// through unchanged.
#include <QDialog>

#include "app/shell/AppSettings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace CX {

class CPickupBeatsDlg : public QDialog {
public:
    // settings may be null: then the default buttons do nothing.
    CPickupBeatsDlg(const SPickupOptions& options, CAppSettings* settings, QWidget* parent = nullptr);

    // The values as the dialog shows them.
    SPickupOptions GetOptions() const;
    void SaveAsDefault();
    void RestoreDefault();

    QRadioButton* RecordingOnlyButton() const { return m_recordingOnly; }
    QRadioButton* PlaybackAndRecordingButton() const { return m_both; }
    QCheckBox* EvenWithoutMetronomeBox() const { return m_evenWithoutMetronome; }
    QLineEdit* MeasuresEdit() const { return m_measures; }
    QPushButton* SaveDefaultButton() const { return m_save; }
    QPushButton* RestoreDefaultButton() const { return m_restore; }

private:
    void show(const SPickupOptions& options);

    CAppSettings* m_settings;
    SPickupOptions m_options;
    QRadioButton* m_recordingOnly = nullptr;
    QRadioButton* m_both = nullptr;
    QCheckBox* m_evenWithoutMetronome = nullptr;
    QLineEdit* m_measures = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_restore = nullptr;
};

}  // namespace CX
