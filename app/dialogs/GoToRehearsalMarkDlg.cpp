/*
 * Lists the rehearsal marks found by walking the score's descendents and stores each mark's
 * pointer in its row. On OK the selected row's pointer is used to fill m_location, so Location
 * holds a chosen place only after the dialog was accepted. The marks must stay alive while the
 * dialog is open.
 */
#include "app/dialogs/GoToRehearsalMarkDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/RehearsalMark.h"

namespace CX {

CGoToRehearsalMarkDlg::CGoToRehearsalMarkDlg(KE::CScore& score, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Go To Rehearsal Mark"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Rehearsal Mark:"), this));
    m_list = new QListWidget(this);
    KE::CDescendentIterator it;
    for (KE::COndrel* o = score.GetFirstDescendentOfClass(it, &KE::CRehearsalMark::classCRehearsalMark, true, 1, true);
         o; o = score.GetNextDescendent(it)) {
        auto* mark = dynamic_cast<KE::CRehearsalMark*>(o);
        if (!mark) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(mark->GetTextPtr()), m_list);
        // The pointer is stored as COndrel, and accept must cast it back to exactly that type,
        // because a void pointer doesn't adjust between base and derived classes.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(o)));
    }
    layout->addWidget(m_list);
    AddDialogButtons(this, layout);
}

void CGoToRehearsalMarkDlg::accept() {
    QListWidgetItem* item = m_list->currentItem();
    // A row can be current without being selected, so both are tested; a refusal leaves the dialog
    // open.
    if (!item || !item->isSelected()) {
        RefuseField(QStringLiteral("Select a rehearsal mark."), m_list, this);
        return;
    }
    static_cast<KE::COndrel*>(item->data(Qt::UserRole).value<void*>())->GetLocation(m_location);
    CDialogWithHelp::accept();
}

}  // namespace CX
