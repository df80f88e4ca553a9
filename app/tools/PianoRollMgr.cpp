/*
 * Keeps the piano-roll state and turns commands into changes of it, of the palette bar and of the
 * drawn score. The shown flag and the mode are stored apart from the palette: a piano-roll bar on
 * the palette counts as showing the roll, and the stored mode takes effect just while such a bar
 * is current. Palette choices come through OnPaletteCommand, other commands through OnCommand,
 * whose last resort is the note tool.
 */
#include "app/tools/PianoRollMgr.h"

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"

namespace CX {

CPianoRollMgr::CPianoRollMgr(CToolMgr& tools) : m_tools(tools) {}

CCantrixView* CPianoRollMgr::GetActiveView() const { return m_tools.ActiveView(); }

bool CPianoRollMgr::IsPianoRollPaletteShown() const {
    const CPaletteMgr* palette = m_tools.Frame().PaletteManager();
    if (!palette) return false;
    // kNoPianoRollBar is left out: it is the bar switched to when the roll is hidden, so it must
    // not count as showing it.
    const int bar = palette->CurrentTool();
    return bar == kBothBar || bar == kAsPerformedBar || bar == kAsWrittenBar || bar == kAdjustmentBar;
}

bool CPianoRollMgr::IsShown(bool byPalette) const {
    if (byPalette && IsPianoRollPaletteShown()) return true;
    return m_shown;
}

int CPianoRollMgr::EffectiveMode() const { return IsPianoRollPaletteShown() ? m_mode : kBoth; }

int CPianoRollMgr::GetToolbarId() const {
    // A chosen adjustment bar goes before the mode's own bar, while m_mode keeps its value for
    // later.
    if (m_adjustmentBar) return kAdjustmentBar;
    switch (m_mode) {
    case kAsWritten:
        return kAsWrittenBar;
    case kAsPerformed:
        return kAsPerformedBar;
    case kBoth:
        return kBothBar;
    default:
        return kNoPianoRollBar;
    }
}

void CPianoRollMgr::ShowPianoRollToolbar() {
    CPaletteMgr* palette = m_tools.Frame().PaletteManager();
    if (!palette) return;
    if (!IsShown(true)) {
        palette->SwitchCommand(kNoPianoRollBar);
        return;
    }
    palette->SwitchCommand(m_mode == kAsWritten ? kAsWrittenBar : m_mode == kAsPerformed ? kAsPerformedBar : kBothBar);
}

// 0 draws no bars, 1 is for both timings, 2 for as performed, 3 for as written. With m_shown set,
// m_mode as written and another tool's bar current, EffectiveMode gives both and the result is 1.
int CPianoRollMgr::PerformanceBarMode(const CCantrixView& /*view*/) const {
    if (!IsShown(true)) return 0;
    switch (EffectiveMode()) {
    case kAsWritten:
        return 3;
    case kAsPerformed:
        return 2;
    default:
        return 1;
    }
}

void CPianoRollMgr::Redraw() {
    CCantrixView* view = GetActiveView();
    if (!view) return;
    // The page is drawn again, the performances with it or without.
    view->InvalidateScore();
    // update() would wait for the event loop; repaint() draws at once.
    view->repaint();
}

void CPianoRollMgr::TogglePianoRoll() {
    m_shown = !m_shown;
    Redraw();
}

bool CPianoRollMgr::OnPaletteCommand(int command) {
    switch (command) {
    case CommandId::PaletteAddNotes:
        // Claimed without any change, so the select mode below is not entered.
        return true;
    case CommandId::PianoRollEditBoth:
        m_adjustmentBar = false;
        m_mode = kBoth;
        break;
    case CommandId::PianoRollEditLocking:
        m_adjustmentBar = false;
        m_locking = !m_locking;
        break;
    case CommandId::PianoRollEditAsWritten:
        m_adjustmentBar = false;
        m_mode = kAsWritten;
        break;
    case CommandId::PianoRollEditAsPerformed:
        m_adjustmentBar = false;
        m_mode = kAsPerformed;
        break;
    case CommandId::PianoRollAdjustDurations:
        m_adjustmentBar = !m_adjustmentBar;
        break;
    default:
        return false;
    }
    // Reached by the piano-roll choices alone, after the state is set, so that the menu installed
    // below is built from the new mode.
    m_tools.MouseModes().OnSelectMode();
    // The bars follow the mode; the tool's menu names it.
    if (CCantrixView* view = GetActiveView()) view->update();
    if (CTool* tool = m_tools.GetActiveTool()) m_tools.InstallToolMenu(tool);
    return true;
}

int CPianoRollMgr::CheckedState(int id) const { return id == CommandId::ViewPianoRoll ? (m_shown ? 1 : 0) : -1; }

bool CPianoRollMgr::OnCommand(int id) {
    switch (id) {
    case CommandId::ViewPianoRoll:
        TogglePianoRoll();
        return true;
    case CommandId::ViewTogglePianoRoll:
        // The score view has no command of its own for it: it ends here.
        if (!GetActiveView()) return false;
        TogglePianoRoll();
        m_tools.Frame().setFocus();
        return true;
    case CommandId::PianoRollShowToolbar:
        m_tools.MouseModes().OnSelectMode();
        ShowPianoRollToolbar();
        Redraw();
        return true;
    default:
        break;
    }
    // Whatever no one took goes to the note tool, whichever tool is current.
    if (!GetActiveView()) return false;
    // The note tool's own answer is returned, so a command it does not take stays unhandled.
    CTool* note = m_tools.NoteTool();
    return note && note->OnToolCommand(id);
}

}  // namespace CX
