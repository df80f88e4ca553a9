#pragma once
// "Pitch Names in Noteheads": the staves that show pitch names in their note
// heads, every offered staff selected at first.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QListWidget;

namespace KE {
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CPitchNamesInNoteheadsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2053;

    // Offers the part's shown staves but the conductor's and drum staves.
    explicit CPitchNamesInNoteheadsDlg(KE::CStaffArrangement& part, QWidget* parent = nullptr);

    const std::vector<KE::CTrack*>& Tracks() const { return m_tracks; }
    bool ParenthesizedAccidentals() const { return m_accidentals; }
    QListWidget* StaffList() const { return m_list; }
    QCheckBox* AccidentalsBox() const { return m_accidentalsBox; }

    void accept() override;

private:
    std::vector<KE::CTrack*> m_tracks;
    bool m_accidentals = true;
    QListWidget* m_list = nullptr;
    QCheckBox* m_accidentalsBox = nullptr;
};

}  // namespace CX
