#pragma once
// "Part Name": the name of a new part, never blank, and not another
// part's name unless it is the one proposed.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace KE {
class CListStaffArrangement;
}

namespace CX {

class CPartNameDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2007;
    static constexpr const char* kBlankMessage = "The new part name cannot be blank.";
    static constexpr const char* kExistsMessage = "A part with this name already exists.";

    CPartNameDlg(const QString& caption, const KE::CListStaffArrangement* parts, const QString& proposed,
                 QWidget* parent = nullptr);

    QString Name() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }
    // Empty when the name is accepted.
    static QString Check(const QString& name, const QString& proposed, const KE::CListStaffArrangement* parts);

    void accept() override;

private:
    const KE::CListStaffArrangement* m_parts;
    QString m_proposed;
    QString m_name;
    QLineEdit* m_edit;
};

}  // namespace CX
