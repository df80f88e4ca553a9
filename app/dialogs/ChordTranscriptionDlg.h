#pragma once
// "Chord Name Transcription": names the chords of chosen staves over a range
// of measures, with a chord style, and writes them as chord symbols in one
// undoable edit. The run reports its progress to the dialog's bar through the
// engine's progress request, where "Cancel Execution" stops it; a stopped or
// failed run leaves the song as it was.
#include <QPointer>

#include <vector>

#include "app/dialogs/ChordStyleDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CAppSettings;

class CChordTranscriptionDlg : public CChordStyleDlg {
public:
    static constexpr int kTemplateId = 420;
    static constexpr const char* kAuditionTrackName = "Chord Audition";

    // Over the measure indexes first..last of the view's song.
    CChordTranscriptionDlg(CCantrixView& view, int first, int last, const std::string& iniPath, CAppSettings* settings,
                           QWidget* parent = nullptr);
    ~CChordTranscriptionDlg() override;

    // "Currently Viewed Staves" (false) or "All Staves (except drums)" (true).
    void FillStaves(bool all);
    void SetProgress(int percent);
    void OnCancelExecution();
    bool IsRunning() const { return m_running; }
    bool IsCancelRequested() const { return m_cancel; }

    // After OK: measure indexes and the tracks of the run.
    int FromMeasure() const { return m_from; }
    int ToMeasure() const { return m_to; }
    const std::vector<KE::CTrack*>& ChosenTracks() const { return m_tracks; }

    QLineEdit* FromEdit() const { return m_fromEdit; }
    QLineEdit* ToEdit() const { return m_toEdit; }
    QListWidget* StaffList() const { return m_list; }
    QCheckBox* BassBox() const { return m_bassBox; }
    QComboBox* BassCombo() const { return m_bassCombo; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* CancelExecutionButton() const { return m_cancelRun; }

    void accept() override;
    void reject() override;

private:
    bool TakeValues();
    void ShowValues();
    bool Run();

    int m_from;
    int m_to;
    std::vector<KE::CTrack*> m_tracks;
    int m_firstNumber = 1;
    int m_lastNumber = 1;
    KE::CTrack* m_bassTrack = nullptr;
    bool m_running = false;
    bool m_cancel = false;
    CCantrixView& m_scoreView;
    CAppSettings* m_settings;
    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_toEdit = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_bassBox = nullptr;
    QComboBox* m_bassCombo = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelRun = nullptr;
    class CRunProgress;
    QPointer<CRunProgress> m_runProgress;
};

}  // namespace CX
