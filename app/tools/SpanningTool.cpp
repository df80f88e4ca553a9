/*
 * Carries the shared behaviour of tools whose marks have a movable start and end. In add mode a
 * press runs AddOnClick, which opens a step, lets the derived tool make the mark, closes the step
 * and then passes one handle to the view through StartHandleDrag; addDrag stays 1 until that drag
 * ends. Outside add mode the view handles the press itself. Held-key arrows and the move commands
 * both end in MoveEndpoint, which edits the first selected mark through RunMarkEdit. Class, names
 * and commands come from the virtual methods of the derived tool.
 */
#include "app/tools/SpanningTool.h"

#include <algorithm>
#include <memory>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PromptService.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/symbols/SpanningObject.h"

namespace CX {

namespace {

bool endKeyHeld() {
    const CHeldKeys& keys = CHeldKeys::Instance();
    // Keypad 5 reads as Clear without Num Lock.
    return keys.IsDown(Qt::Key_E) || keys.IsDown(Qt::Key_5) || keys.IsDown(Qt::Key_Clear);
}

bool startKeyHeld() {
    const CHeldKeys& keys = CHeldKeys::Instance();
    return keys.IsDown(Qt::Key_S) || keys.IsDown(Qt::Key_F4);
}

}  // namespace

CSpanningObjectTool::CSpanningObjectTool(CToolMgr& manager) : CTool(manager) {}

std::vector<KE::COndrel*> CSpanningObjectTool::SelectedObjects() const { return signtool::SelectedObjects(*this); }

bool CSpanningObjectTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(MarkClass());
    return false;
}

KE::COndrel* CSpanningObjectTool::AcceptsSelection(int /*paletteCommand*/) {
    for (KE::COndrel* o : SelectedObjects())
        if (o->IsKindOf(MarkClass())) return o;
    return nullptr;
}

void CSpanningObjectTool::Deactivate(CTool* newTool, bool keepStatus) {
    // The view drags handles for the current tool only.
    if (CCantrixView* view = ActiveView(); view && !view->IsHandleDragging()) view->SetDragTool(nullptr);
    CTool::Deactivate(newTool, keepStatus);
}

void CSpanningObjectTool::ShowMessage(const QString& text) const {
    CPromptService::Current().Ask(text, EPromptButtons::Ok);
}

bool CSpanningObjectTool::RunMarkEdit(const QString& name, const std::function<bool()>& edit, unsigned commandId) {
    return signtool::RunStep(*this, name, edit, -1, commandId);
}

// False means the click hit nothing or no step could be opened; once a step is open the click
// counts as used, even when the mark is refused.
bool CSpanningObjectTool::AddOnClick(CCantrixView* view, QPoint point) {
    if (!HitTest(view, point)) return false;
    if (!BeginToolEdit(AddName(), 0, true)) return false;
    KE::CScore* score = Score();
    score->ClearSelection(false);
    KE::CSpanningObject* mark = nullptr;
    try {
        mark = AddMark(view);
    } catch (const KE::COndrelException&) {
        // The step is closed without being kept before the message is shown, so no step stays open
        // during it.
        EndToolEdit(false);
        Frame()->ShowEngineMessage();
        return true;
    }
    if (!mark) {
        EndToolEdit(false);
        return true;
    }
    // The layout that ends the step makes the mark anew: its handle finds it again.
    std::unique_ptr<KE::COndrelPtr> handle(mark->CreatePtr());
    // AddedHandle needs the mark itself, so it is asked before EndToolEdit; after that call only
    // the handle may be used to reach the mark.
    const long index = AddedHandle(mark);
    MarkChangedMeasure(HitMeasure());
    score->ClearSelection(false);
    score->SelectPtr(handle.get(), 0);
    // By default the layout is asked for up to the measure after the click, 13 for a hit in 12;
    // the slur tool passes 12.
    if (!EndToolEdit(true, AddLayoutMeasure())) return true;
    KE::COndrel* added = handle->Resolve(false);
    if (!added) return true;
    if (!Score()->GetSelection()->IsSelected(added)) Score()->SelectPtr(handle.get(), 0);
    Manager().NotifySelectionChanged();
    // -1 leaves the mark as added; the slur tool gives 3 when adding across notes and -1 for its
    // other kinds.
    if (index >= 0) StartHandleDrag(added, index);
    return true;
}

void CSpanningObjectTool::PrepareDrags(CCantrixView* view) {
    view->SetDragTool(this);
    // A dragged start re-selects the mark by its new start: the selection must take the class.
    if (KE::CSelectedOndrelList* selection = Score() ? Score()->GetSelection() : nullptr) {
        std::vector<const CRuntimeClass*> accepted = selection->GetAcceptedClasses();
        if (std::find(accepted.begin(), accepted.end(), MarkClass()) == accepted.end()) {
            accepted.push_back(MarkClass());
            selection->SetAcceptedClasses(std::move(accepted));
        }
    }
}

