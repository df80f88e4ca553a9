#pragma once
// "Show and Hide Staves": which staves belong to the current part. Staves
// added since the part was last viewed are marked "(new) ". The opener
// writes the choice into the part.
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace KE {
class CStaffArrangement;
class CStaffDescription;
}  // namespace KE

namespace CX {

class CShowAndHideTracksDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2128;
    static constexpr const char* kNoneMessage = "At least one staff must be selected";

    explicit CShowAndHideTracksDlg(KE::CStaffArrangement& part, QWidget* parent = nullptr);

    // After OK: the chosen staves, in part order.
    const std::vector<KE::CStaffDescription*>& Chosen() const { return m_chosen; }

    QListWidget* List() const { return m_list; }
    QLabel* PartName() const { return m_partName; }
    QLabel* Hint() const { return m_hint; }
    QPushButton* ShowAllButton() const { return m_showAll; }
    QPushButton* HideAllButton() const { return m_hideAll; }

    void accept() override;

private:
    std::vector<KE::CStaffDescription*> m_chosen;
    QListWidget* m_list = nullptr;
    QLabel* m_partName = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_showAll = nullptr;
    QPushButton* m_hideAll = nullptr;
};

}  // namespace CX
