#pragma once
// "Re-Transcribe": the staves of the current part to transcribe again and the
// transcription choices, started from the stored settings; "Set As Default"
// stores the choices.
#include <vector>

#include "app/shell/DialogWithHelp.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CAppSettings;
class CTranscriptionChoices;

class CReTranscribeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 482;
    static constexpr const char* kNoStaffMessage = "Select at least one staff.";

    // first..last: the region's staves (either may be null). Settings null:
    // the program's.
    CReTranscribeDlg(KE::CStaffArrangement* part, KE::CTrack* first, KE::CTrack* last, CAppSettings* settings = nullptr,
                     QWidget* parent = nullptr);

    // After OK.
    const std::vector<KE::CTrack*>& ChosenTracks() const { return m_tracks; }
    const KE::CTranscriptionOptions& Options() const { return m_options; }

    QListWidget* StaffList() const { return m_list; }
    CTranscriptionChoices* Choices() const { return m_choices; }
    QPushButton* SetAsDefaultButton() const { return m_setDefault; }

    void SetAsDefault();
    void accept() override;

private:
    CAppSettings* m_settings;
    std::vector<KE::CTrack*> m_tracks;
    KE::CTranscriptionOptions m_options;
    QListWidget* m_list = nullptr;
    CTranscriptionChoices* m_choices = nullptr;
    QPushButton* m_setDefault = nullptr;
};

}  // namespace CX
