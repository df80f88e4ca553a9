/*
 * Lays out two line edits, one for a name and one for its abbreviation, above the dialog buttons;
 * SetNames fills both fields, and the getters read back whatever they hold at that moment.
 */
#include "app/dialogs/BracketStaffGroupNameDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"

namespace CX {

CBracketStaffGroupNameDlg::CBracketStaffGroupNameDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Bracket Staff Group Name"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_name = new QLineEdit(this);
    m_abbreviation = new QLineEdit(this);
    form->addRow(QStringLiteral("Name for instrument (group):"), m_name);
    form->addRow(QStringLiteral("Abbreviation:"), m_abbreviation);
    AddDialogButtons(this, layout);
}

void CBracketStaffGroupNameDlg::SetNames(const QString& name, const QString& abbreviation) {
    m_name->setText(name);
    m_abbreviation->setText(abbreviation);
}

// The text comes back exactly as typed, neither trimmed nor checked, so either string can be
// empty.
QString CBracketStaffGroupNameDlg::Name() const { return m_name->text(); }
QString CBracketStaffGroupNameDlg::Abbreviation() const { return m_abbreviation->text(); }

}  // namespace CX
