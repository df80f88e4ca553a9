#pragma once
// Chooses one staff of the part, or several (the several-staves template);
// the list names the staves' tracks in part order.
#include <QString>

#include <functional>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CSelectTrackDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 430;
    // One staff, with the transcription options and help buttons.
    static constexpr int kTemplateWithOptions = 1805;
    // Several staves.
    static constexpr int kTemplateSeveral = 30293;
    static constexpr int kTranscriptionOptionsButton = 1415;

    CSelectTrackDlg(const QString& caption, KE::CStaffArrangement* part, KE::CTrack* preset, QWidget* parent = nullptr);
    // `shownOnly` leaves hidden staves out; the several-staves template
    // selects any number of staves.
    CSelectTrackDlg(int templateId, const QString& caption, KE::CStaffArrangement* part, bool shownOnly,
                    KE::CTrack* preset, QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    // What the "Transcription Options" button runs (template 1805 only).
    void SetTranscriptionOptions(std::function<void()> run) { m_options = std::move(run); }
    bool IsSeveral() const { return m_several; }
    KE::CTrack* Track() const { return m_track; }
    // The chosen staves in list order (several-staves template).
    const std::vector<KE::CTrack*>& Tracks() const { return m_tracks; }
    QListWidget* List() const { return m_list; }
    QPushButton* OptionsButton() const { return m_optionsButton; }
    void accept() override;

private:
    QLabel* m_prompt = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_optionsButton = nullptr;
    bool m_several = false;
    KE::CTrack* m_track = nullptr;
    std::vector<KE::CTrack*> m_tracks;
    std::function<void()> m_options;
};

}  // namespace CX
