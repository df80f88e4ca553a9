#pragma once
// Hands one score view's mouse, characters, Esc and Enter, focus loss and
// paint overlay to the tools, in the order the frame routes them; what the
// tools decline goes on to the view's own handlers.
#include <QObject>
#include <QPointer>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace CX {

class CCantrixView;
class CToolMgr;

class CToolInputRouter : public QObject {
public:
    CToolInputRouter(CToolMgr& tools, CCantrixView* view);
    ~CToolInputRouter() override;

    // The view while it lives (its destruction may have begun), or null.
    CCantrixView* View() const { return m_alive ? m_view : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnMousePress(QMouseEvent* event);
    bool OnMouseRelease(QMouseEvent* event);
    bool OnMouseMove(QMouseEvent* event);
    bool OnDoubleClick(QMouseEvent* event);
    bool OnKeyPress(QKeyEvent* event);
    bool OnEscape(QKeyEvent* event);
    bool OnEnter(QKeyEvent* event);
    bool OnPaint(QPaintEvent* event);
    // The view handles the event first, then the caller goes on.
    bool PassToView(QEvent* event);

    CToolMgr& m_tools;
    // The view as a key only: a half-destroyed view is never cast to its class.
    CCantrixView* const m_view;
    QObject* const m_key;
    QPointer<QObject> m_alive;
};

}  // namespace CX
