/*
 * Edits the numbers, the length and the line end of a repeat ending. The numbers are kept as a bit
 * mask, shown as check boxes and spelled out in a label that follows each toggle. accept() checks
 * the length and the numbers before it writes any member, so after a refusal or Cancel the
 * accessors still return what the constructor was given, with the line end reduced to 0 or 1.
 */
#include "app/dialogs/EndingDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"

namespace CX {

// Goes from the lowest bit up, so the numbers come out in rising order: mask 6 has bits 1 and 2
// set and reads "2, 3". Bits from kNumberCount up are ignored, and mask 0 gives an empty text.
QString CEndingDlg::NumbersText(unsigned mask) {
    QStringList numbers;
    for (int k = 0; k < kNumberCount; ++k)
        if (mask & (1u << k)) numbers << QString::number(k + 1);
    return numbers.join(QStringLiteral(", "));
}

CEndingDlg::CEndingDlg(int measureNumber, int length, int closed, unsigned mask, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_mask(mask), m_length(length), m_closed(closed ? 1 : 0) {
    setWindowTitle(QStringLiteral("Ending"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto* measure = new QLineEdit(QString::number(measureNumber), this);
    measure->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Ending at Measure:"), this), 0, 0);
    grid->addWidget(measure, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ending Number(s):"), this), 1, 0);
    auto* boxes = new QGridLayout;
    for (int k = 0; k < kNumberCount; ++k) {
        m_numbers[k] = new QCheckBox(QString::number(k + 1), this);
        // The box must be set before its signal is connected. The handler uses m_numbersText,
        // which is still null until the loop is over, and checking a box would call it at once.
        m_numbers[k]->setChecked(mask & (1u << k));
        // Eight boxes to a row, so number 9 (k = 8) starts the second row.
        boxes->addWidget(m_numbers[k], k / 8, k % 8);
        connect(m_numbers[k], &QCheckBox::toggled, this,
                [this] { m_numbersText->setText(NumbersText(checkedMask())); });
    }
    grid->addLayout(boxes, 1, 1);
    m_numbersText = new QLabel(NumbersText(mask), this);
    grid->addWidget(m_numbersText, 2, 1);
    m_lengthEdit = new QLineEdit(QString::number(length), this);
    grid->addWidget(new QLabel(QStringLiteral("Ending Length:"), this), 3, 0);
    grid->addWidget(m_lengthEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("measures"), this), 3, 2);
    auto* lineBox = new QGroupBox(QStringLiteral("Termination of Ending Line"), this);
    auto* lineColumn = new QVBoxLayout(lineBox);
    // Both radios share lineBox as parent, which is what makes them exclude each other.
    m_open = new QRadioButton(QStringLiteral("Open Ending"), lineBox);
    m_closedRadio = new QRadioButton(QStringLiteral("Closed Ending"), lineBox);
    lineColumn->addWidget(m_open);
    lineColumn->addWidget(m_closedRadio);
    (m_closed ? m_closedRadio : m_open)->setChecked(true);
    layout->addWidget(lineBox);
    AddDialogButtons(this, layout);
}

// Builds the mask from the boxes alone: numbers 1 and 3 give 1 | 4 = 5. Bits of the original mask
// that have no box are not carried over.
unsigned CEndingDlg::checkedMask() const {
    unsigned mask = 0;
    for (int k = 0; k < kNumberCount; ++k)
        if (m_numbers[k]->isChecked()) mask |= 1u << k;
    return mask;
}

void CEndingDlg::accept() {
    int length = 0;
    // The value goes into a local variable first, as the check on the numbers below can still
    // refuse the input.
    if (!ReadIntegerField(m_lengthEdit, length, this)) return;
    const unsigned mask = checkedMask();
    if (mask == 0) {
        RefuseField(QStringLiteral("At least one ending number must be selected."), m_numbers[0], this);
        return;
    }
    m_mask = mask;
    m_length = length;
    m_closed = m_closedRadio->isChecked() ? 1 : 0;
    CDialogWithHelp::accept();
}

}  // namespace CX
