#pragma once
// "Delete Part": one named part of the song to delete; the opener deletes it.
#include "app/shell/DialogWithHelp.h"

class QComboBox;

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CDeletePartDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2023;
    static constexpr const char* kNoPartMessage = "Please selete a part that you wish to delete.";

    CDeletePartDlg(KE::CSong& song, KE::CStaffArrangement* preselected, QWidget* parent = nullptr);

    KE::CStaffArrangement* ChosenPart() const { return m_chosen; }
    QComboBox* PartCombo() const { return m_combo; }

    void accept() override;

private:
    QComboBox* m_combo;
    KE::CStaffArrangement* m_chosen = nullptr;
};

}  // namespace CX
