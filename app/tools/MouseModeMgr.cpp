/*
 * Switches the mouse between selecting and adding, and tells the tools about it. The mode number
 * lives in the frame and is read from there each time; this class only keeps flags about the
 * change. Commands and toggling end in OnSelectMode or EnterAddMode, which call tool hooks around
 * SetMode and then bring the tools and their menu up to date. Hooks placed before SetMode still
 * see the old mode, later ones the new.
 */
#include "app/tools/MouseModeMgr.h"

#include <QScopedValueRollback>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/score/Score.h"

namespace CX {

CMouseModeMgr::CMouseModeMgr(CToolMgr& tools) : m_tools(tools) {}

int CMouseModeMgr::Mode() const { return m_tools.Frame().MouseMode(); }

void CMouseModeMgr::SetMode(int mode) {
    m_tools.Frame().SetMouseMode(mode);
    if (CCantrixView* view = m_tools.ActiveView()) view->setCursor(mode == kSelect ? Qt::ArrowCursor : Qt::CrossCursor);
}

bool CMouseModeMgr::UpdateCursor() const { return IsAddMode(); }

void CMouseModeMgr::FocusView() const {
    if (CCantrixView* view = m_tools.ActiveView()) view->setFocus();
}

void CMouseModeMgr::OnSelectMode() {
    const QScopedValueRollback changing(m_changing, true);
    // Read before SetMode, since the hooks for leaving run only when an add mode was really left.
    const bool wasAdd = IsAddMode();
    bool handled = false;
    bool graph = false;
    if (wasAdd) {
        if (CTool* tool = m_tools.GetActiveTool()) tool->OnLeaveAddMode();
        if (CTool* current = m_tools.GetCurrentTool()) {
            // A tool that sets `handled` makes the general refresh below be skipped.
            current->OnSelectModeCommand(handled);
            graph = current == m_tools.Tool(CToolMgr::kGraph);
        }
    }
    SetMode(kSelect);
    if (!handled) m_tools.Refresh();
    if (graph)
        if (CCantrixView* view = m_tools.ActiveView()) view->update();
    // The active tool is asked for again, as the mode change or the refresh may have put another
    // one in its place.
    if (wasAdd)
        if (CTool* tool = m_tools.GetActiveTool()) tool->OnAfterLeaveAddMode();
    // The tool's menu has a face for each mode, even when the tool stays.
    m_tools.SyncToolMenu();
}

void CMouseModeMgr::OnSelectModeByKey() {
    OnSelectMode();
    m_fromKey = true;
}

void CMouseModeMgr::OnAddMode(QPoint point) {
    if (m_locked) return;
    EnterAddMode(kAdd, point);
}

void CMouseModeMgr::OnAddModeByKey() { EnterAddMode(kAddByKey, QPoint(-1, -1)); }

void CMouseModeMgr::EnterAddMode(int mode, QPoint point) {
    // The rollback restores the flag on every way out, including the early return below, and a
    // nested change leaves it true for the outer one.
    const QScopedValueRollback changing(m_changing, true);
    const bool fromSelect = IsSelectMode();
    if (fromSelect)
        if (CTool* tool = m_tools.GetCurrentTool()) tool->OnBeforeAddMode();
    // Entry by key needs the note tool. If the palette refuses the switch, the mode stays as it
    // was; without a palette the entry goes on.
    if (mode == kAddByKey)
        if (CPaletteMgr* palette = m_tools.Frame().PaletteManager();
            palette && !palette->SwitchCommand(CPaletteMgr::kNoteTool))
            return;
    // The current tool is fetched afresh because the palette switch may have changed it.
    if (fromSelect)
        if (CTool* tool = m_tools.GetCurrentTool(); tool && tool->ClearsSelectionOnAddMode())
            if (CCantrixView* view = m_tools.ActiveView(); view && view->GetScore()) {
                view->GetScore()->ClearSelection(false);
                view->update();
            }
    SetMode(mode);
    m_tools.Refresh();
    // Going from one add mode to the other skips the entry hooks; a point of (-1, -1) means there
    // was no click.
    if (fromSelect)
        if (CTool* tool = m_tools.GetActiveTool()) tool->OnEnterAddMode(point);
    m_tools.SyncToolMenu();
}

// Both add modes lead to select, but the way back is plain add: add by key, select, add.
void CMouseModeMgr::ToggleMode() {
    if (IsSelectMode())
        OnAddMode();
    else
        OnSelectMode();
}

void CMouseModeMgr::EnterRule() { ToggleMode(); }

int CMouseModeMgr::CheckedState(int id) const {
    switch (id) {
    case CommandId::MouseSelectMode:
        return Mode() == kSelect ? 1 : 0;
    case CommandId::MouseAddMode:
        return Mode() == kAdd ? 1 : 0;
    case CommandId::MouseAddModeByKey:
        return Mode() == kAddByKey ? 1 : 0;
    default:
        return -1;
    }
}

bool CMouseModeMgr::OnCommand(int id) {
    CCantrixMainFrame& frame = m_tools.Frame();
    switch (id) {
    case CommandId::MouseSelectMode:
        OnSelectMode();
        return true;
    case CommandId::MouseAddMode:
        OnAddMode();
        return true;
    case CommandId::MouseAddModeByKey:
        OnAddModeByKey();
        return true;
    case CommandId::TransportSelectMode:
    case CommandId::ToolbarSelectMode:
        // A true answer ends the command as handled with the mode unchanged.
        if (frame.RequireOpenScore()) return true;
        frame.SetRegionSelect(false);
        OnSelectMode();
        FocusView();
        return true;
    case CommandId::TransportAddMode:
    case CommandId::ToolbarAddMode:
        if (frame.RequireOpenScore()) return true;
        OnAddMode();
        FocusView();
        return true;
    case CommandId::TransportStepTime:
    case CommandId::ToolbarStepTime:
    case CommandId::PlayStepTimeEntry:
    case CommandId::PlayStepTimeEntry2:
        if (frame.RequireOpenScore()) return true;
        OnAddModeByKey();
        FocusView();
        return true;
    case CommandId::ToolbarRegionSelectMode:
        if (m_fromKey && IsSelectMode())
            OnSelectMode();
        else
            OnSelectModeByKey();
        return true;
    case CommandId::PlayToggleAddSelectMode:
        if (frame.RequireOpenScore()) return true;
        ToggleMode();
        return true;
    default:
        return false;
    }
}

}  // namespace CX
