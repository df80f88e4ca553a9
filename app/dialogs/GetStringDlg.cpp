/*
 * Shows a word-wrapped prompt above a multi-line plain text editor. The text is kept only in the
 * editor: SetText replaces it and Text reads it back, whether or not the dialog was accepted.
 */
#include "app/dialogs/GetStringDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"

namespace CX {

CGetStringDlg::CGetStringDlg(const QString& caption, const QString& prompt, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_edit = new QPlainTextEdit(this);
    layout->addWidget(m_edit);
    AddDialogButtons(this, layout);
}

void CGetStringDlg::SetText(const QString& text) { m_edit->setPlainText(text); }
QString CGetStringDlg::Text() const { return m_edit->toPlainText(); }

}  // namespace CX
