/*
 * An event filter on one score view lets the tools act before the view's own handlers. eventFilter
 * picks a handler by event type; a handler that returns true ends the event there, while false
 * lets Qt deliver it to the view as usual. Where the view must act first, the handler sends the
 * event through PassToView, does the tools' part afterwards and returns true. The tool is asked
 * for afresh from the manager in each handler, because a mode or selection change may have put
 * another in charge.
 */
#include "app/tools/ToolInputRouter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/score/Score.h"

namespace CX {

namespace {

// Looks at keys physically held down, which the event's modifiers do not cover: a click with F7
// down carries no trace of F7.
bool anyHeld(std::initializer_list<int> keys) {
    const CHeldKeys& held = CHeldKeys::Instance();
    for (int key : keys)
        if (held.IsDown(key)) return true;
    return false;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// m_key is set from view and m_alive from m_key, so the members have to stay declared in that
// order.
CToolInputRouter::CToolInputRouter(CToolMgr& tools, CCantrixView* view)
    : m_tools(tools), m_view(view), m_key(view), m_alive(m_key) {
    m_key->installEventFilter(this);
    // The tools' feedback follows the mouse without a button held.
    view->setMouseTracking(true);
}

CToolInputRouter::~CToolInputRouter() {
    // A view destroyed first has cleared m_alive, and m_key then points to nothing that could be
    // detached.
    if (!m_alive) return;
    m_key->removeEventFilter(this);
    // The view's undo must not keep asking tools that go with this manager.
    if (auto* view = dynamic_cast<CCantrixView*>(m_key))
        if (CViewEditLink* link = view->EditLink(); link && link->Tools() == &m_tools) link->SetTools(nullptr);
}

// Callers must return true afterwards; with false Qt would deliver the same event to the view a
// second time. Calling event() directly also keeps eventFilter from being entered again for it.
bool CToolInputRouter::PassToView(QEvent* event) {
    // Straight to the view's handlers: filters are not asked again.
    m_key->event(event);
    return true;
}

bool CToolInputRouter::eventFilter(QObject* watched, QEvent* event) {
    // The view's base classes still send it events while it is destroyed;
    // by then it is no longer a score view and takes nothing from the tools.
    if (watched != m_key || !dynamic_cast<CCantrixView*>(watched)) return false;
    // The view joins the edit cycle after its first layout; its undo then keeps the tools' state.
    if (CViewEditLink* link = m_view->EditLink(); link && link->Tools() != &m_tools) link->SetTools(&m_tools);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return OnMousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return OnMouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return OnMouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return OnDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        return OnKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut:
        // The tool hears of the focus loss first, and the view still handles it.
        if (CTool* tool = m_tools.GetActiveTool()) tool->OnViewKillFocus();
        return false;
    case QEvent::Paint:
        return OnPaint(static_cast<QPaintEvent*>(event));
    default:
        return false;
    }
}

// The order of the tests decides who owns a press: right button, then the view's own gestures,
// then the active tool, and last the view's selection.
bool CToolInputRouter::OnMousePress(QMouseEvent* event) {
    CCantrixView* view = m_view;
    // With a text editor open, a right press only commits the text; the mode toggles on a later
    // one. Both are consumed here.
    if (event->button() == Qt::RightButton) {
        if (view->IsTextEditorActive()) {
            if (CViewEditLink* link = view->EditLink()) link->CommitTextEditor();
            return true;
        }
        m_tools.MouseModes().ToggleMode();
        return true;
    }
    if (event->button() != Qt::LeftButton || !view->GetCurrentPage()) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The playback cursor, the play-along staff and the view's region keep their gestures.
    if (view->IsPlaying() || anyHeld({Qt::Key_F7, Qt::Key_V, Qt::Key_F1, Qt::Key_P}) ||
        anyHeld({Qt::Key_F3, Qt::Key_R, Qt::Key_F4, Qt::Key_S}))
        return false;
    if (mods & Qt::ControlModifier) return false;
    if (m_tools.Frame().IsRegionSelect() && (mods & (Qt::AltModifier | Qt::ShiftModifier))) return false;
    const QPoint point = event->position().toPoint();
    view->setFocus();
    CTool* tool = m_tools.GetActiveTool();
    // Set before the view can see the press, since passing it on may start a handle drag that
    // needs its tool.
    m_tools.MakeDragTool(view, tool);
    if (tool && tool->OnLButtonDown(view, mods, point)) return true;
    // In add mode a press the tool declined is swallowed, so it cannot change the selection.
    if (!m_tools.MouseModes().IsSelectMode()) return true;
    std::vector<const CRuntimeClass*> classes;
    m_tools.CollectSelectableClasses(classes);
    // An empty list leaves the view's previous classes in force.
    if (!classes.empty()) view->SetSelectableClasses(classes);
    PassToView(event);
    // The filter runs before the notice, because the notice chooses the active tool by what is
    // selected at that moment.
    m_tools.ReapplyNoteSelectionFilter();
    m_tools.NotifySelectionChanged();
    return true;
}

bool CToolInputRouter::OnMouseRelease(QMouseEvent* event) {
    CCantrixView* view = m_view;
    if (event->button() != Qt::LeftButton) return false;
    const QPoint point = event->position().toPoint();
    // The view completes the drag first, so the tool's two calls see the finished result.
    if (view->IsHandleDragging()) {
        PassToView(event);
        if (CTool* tool = m_tools.GetActiveTool()) {
            tool->OnDragFinished();
            tool->EndDrag(view, point);
        }
        return true;
    }
    // Releases that end a text drag, an open text edit or a region gesture belong to the view
    // alone. In other cases the tool hears of the release and the view gets it too.
    const int region = view->Region().State;
    if (view->IsTextDragging() || view->IsTextEditorActive() || region == KE::CRangeSelectionEngine::kDragging ||
        region == KE::CRangeSelectionEngine::kPressedOutside)
        return false;
    if (CTool* tool = m_tools.GetActiveTool()) tool->OnLButtonUp(view, event->modifiers(), point);
    return false;
}

bool CToolInputRouter::OnMouseMove(QMouseEvent* event) {
    if (CTool* tool = m_tools.GetActiveTool()) {
        QPoint point = event->position().toPoint();
        // Only the tool's copy of the point is constrained; the view receives the event with its
        // original position.
        tool->ConstrainDragPoint(point);
        tool->OnMouseMove(m_view, event->modifiers(), point);
    }
    return false;
}

bool CToolInputRouter::OnDoubleClick(QMouseEvent* event) {
    CCantrixView* view = m_view;
    // Qt sends press, release, double click: the first press has already toggled the mode or
    // committed a text by the time this runs.
    if (event->button() == Qt::RightButton) {
        if (view->IsTextEditorActive()) {
            if (CViewEditLink* link = view->EditLink()) link->CommitTextEditor();
            return true;
        }
        m_tools.MouseModes().OnSelectModeByKey();
        return true;
    }
    if (event->button() != Qt::LeftButton || view->IsPlaying() || anyHeld({Qt::Key_F1, Qt::Key_P})) return false;
    // The view selects first, then the tools settle on that selection, and only then is the active
    // tool asked for, so the double click reaches the tool that fits the object clicked.
    PassToView(event);
    m_tools.NotifySelectionChanged();
    if (m_tools.MouseModes().IsSelectMode()) {
        CTool* tool = m_tools.GetActiveTool();
        if (tool && tool != static_cast<CTool*>(m_tools.NoObjectTool()))
            tool->OnLButtonDblClk(view, event->modifiers(), event->position().toPoint());
    }
    return true;
}

bool CToolInputRouter::OnKeyPress(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    // Recorded before any tool is called, so that tools asking the manager see this key's state.
    m_tools.SetKeyState(shift, ctrl, event->isAutoRepeat());
    const int key = event->key();
    // V, T, Z and R held with Enter or arrows are the view's own.
    const bool viewChord = anyHeld({Qt::Key_V, Qt::Key_T, Qt::Key_Z, Qt::Key_R});
    if (key == Qt::Key_Escape && !viewChord) return OnEscape(event);
    if (isEnter(key) && !ctrl && !viewChord) {
        // Shift+Enter reaches the tool as character 13 and is consumed even when no tool is
        // active.
        if (shift) {
            if (CTool* tool = m_tools.GetActiveTool()) tool->OnChar(m_view, QChar(13), true, false);
            return true;
        }
        return OnEnter(event);
    }
    // Ctrl+Up and Down raise and lower a selected note whichever tool is current.
    if (ctrl && (key == Qt::Key_Up || key == Qt::Key_Down) && m_tools.AnyNoteHeadSelected()) {
        CTool* note = m_tools.NoteTool();
        if (note && note->OnKeyDown(m_view, key, event->isAutoRepeat(), shift, ctrl)) return true;
    }
    const QString text = event->text();
    // Only a single printable character goes to the tools: Tab (9) and Delete (127) fail the test,
    // as does a character that needs two UTF-16 units. Shift is allowed, since it is part of
    // typing.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127 &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (m_tools.Frame().RouteCharToTool(m_view, text[0], shift, ctrl)) {
            event->accept();
            return true;
        }
    }
    return false;
}

