#include "app/shell/ChildFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include "app/shell/MainFrame.h"
#include "app/shell/PromptService.h"
#include "app/shell/ShellDocument.h"
#include "app/shell/ShellView.h"

namespace CX {

CChildFrame::CChildFrame(CMainFrame* frame, CShellView* view) : m_frame(frame) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(view->windowTitle());
    // No toolkit logo in the title bar: the view's own icon or none.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    setWindowIcon(view->windowIcon().isNull() ? QIcon(blank) : view->windowIcon());
    // Ctrl+F4 belongs to the Window menu's close command.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) action->setShortcuts({});
    if (view->Kind() == EViewKind::StartPage) {
        // The start page stays: no close button and no close item in its window menu.
        setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
        if (QMenu* menu = systemMenu())
            for (QAction* action : menu->actions())
                if (action->text().contains(QLatin1String("Close"))) menu->removeAction(action);
    }
}

CChildFrame::~CChildFrame() {
    if (m_frame) m_frame->OnChildFrameChange(false);
}

CShellView* CChildFrame::View() const { return dynamic_cast<CShellView*>(widget()); }

bool CChildFrame::IsStartPage() const {
    CShellView* view = View();
    return view && view->Kind() == EViewKind::StartPage;
}

void CChildFrame::OnAltSpace() {
    CShellView* view = View();
    if (view && view->Kind() == EViewKind::Score) view->StartPractice(1);
}

bool CChildFrame::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier)) {
            if (e->type() == QEvent::KeyPress) OnAltSpace();
            e->accept();
            return true;
        }
    }
    return QMdiSubWindow::event(e);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
    // The start page stays open, whatever asks it to close (its tab's button too).
    if (IsStartPage()) {
        e->ignore();
        return;
    }
    CShellView* view = View();
    if (view && view->IsPrinting()) {
        const EPromptAnswer answer = CPromptService::Current().Ask(QString::fromLatin1(kPrintingQuestion),
                                                                   EPromptButtons::YesNo, EPromptIcon::Warning, this);
        if (answer != EPromptAnswer::Yes) {
            e->ignore();
            return;
        }
    }
    if (view && view->Document() && !view->Document()->SaveModified()) {
        e->ignore();
        return;
    }
    // The window used before this one comes back (a chart's song, not the
    // first window made), as the area would otherwise choose by creation.
    QPointer<QMdiSubWindow> previous;
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() == this) {
        const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (qsizetype i = history.size() - 1; i >= 0 && !previous; --i)
            if (history[i] != this && history[i]->isVisible()) previous = history[i];
    }
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted() && previous)
        if (QMdiArea* area = previous->mdiArea()) area->setActiveSubWindow(previous);
}

}  // namespace CX
