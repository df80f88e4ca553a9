/*
 * Builds a form with one text field and the shared button box. The caller reads the text through
 * Name(), exactly as typed and possibly empty, since accepting the dialog checks nothing here.
 */
#include "app/devicewindow/NewManufacturerDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace CX {

CNewManufacturerDlg::CNewManufacturerDlg(QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    setObjectName(QStringLiteral("NewManufacturerDlg"));
    setWindowTitle(QStringLiteral("Export New Manufacturer"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Manufacturer"));
    form->addRow(QStringLiteral("Manufacturer Name:"), m_name);
    layout->addLayout(form);
    layout->addWidget(MakeButtonBox());
}

QString CNewManufacturerDlg::Name() const { return m_name->text(); }

}  // namespace CX
