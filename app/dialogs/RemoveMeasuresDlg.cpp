/*
 * Asks for a range of measures to delete, typed as the numbers the user sees and handed back as
 * indexes from 0. Both constructors settle the numbering and the range before build() fills the
 * fields from them. On OK, readFields() checks the text and accept() then turns the range into
 * indexes, so m_from and m_to change meaning at that moment. Ask() wraps the exchange for a caller
 * that works in indexes.
 */
#include "app/dialogs/RemoveMeasuresDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/RangeDlgBase.h"
#include "scrivel/song/Song.h"

namespace CX {

// Indexes become shown numbers by adding the first number: in a song numbered from 5, index 2 is
// shown as 7.
CDeleteMeasureDlg::CDeleteMeasureDlg(int firstNumber, int lastNumber, int fromIndex, int toIndex, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent),
      m_firstNumber(firstNumber),
      m_lastNumber(lastNumber),
      m_from(firstNumber + fromIndex),
      m_to(firstNumber + toIndex) {
    build();
}

CDeleteMeasureDlg::CDeleteMeasureDlg(KE::CSong& song, QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    CRangeDlg::GetMeasureNumbers(song, m_firstNumber, m_lastNumber);
    m_from = m_to = m_lastNumber;
    build();
}

void CDeleteMeasureDlg::build() {
    setWindowTitle(QStringLiteral("Remove Measures"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_fromEdit = new QLineEdit(QString::number(m_from), this);
    m_toEdit = new QLineEdit(QString::number(m_to), this);
    m_fromEdit->setMaximumWidth(80);
    m_toEdit->setMaximumWidth(80);
    row->addWidget(new QLabel(QStringLiteral("Delete measures:"), this));
    row->addWidget(m_fromEdit);
    row->addWidget(new QLabel(QStringLiteral("to:"), this));
    row->addWidget(m_toEdit);
    top->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(MakeHelpButton(), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    m_fromEdit->selectAll();
    m_fromEdit->setFocus();
}

bool CDeleteMeasureDlg::readFields() {
    // Works on copies, so a refused entry leaves m_from and m_to as they were.
    int from = m_from;
    int to = m_to;
    if (!ReadIntegerField(m_fromEdit, from, this) || !ReadIntegerField(m_toEdit, to, this)) return false;
    // One bound per end is enough: together with the order check below it keeps both numbers
    // inside first..last.
    if (from < m_firstNumber || to > m_lastNumber) {
        RefuseField(QStringLiteral("The measures that can be deleted must be between the first (%1) and last (%2) "
                                   "measure of the song.")
                        .arg(m_firstNumber)
                        .arg(m_lastNumber),
                    from < m_firstNumber ? m_fromEdit : m_toEdit, this);
        return false;
    }
    if (to < from) {
        RefuseField(QStringLiteral("First measure number must be less than or equal to second measure number."),
                    m_toEdit, this);
        return false;
    }
    m_from = from;
    m_to = to;
    return true;
}

void CDeleteMeasureDlg::accept() {
    if (!readFields()) return;
    // The members still hold shown numbers here, so they compare with the song's first and last;
    // in a one-measure song this refuses any range.
    if (m_from <= m_firstNumber && m_to >= m_lastNumber) {
        RefuseField(QStringLiteral("This would incorrectly delete all of the measures in the score."), m_fromEdit,
                    this);
        return;
    }
    m_from -= m_firstNumber;
    m_to -= m_firstNumber;
    QDialog::accept();
}

bool CDeleteMeasureDlg::Ask(KE::CSong& song, int& fromIndex, int& toIndex, QWidget* parent) {
    int first = 1;
    int last = 1;
    CRangeDlg::GetMeasureNumbers(song, first, last);
    CDeleteMeasureDlg dialog(first, last, fromIndex, toIndex, parent);
    // Cancel leaves the caller's two indexes untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    fromIndex = dialog.From();
    toIndex = dialog.To();
    return true;
}

}  // namespace CX
