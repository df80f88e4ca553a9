/*
 * An editable combo box for sizes held as whole tenths, so 105 is shown as 10.5 and reads back as
 * 105. Parsing takes the typed text, checks its form and then the range, and reports failure
 * through a message.
 */
#include "app/shell/PointSizeComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace CX {

CPointSizeComboBox::CPointSizeComboBox(QWidget* parent) : QComboBox(parent) { setEditable(true); }

void CPointSizeComboBox::SetRange(int minimum, int maximum) {
    m_min = minimum;
    m_max = maximum;
}

void CPointSizeComboBox::ShowPointSize(int size) {
    // Zero stands for the stored size, which Escape relies on to undo typing.
    if (size == 0) size = m_size;
    const QString text = size % 10 ? QStringLiteral("%1.%2").arg(size / 10).arg(size % 10) : QString::number(size / 10);
    setEditText(text);
}

bool CPointSizeComboBox::ParsePointSize(int& size, QString& message) const {
    QString text = currentText().trimmed();
    text.replace(u',', u'.');
    const QString digitsMessage = QStringLiteral("Expecting number with optional single digit after decimal point.");
    // The search skips the first character, so ".5" counts as having no point and fails the
    // whole-number conversion.
    const qsizetype point = text.indexOf(u'.', 1);
    bool ok = false;
    if (point < 0) {
        const int whole = text.toInt(&ok);
        if (!ok) {
            message = digitsMessage;
            return false;
        }
        size = whole * 10;
    } else {
        const QString wholeText = text.left(point);
        const QString tenthText = text.mid(point + 1);
        const int whole = wholeText.toInt(&ok);
        if (!ok || tenthText.size() != 1 || !tenthText[0].isDigit()) {
            message = digitsMessage;
            return false;
        }
        // "10,5" has become "10.5" by now and gives 10 * 10 + 5 = 105.
        size = whole * 10 + tenthText[0].digitValue();
    }
    // The size is already written when this check fails, so callers must go by the return value.
    if (size < m_min || size > m_max) {
        message = QStringLiteral("Expecting number between %1.%2 and %3.%4")
                      .arg(m_min / 10)
                      .arg(m_min % 10)
                      .arg(m_max / 10)
                      .arg(m_max % 10);
        return false;
    }
    return true;
}

void CPointSizeComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        ShowPointSize(0);
        // Accepting the key keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace CX
