#pragma once
// "Bracket Staff Group Name": the name and abbreviation of a bracketed group.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace CX {

class CBracketStaffGroupNameDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2228;

    explicit CBracketStaffGroupNameDlg(QWidget* parent = nullptr);

    void SetNames(const QString& name, const QString& abbreviation);
    QString Name() const;
    QString Abbreviation() const;
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* AbbreviationEdit() const { return m_abbreviation; }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_abbreviation = nullptr;
};

}  // namespace CX
