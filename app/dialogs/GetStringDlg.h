#pragma once
// A prompt for one longer text, with the caller's caption and prompt.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QPlainTextEdit;

namespace CX {

class CGetStringDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1814;

    CGetStringDlg(const QString& caption, const QString& prompt, QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;
    QPlainTextEdit* TextEdit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit = nullptr;
};

}  // namespace CX
