/*
 * Lets the user pick one measure number between low and high, starting at high, and hands it back
 * through Measure() once OK has closed the dialog.
 */
#include "app/view/PasteAsExtraMeasuresDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace CX {

CPasteAsExtraMeasuresDlg::CPasteAsExtraMeasuresDlg(int low, int high, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Insert New Measures from Clipboard"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("The clipboard will be pasted as extra measures after the measure (number) you specify here:"),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_measure = new QSpinBox(this);
    // The range goes in before the value: a new spin box runs from 0 to 99 and would cut a larger
    // high down to 99.
    m_measure->setRange(low, high);
    m_measure->setValue(high);
    layout->addWidget(m_measure);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CPasteAsExtraMeasuresDlg::Measure() const { return m_measure->value(); }

}  // namespace CX
