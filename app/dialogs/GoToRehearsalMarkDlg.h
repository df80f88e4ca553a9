#pragma once
// "Go To Rehearsal Mark": the score's rehearsal marks in page order; the
// chosen one's location.
#include "app/shell/DialogWithHelp.h"
#include "scrivel/foundation/Location.h"

class QListWidget;

namespace KE {
class CScore;
}

namespace CX {

class CGoToRehearsalMarkDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 471;

    explicit CGoToRehearsalMarkDlg(KE::CScore& score, QWidget* parent = nullptr);

    const KE::CLocation& Location() const { return m_location; }
    QListWidget* MarkList() const { return m_list; }

    void accept() override;

private:
    KE::CLocation m_location;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
