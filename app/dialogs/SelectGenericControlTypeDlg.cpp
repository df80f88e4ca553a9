/*
 * Shows the controller table as a list and returns the chosen controller number. The constructor
 * builds one item per table row through ItemText() and stores the number in the item, and accept()
 * reads it from there, so the displayed text is never parsed.
 */
#include "app/dialogs/SelectGenericControlTypeDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "scrivel/events/ControllerTable.h"

namespace CX {

CSelectGenericControlTypeDlg::CSelectGenericControlTypeDlg(int controller, const std::set<int>& used, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_controller(controller) {
    setWindowTitle(QStringLiteral("Select Type of Controller Data"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    // The numbers line up as in a fixed-pitch font.
    QFont fixed = m_list->font();
    // The hint guides the choice of a substitute where no family of the given name is installed.
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFamily(QStringLiteral("Monospace"));
    m_list->setFont(fixed);
    for (int i = 0; i < KE::GetControllerCount(); ++i) {
        const KE::SControllerInfo& row = KE::GetControllerInfoAt(i);
        auto* item = new QListWidgetItem(ItemText(row.controller, used.count(row.controller) != 0, row.name), m_list);
        item->setData(Qt::UserRole, row.controller);
        if (row.controller == controller) m_list->setCurrentItem(item);
    }
    layout->addWidget(m_list);
    auto* note = new QLabel(QStringLiteral("An asterisk (*) next to the controller type number indicates that there is "
                                           "at least one event of that type for the selected staff(s), or for all "
                                           "staves if none are selected."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    // A double click on a row does the same as choosing it and pressing OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    AddDialogButtons(this, layout);
}

// Controller 7 in use gives "(  7*) " and an unused 64 gives "( 64 ) ", each followed by the name.
// The name is filled in last, so a percent sign in it is not taken for a placeholder; a null name
// becomes empty text.
QString CSelectGenericControlTypeDlg::ItemText(int controller, bool used, const char* name) {
    return QStringLiteral("(%1%2) %3")
        .arg(controller, 3)
        .arg(used ? QStringLiteral("*") : QStringLiteral(" "))
        .arg(QString::fromLatin1(name ? name : ""));
}

void CSelectGenericControlTypeDlg::accept() {
    // With no current item the controller passed to the constructor stays the result.
    if (QListWidgetItem* item = m_list->currentItem()) m_controller = item->data(Qt::UserRole).toInt();
    CDialogWithHelp::accept();
}

}  // namespace CX
