/*
 * Asks the user for one integer and hands it back only after a range check. RunNumericEntry builds
 * the dialog, runs it and copies the value out on OK. The OK button goes through accept, which
 * either stores the parsed number and closes or refuses and leaves the dialog open, so m_value
 * keeps the initial number until an entry passes.
 */
#include "app/tools/NumericEntryDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/PromptService.h"

namespace CX {

namespace {

// The static sits inside the function, so it is built on first use whatever the initialisation
// order of other files. An empty function means that no test answer is set.
CNumericEntryDlg::CAnswer& testAnswer() {
    static CNumericEntryDlg::CAnswer answer;
    return answer;
}

}  // namespace

CNumericEntryDlg::CNumericEntryDlg(const QString& title, const QString& prompt, const QString& note, int initial,
                                   int minimum, int maximum, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_value(initial), m_minimum(minimum), m_maximum(maximum) {
    setObjectName(QStringLiteral("NumericEntryDlg"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName(QStringLiteral("Prompt"));
    m_edit = new QLineEdit(QString::number(initial), this);
    m_edit->setObjectName(QStringLiteral("Value"));
    promptLabel->setBuddy(m_edit);
    auto* noteLabel = new QLabel(note, this);
    noteLabel->setObjectName(QStringLiteral("Note"));
    noteLabel->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNumericEntryDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNumericEntryDlg::reject);
    layout->addWidget(promptLabel);
    layout->addWidget(m_edit);
    layout->addWidget(noteLabel);
    layout->addWidget(buttons);
    m_edit->selectAll();
    m_edit->setFocus();
}

void CNumericEntryDlg::accept() {
    bool ok = false;
    // Empty text, text that is not a whole number and a number too large for int all leave ok
    // false.
    const int value = m_edit->text().trimmed().toInt(&ok);
    QString refusal;
    if (!ok)
        refusal = QString::fromLatin1(kIntegerMessage);
    else if (value < m_minimum || value > m_maximum)
        refusal = QString::fromLatin1(kRangeMessage).arg(m_minimum).arg(m_maximum);
    // The return comes before m_value is written, so a refused entry does not reach Value().
    if (!refusal.isEmpty()) {
        CPromptService::Current().Ask(refusal, EPromptButtons::Ok, EPromptIcon::Warning, this);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_value = value;
    CDialogWithHelp::accept();
}

bool CNumericEntryDlg::RunNumericEntry(const QString& title, const QString& prompt, const QString& note, int initial,
                                       int minimum, int maximum, int& value, QWidget* parent) {
    CNumericEntryDlg dialog(title, prompt, note, initial, minimum, maximum, parent);
    // A test answer gets the finished dialog in place of exec, and its return value counts as OK
    // or Cancel.
    const bool ok = testAnswer() ? testAnswer()(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok) value = dialog.Value();
    return ok;
}

void CNumericEntryDlg::SetTestAnswer(CAnswer answer) { testAnswer() = std::move(answer); }

}  // namespace CX
