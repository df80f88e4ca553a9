#pragma once
// The address the Browse command shows first.
#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace CX {

class CInitialWebPageDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 381;

    explicit CInitialWebPageDlg(const QString& address, QWidget* parent = nullptr);

    // The typed address with a scheme put in front where it had none.
    QString Address() const;
    QLineEdit* Field() const { return m_field; }

private:
    QLineEdit* m_field;
};

}  // namespace CX