bool CToolInputRouter::OnEscape(QKeyEvent* /*event*/) {
    CCantrixView* view = m_view;
    CCantrixMainFrame& frame = m_tools.Frame();
    // One Esc does one thing: it takes down a timed message, or else is offered to the tool, and
    // only when the tool declines are selection and region cleared and the mode changed.
    if (frame.GetStatusBar()->IsTimedMessageUp()) {
        frame.GetStatusBar()->ClearTimedMessage();
        return true;
    }
    if (CTool* tool = m_tools.GetActiveTool(); tool && tool->OnKeyDown(view, Qt::Key_Escape, false, false, false))
        return true;
    frame.ClearQuickCommand();
    if (view->GetScore()) view->GetScore()->ClearSelection(false);
    view->Region().Clear();
    view->update();
    if (m_tools.MouseModes().IsAddMode())
        m_tools.MouseModes().OnSelectMode();
    else
        m_tools.MouseModes().EnterRule();
    return true;
}

bool CToolInputRouter::OnEnter(QKeyEvent* /*event*/) {
    CCantrixView* view = m_view;
    CCantrixMainFrame& frame = m_tools.Frame();
    CTool* tool = m_tools.GetActiveTool();
    if (tool && tool->OnEnterKey()) {
        // A tool that opened or kept a text editor on Enter keeps its selection and palette page;
        // otherwise the palette goes back to the note tool.
        if (!view->IsTextEditorActive()) {
            frame.GetStatusBar()->ClearTimedMessage();
            if (view->GetScore()) view->GetScore()->ClearSelection(false);
            if (CPaletteMgr* palette = frame.PaletteManager()) palette->SwitchCommand(CPaletteMgr::kNoteTool);
            view->update();
        }
        return true;
    }
    // Keypad Enter is passed as Key_Return too, so tools have one code to test.
    if (tool && tool->OnKeyDown(view, Qt::Key_Return, false, false, false)) return true;
    frame.ClearQuickCommand();
    if (anyHeld({Qt::Key_F4, Qt::Key_S})) {
        m_tools.MouseModes().OnAddModeByKey();
        return true;
    }
    // Both hooks may be unset, so each is tested before it is called.
    if (frame.LaterParts().isEditingText && frame.LaterParts().isEditingText()) {
        if (frame.LaterParts().endTextEdit) frame.LaterParts().endTextEdit();
        return true;
    }
    m_tools.MouseModes().EnterRule();
    return true;
}

bool CToolInputRouter::OnPaint(QPaintEvent* event) {
    CTool* tool = m_tools.GetActiveTool();
    if (!tool || tool->FeedbackRect().isEmpty()) return false;
    // The view paints first so the feedback lies on top. The painter is opened only afterwards,
    // because Qt allows one active painter on a widget at a time.
    PassToView(event);
    QPainter painter(m_view);
    tool->PaintFeedback(m_view, painter);
    return true;
}

}  // namespace CX
