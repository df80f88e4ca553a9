#pragma once

#include <QMdiSubWindow>
#include <QPointer>

namespace CX {

class CMainFrame;
class CShellView;

// A child window of the main frame holding one view: it protects a view that
// is printing, keeps the start page open against its own close command, and
// turns Alt+Space into practice instead of the window menu.
class CChildFrame : public QMdiSubWindow {
public:
    static constexpr const char* kPrintingQuestion =
        "Printing is progress for this score.\nClosing this window may cause the printing to fail.\n\n"
        "Do you still wish to close this window? (Not recommended.)";

    CChildFrame(CMainFrame* frame, CShellView* view);
    ~CChildFrame() override;

    CShellView* View() const;
    bool IsStartPage() const;
    // Alt+Space: practice on a score view; always handled.
    void OnAltSpace();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QPointer<CMainFrame> m_frame;
};

}  // namespace CX
