#include "app/shell/ProgressDlg.h"

namespace CX {

CProgressDlg::CProgressDlg(const QString& title, const QString& message, QWidget* parent)
    : QProgressDialog(message, tr("Cancel"), 0, 100, parent) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The dialog stays after Cancel: its owner destroys it.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setValue(0);
    // Cancel only raises the flag: neither the button nor Esc closes the window.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, [this] { OnCancel(); });
}

void CProgressDlg::SetProgress(int percent) { setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent); }

void CProgressDlg::reject() { OnCancel(); }

void CProgressDlg::OnCancel() {
    m_cancelled = true;
    setValue(0);
}

}  // namespace CX
