/*
 * Shows the name of one part above a list of the song's parts, so that the user can pick which of
 * them take its formatting. The list box holds the selection while the dialog is open, and
 * accept() copies it into m_parts, from which the opener reads it. No formatting is copied here.
 */
#include "app/dialogs/CopyFormattingDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/PartListBox.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

CCopyFormattingDlg::CCopyFormattingDlg(KE::CSong& song, KE::CStaffArrangement* source, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Copy Formatting to Other Parts"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Copy the formatting, such as page setup, from the current part:"), this));
    // The source part may be null; the name line is then blank.
    auto* name = new QLabel(source ? QString::fromStdString(source->GetName()) : QString(), this);
    name->setObjectName(QStringLiteral("1581"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setIndent(16);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("To the following parts:"), this));
    m_list = new CStaffArrangementListBox(this);
    m_list->setObjectName(QStringLiteral("1582"));
    // Every part starts selected, the current one too: the opener leaves it out.
    m_list->FillWithParts(&song, false);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select All Parts"), this);
    auto* none = new QPushButton(QStringLiteral("Unselect All Parts"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could press one of
    // these two and change the selection instead of confirming.
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(none, &QPushButton::clicked, this, [this] { SelectNone(); });
    side->addWidget(all);
    side->addWidget(none);
    side->addStretch(1);
    lists->addLayout(side);
    layout->addLayout(lists);
    layout->addWidget(MakeButtonBox());
}

void CCopyFormattingDlg::SelectAll() { m_list->SelectAllParts(); }

void CCopyFormattingDlg::SelectNone() { m_list->SelectNoParts(); }

void CCopyFormattingDlg::accept() {
    // Filled before the base class closes the dialog, so the result is ready when exec() returns;
    // after Cancel it stays empty.
    m_list->GetSelectedParts(m_parts);
    CDialogWithHelp::accept();
}

}  // namespace CX
