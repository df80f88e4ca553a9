/*
 * Asks for a part name and closes only on one that passes the check. The check is static and takes
 * all it needs as arguments, so it can run without a dialog. The stored name starts as the
 * proposal and changes only on a successful accept, so a cancelled dialog still reports the
 * proposal.
 */
#include "app/dialogs/PartNameDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialogs/RangeDlgBase.h"
#include "scrivel/song/ListStaffArrangement.h"

namespace CX {

CPartNameDlg::CPartNameDlg(const QString& caption, const KE::CListStaffArrangement* parts, const QString& proposed,
                           QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_parts(parts), m_proposed(proposed), m_name(proposed) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Part Name:"), this));
    m_edit = new QLineEdit(proposed, this);
    m_edit->selectAll();
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    layout->addWidget(MakeButtonBox());
}

QString CPartNameDlg::Check(const QString& name, const QString& proposed, const KE::CListStaffArrangement* parts) {
    if (name.isEmpty()) return QString::fromLatin1(kBlankMessage);
    // The proposed name may stay even when a part has it.
    if (name != proposed && parts && parts->FindPartByName(name.toStdString()))
        return QString::fromLatin1(kExistsMessage);
    return {};
}

void CPartNameDlg::accept() {
    const QString name = m_edit->text();
    const QString refused = Check(name, m_proposed, m_parts);
    if (!refused.isEmpty()) {
        // Returning without the base accept keeps the dialog open for another try.
        RefuseField(refused, m_edit, this);
        return;
    }
    m_name = name;
    CDialogWithHelp::accept();
}

}  // namespace CX
