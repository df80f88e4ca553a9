#pragma once
// Names the manufacturer a device description is exported under.
#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace CX {

class CNewManufacturerDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 206;

    explicit CNewManufacturerDlg(QWidget* parent = nullptr);

    QString Name() const;
    QLineEdit* NameEdit() const { return m_name; }

private:
    QLineEdit* m_name = nullptr;
};

}  // namespace CX