bool CSpanningObjectTool::StartHandleDrag(KE::COndrel* object, long handleIndex) {
    CCantrixView* view = ActiveView();
    if (!view || !object) return false;
    // The piece that shows the handle (an end on a later system).
    KE::COndrel* piece = object;
    {
        auto dc = view->ClientContextForRegion();
        // The first piece with a non-empty rectangle for the handle wins; if none has one, the
        // object itself is tested below, and failing that no drag starts.
        for (KE::COndrel* p = object->GetFirstPiece(); p; p = p->GetNextPiece())
            if (!p->GetHandleRect(dc.get(), handleIndex).IsRectEmpty()) {
                piece = p;
                break;
            }
        if (piece->GetHandleRect(dc.get(), handleIndex).IsRectEmpty()) return false;
    }
    PrepareDrags(view);
    // Set before the call, since ConstrainsObjectDrag reads it and the drag may ask at once; a
    // refused drag must set it back to 0, or the next ordinary drag would count as part of an add.
    addDrag = 1;
    if (!view->BeginHandleDragOf(piece, handleIndex)) {
        addDrag = 0;
        return false;
    }
    return true;
}

bool CSpanningObjectTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!view) return false;
    if (!IsAddMode()) {
        // The view selects, and a press on a selected mark's handle drags it.
        PrepareDrags(view);
        return false;
    }
    PrepareDrags(view);
    return AddOnClick(view, point);
}

bool CSpanningObjectTool::MoveEndpoint(bool end, bool previous) {
    auto* mark = dynamic_cast<KE::CSpanningObject*>(FirstSelected());
    if (!mark) return false;
    // Marks the measure before the start, held at 0: a start in measure 5 marks 4, one in 0 marks
    // 0. The lambda marks again after the move, because the start may then lie earlier.
    if (KE::CLocation at = mark->GetStartLocation(); true) MarkChangedMeasure(std::max<long>(0, at.m_measure - 1));
    const QString name = MovePrefix(end) + (previous ? QStringLiteral("Prev Measure") : QStringLiteral("Next Measure"));
    return RunMarkEdit(name, [&] {
        const bool applied = mark->MoveEndToMeasure(end, previous);
        if (applied) MarkChangedMeasure(std::max<long>(0, mark->GetStartLocation().m_measure - 1));
        return applied;
    });
}

bool CSpanningObjectTool::OnKeyDown(CCantrixView* view, int key, bool /*autoRepeat*/, bool /*shift*/, bool /*ctrl*/) {
    switch (key) {
    case Qt::Key_Escape:
        if (IsAddMode()) {
            ClearSelectionAndStatus();
            if (view) view->update();
            return true;
        }
        // Escape outside add mode acts like Return: it drops the selection if its first object is
        // of the tool's class.
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (IsAddMode()) return false;
        KE::COndrel* first = FirstSelected();
        if (first && first->IsKindOf(MarkClass())) {
            Score()->ClearSelection(false);
            Manager().NotifySelectionChanged();
            if (view) view->update();
            return true;
        }
        return false;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool previous = key == Qt::Key_Left;
        // The end keys are tested first, so they win when start keys are held too. The arrow is
        // used up even if the move is refused, and does not reach OnPlainArrow.
        if (endKeyHeld()) {
            MoveEndpoint(true, previous);
            return true;
        }
        if (startKeyHeld()) {
            MoveEndpoint(false, previous);
            return true;
        }
        return OnPlainArrow(view, key);
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        return OnPlainArrow(view, key);
    default:
        return false;
    }
}

bool CSpanningObjectTool::OnToolCommand(int id) {
    const SMoveCommands m = MoveCommands();
    // The "|| true" reports the command as handled even when MoveEndpoint refuses, so it does not
    // go on to the base class.
    if (id == m.endNext) return MoveEndpoint(true, false) || true;
    if (id == m.endPrevious) return MoveEndpoint(true, true) || true;
    if (id == m.startPrevious) return MoveEndpoint(false, true) || true;
    if (id == m.startNext) return MoveEndpoint(false, false) || true;
    return CTool::OnToolCommand(id);
}

bool CSpanningObjectTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const SMoveCommands m = MoveCommands();
    if (command == m.endNext || command == m.endPrevious || command == m.startPrevious || command == m.startNext) {
        enabled = !IsPlaying() && (!MoveNeedsSelection() || SelectionCount() > 0);
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
