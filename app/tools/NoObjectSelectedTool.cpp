/*
 * Stands in when no other tool applies, and passes much of its work on. Characters typed on the
 * page of graph kinds go to the graph tool, graph-kind commands to a frame hook and remaining
 * commands to the manager's current tool, which can differ from this one. It answers for the menu,
 * the palette page and the prompt to select something first. Each hand-over to another tool checks
 * that the target is not this one, so a call does not circle back.
 */
#include "app/tools/NoObjectSelectedTool.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/PromptService.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/ToolMgr.h"

namespace CX {

namespace {

const std::vector<STypedCommand> kTypedCommands = {
    {"npr", CommandId::PianoRollNone},           {"eb", CommandId::PianoRollEditBoth},
    {"en", CommandId::PianoRollEditAsWritten},   {"ep", CommandId::PianoRollEditAsPerformed},
    {"da", CommandId::PianoRollAdjustDurations}, {"el", CommandId::PianoRollEditLocking},
};

}  // namespace

CNoObjectSelectedTool::CNoObjectSelectedTool(CToolMgr& manager) : CTool(manager) {}

bool CNoObjectSelectedTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& /*classes*/) { return false; }

// The current tool behind this one is told of the selection change, with false for playing;
// nothing happens when this tool is itself current.
void CNoObjectSelectedTool::Activate() {
    if (CTool* current = Manager().GetCurrentTool(); current && current != this) current->OnSelectionChanged(false);
}

std::vector<SToolMenuItem> CNoObjectSelectedTool::GetMenuItems() const {
    return {{CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
            {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"}};
}

QString CNoObjectSelectedTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Object") : QStringLiteral("Object");
}

const std::vector<STypedCommand>* CNoObjectSelectedTool::GetTypedCommands() const { return &kTypedCommands; }

bool CNoObjectSelectedTool::OnChar(CCantrixView* view, QChar c, bool shift, bool ctrl) {
    // On the page of graph kinds the graph tool's typed kinds choose one ("v": volume).
    if (const CPaletteMgr* palette = Frame()->PaletteManager(); palette && palette->CurrentTool() == kGraphKindsToolbar)
        if (CTool* graph = Manager().Tool(CToolMgr::kGraph); graph && graph != this)
            return graph->OnChar(view, c, shift, ctrl);
    return CTool::OnChar(view, c, shift, ctrl);
}

void CNoObjectSelectedTool::EditSelection() {
    CPromptService::Current().Ask(QString::fromLatin1(kSelectFirstMessage), EPromptButtons::Ok,
                                  EPromptIcon::Information, Frame());
}

// Returning true claims every command; only the edit command depends on the frame being stopped.
bool CNoObjectSelectedTool::UpdateCmdUI(int command, bool& enabled, int& /*checked*/) const {
    enabled = command == CommandId::ToolEditObject ? Frame()->IsStopped() : true;
    return true;
}

int CNoObjectSelectedTool::GetPaletteToolbarId() const {
    if (ActiveView()) {
        // A page the palette says to keep wins. Otherwise an add mode gives the top page, and
        // select mode or no view leaves the choice to the piano roll's adjustment bar.
        if (const CPaletteMgr* palette = Frame()->PaletteManager();
            palette && CPaletteMgr::IsKeptByFallbackTool(palette->CurrentTool()))
            return palette->CurrentTool();
        if (IsAddMode()) return kTopToolbar;
    }
    return PianoRoll().IsAdjustmentBarChosen() ? kAdjustmentTopToolbar : kTopToolbar;
}

// In graph mode every palette command counts as another tool's, without asking the manager.
bool CNoObjectSelectedTool::IsOtherToolsCommand(int paletteCommand) const {
    if (Frame()->IsGraphModeActive()) return true;
    return Manager().FindToolByCommand(paletteCommand) != this;
}

bool CNoObjectSelectedTool::OnToolCommand(int id) {
    if (id == CommandId::ToolEditObject) {
        // The edit command is used up even when the frame is not stopped, so it does not reach the
        // tool behind.
        if (Frame()->IsStopped()) EditSelection();
        return true;
    }
    // A graph kind makes the graph tool current on its page, whichever tool stays behind.
    if (id >= CommandId::GraphTypePitchBend && id <= CommandId::GraphTypeLast &&
        Frame()->LaterParts().selectGraphKind) {
        // With no hook set, a graph kind falls through to the current tool like other commands.
        Frame()->LaterParts().selectGraphKind(id);
        return true;
    }
    // The tool that stays current behind this one takes the rest.
    CTool* current = Manager().GetCurrentTool();
    return current && current != this && current->OnCommand(id);
}

}  // namespace CX
