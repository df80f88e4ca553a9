#pragma once
// The progress window behind the engine's cancellable progress requests: a
// window-modal progress dialog whose Cancel only sets a flag; its owner
// destroys it when it next looks.
#include <QProgressDialog>

namespace CX {

class CProgressDlg : public QProgressDialog {
public:
    CProgressDlg(const QString& title, const QString& message, QWidget* parent = nullptr);

    void SetProgress(int percent);
    bool IsCancelled() const { return m_cancelled; }
    void OnCancel();
    void reject() override;

private:
    bool m_cancelled = false;
};

}  // namespace CX
