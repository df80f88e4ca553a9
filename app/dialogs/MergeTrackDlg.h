#pragma once
// "Select Staves to Merge": two or more staves of the part and the name and
// abbreviation of the staff they become. The piano reduction opens it with
// the names fixed to "Piano" and "Pno".
#include <QString>

#include <string>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CMergeTrackDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2042;
    static constexpr int kPianoTemplateId = 2135;
    static constexpr int kSelectAllId = 48941;
    static constexpr int kTranscriptionOptionsId = 1415;
    static constexpr const char* kTooFew = "Please select two or more staves, or click the Cancel button.";

    // `preselected`: the staves of the view's region. With `fixedPiano` the
    // names are "Piano" and "Pno" and the name fields take no part.
    CMergeTrackDlg(int templateId, const QString& caption, KE::CStaffArrangement* part, bool shownOnly, bool fixedPiano,
                   const std::vector<KE::CTrack*>& preselected, QWidget* parent = nullptr);

    // After OK: the chosen staves in list order, and the names.
    const std::vector<KE::CTrack*>& Tracks() const { return m_tracks; }
    const std::string& Name() const { return m_name; }
    const std::string& ShortName() const { return m_shortName; }

    QListWidget* List() const { return m_list; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* ShortNameEdit() const { return m_shortEdit; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* OptionsButton() const { return m_options; }

    void accept() override;

private:
    void onSelectionChanged();
    std::vector<KE::CTrack*> selectedTracks() const;

    bool m_fixedPiano;
    bool m_nameTyped = false;
    bool m_shortTyped = false;
    std::string m_name;
    std::string m_shortName;
    std::vector<KE::CTrack*> m_tracks;
    QListWidget* m_list = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_shortEdit = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_options = nullptr;
};

}  // namespace CX
