#pragma once
// "Copy Formatting to Other Parts": the parts that take the current part's
// page set-up and the like. Every part starts selected.
#include <vector>

#include "app/shell/DialogWithHelp.h"

namespace KE {
class CSong;
class CStaffArrangement;
}  // namespace KE

namespace CX {

class CStaffArrangementListBox;

class CCopyFormattingDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2134;

    CCopyFormattingDlg(KE::CSong& song, KE::CStaffArrangement* source, QWidget* parent = nullptr);

    const std::vector<KE::CStaffArrangement*>& Parts() const { return m_parts; }
    CStaffArrangementListBox* List() const { return m_list; }
    void SelectAll();
    void SelectNone();

    void accept() override;

private:
    std::vector<KE::CStaffArrangement*> m_parts;
    CStaffArrangementListBox* m_list = nullptr;
};

}  // namespace CX
