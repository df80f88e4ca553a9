/*
 * Switches the current edit tool in answer to a palette command, a typed key or a request through
 * the frame, driven by one constant table of records. OnCommand and OnTypedKey find a record and
 * hand it to SwitchCommand, which offers the change to the tool in use, checks the view, activates
 * the new tool and then reports a step into or out of the layout tools. ActivateTool ends in
 * SetCurrentCommand, which brings the context, the cycling key and the palette in line with
 * m_currentTool. Install hooks these entry points into the frame.
 */
#include "app/shell/PaletteMgr.h"

#include <QMetaObject>
#include <QPointer>

#include "app/shell/CustomStatusBar.h"
#include "app/shell/EditTool.h"
#include "app/shell/MainFrame.h"
#include "app/shell/PaletteTool.h"
#include "app/shell/PaletteToolHost.h"
#include "app/shell/PaletteView.h"
#include "app/shell/ShellView.h"
#include "app/shell/ThreeLevelPalette.h"

namespace CX {

namespace {

using Entry = CPaletteMgr::CKeyEntry;

// key, Ctrl, command, tool, kind, fallback, context, partner, reserved, typed character, no object
// clang-format off
const std::array<Entry, CPaletteMgr::kKeyCount> kKeys = {{
    {'N', 0, CommandId::PaletteAddNotes, 128, 2, 0, 1722, 128, 0, 0, 0},
    {'B', 0, CommandId::ToolBeam, 1606, 2, 0, 1722, 1606, 0, 0, 0},
    {'T', 0, CommandId::ToolTie, 317, 2, 0, 1722, 1743, 0, 0, 0},
    {'G', 0, CommandId::ToolGraceNote, 1791, 2, 0, 1722, 1748, 0, 0, 0},
    {'A', 0, CommandId::ToolAccent, 305, 2, 0, 1722, 305, 0, 0, 0},
    {'O', 0, CommandId::ToolOrnament, 1748, 2, 0, 1722, 1783, 0, 0, 0},
    {'R', 0, CommandId::ToolRest, 1709, 2, 0, 1722, 1613, 0, 0, 0},
    {'H', 0, CommandId::PaletteNoteHeads, 2252, 2, 0, 1722, 2252, 0, 0, 0},
    {'C', 0, CommandId::ToolChordName, 1717, 2, 0, 1743, 300, 0, 0, 0},
    {'L', 0, CommandId::ToolLyric, 1610, 2, 0, 1743, 1610, 0, 0, 0},
    {'V', 0, CommandId::PaletteVelocity, 1787, 2, 0, 1813, 1787, 0, 0, 1},
    {'F', 0, CommandId::ToolText, 1611, 2, 0, 1743, 1611, 0, 0, 0},
    {'%', 0, CommandId::ToolSymbol, 1786, 2, 0, 1743, 1786, 0, 0, 0},
    {'$', 0, CommandId::ToolSymbol, 1786, 2, 0, 1743, 1786, 0, 0, 0},
    {'P', 0, CommandId::ToolPageText, 1609, 2, 0, 1743, 1785, 0, 0, 0},
    {'0', 0, CommandId::ToolPageTextAlt, 1882, 2, 0, 1879, 1882, 0, 0, 0},
    {'R', 0, CommandId::ToolRehearsal, 1613, 2, 0, 1743, 1709, 0, 0, 0},
    {'{', 0, CommandId::ToolBracket, 1614, 2, 0, 1745, 1614, 0, 123, 0},
    {'[', 0, CommandId::ToolBracket, 1614, 2, 0, 1745, 1614, 0, 91, 0},
    {'C', 0, CommandId::ToolClef, 300, 2, 0, 1745, 1717, 0, 0, 0},
    {'O', 0, CommandId::ToolOctave, 1783, 2, 0, 1745, 1748, 0, 0, 0},
    {'K', 0, CommandId::ToolKeySig, 314, 2, 0, 1745, 314, 0, 0, 0},
    {'M', 0, CommandId::ToolMeter, 313, 2, 0, 1745, 313, 0, 0, 0},
    {'|', 0, CommandId::ToolBarline, 1603, 2, 0, 1795, 0, 0, 0, 0},
    {'|', 0, CommandId::ToolRebar, 1795, 2, 0, 1603, 0, 0, 0, 0},
    {'D', 0, CommandId::ToolDynamic, 318, 2, 1, 1747, 318, 0, 0, 0},
    {'S', 0, CommandId::ToolSlur, 1749, 2, 0, 1747, 1780, 0, 0, 0},
    {'<', 0, CommandId::ToolHairpin, 1605, 2, 0, 1747, 1605, 0, 60, 0},
    {'>', 0, CommandId::ToolHairpin, 1605, 2, 0, 1747, 1605, 0, 62, 0},
    {'S', 0, CommandId::ToolPedal, 1780, 2, 0, 1747, 1749, 0, 0, 0},
    {'I', 0, CommandId::ToolInstrumentSound, 1784, 2, 0, 1747, 1784, 0, 0, 0},
    {'X', 0, CommandId::PaletteGraphicalDataTypes, 1601, 2, 1, 1747, 1601, 0, 0, 0},
    {'p', 0, CommandId::PaletteDynamicP, 1751, 0, 0, 318, 1751, 0, 0, 0},
    {'P', 0, CommandId::PaletteDynamicP, 1751, 0, 0, 318, 1751, 0, 0, 0},
    {'m', 0, CommandId::PaletteDynamicM, 1752, 0, 0, 318, 1752, 0, 0, 0},
    {'M', 0, CommandId::PaletteDynamicM, 1752, 0, 0, 318, 1752, 0, 0, 0},
    {'f', 0, CommandId::PaletteDynamicF, 1753, 0, 0, 318, 1753, 0, 0, 0},
    {'F', 0, CommandId::PaletteDynamicF, 1753, 0, 0, 318, 1753, 0, 0, 0},
    {'s', 0, CommandId::PaletteDynamicS, 1754, 0, 0, 318, 1754, 0, 0, 0},
    {'S', 0, CommandId::PaletteDynamicS, 1754, 0, 0, 318, 1754, 0, 0, 0},
    {'0', 0, CommandId::PaletteVelocity, 1787, 2, 0, 1813, 1787, 0, 0, 1},
    {'0', 0, CommandId::PianoRollEditBoth, 1764, 2, 0, 1813, 1764, 0, 0, 1},
    {'0', 0, CommandId::PianoRollEditAsWritten, 1770, 0, 0, 1813, 1770, 0, 0, 1},
    {'0', 0, CommandId::PianoRollEditAsPerformed, 1769, 0, 0, 1813, 1769, 0, 0, 1},
    {'0', 0, CommandId::PianoRollAdjustDurations, 1778, 2, 0, 1813, 1778, 0, 0, 1},
    {'0', 0, CommandId::NoteRuler, 1790, 2, 0, 1722, 1790, 0, 0, 0},
    {'0', 0, CommandId::LineSolid, 1799, 2, 0, 1794, 1799, 0, 0, 0},
    {'0', 0, CommandId::LineDotted, 1800, 2, 0, 1794, 1800, 0, 0, 0},
    {'0', 0, CommandId::LineDashed, 1801, 2, 0, 1794, 1801, 0, 0, 0},
    {'0', 0, CommandId::LineWave, 1802, 2, 0, 1794, 1802, 0, 0, 0},
    {'0', 0, CommandId::LineGlissando, 1803, 2, 0, 1794, 1803, 0, 0, 0},
    {'0', 0, CommandId::LinePortamento, 1804, 2, 0, 1794, 1804, 0, 0, 0},
    {'0', 0, CommandId::GraphTypeTempo, 2230, 2, 0, 1601, 2230, 0, 0, 0},
    {'0', 0, CommandId::GraphTypeVolume, 2231, 2, 0, 1601, 2231, 0, 0, 0},
    {'0', 0, CommandId::GraphTypePan, 2232, 2, 0, 1601, 2232, 0, 0, 0},
    {'0', 0, CommandId::GraphTypePitchBend, 2233, 2, 0, 1601, 2233, 0, 0, 0},
    {'0', 0, CommandId::GraphTypeSustainPedal, 2234, 2, 0, 1601, 2234, 0, 0, 0},
    {'0', 0, CommandId::GraphTypeControllerType, 2235, 2, 0, 1601, 2235, 0, 0, 0},
    {'0', 0, CommandId::GraphTypeSeventh, 2236, 2, 0, 1601, 2236, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment42304, 2262, 2, 0, 2256, 2262, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment42300, 2257, 2, 0, 2256, 2257, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment42301, 2340, 2, 0, 2256, 2340, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment42302, 2258, 2, 0, 2256, 2258, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment42303, 2261, 2, 0, 2256, 2261, 0, 0, 0},
    {'0', 0, CommandId::PaletteAccompaniment44169, 2345, 2, 0, 2256, 2345, 0, 0, 0},
    {'P', 0, CommandId::ToolLayout, 1785, 2, 1, 1879, 1609, 0, 0, 1},
    {'_', 0, CommandId::PaletteLinesAndShapes, 1794, 2, 1, 128, 1794, 0, 0, 0},
    {'X', 0, CommandId::PaletteGraphicalDataTypes, 1601, 2, 1, 128, 1601, 0, 0, 1},
    {'Y', 0, CommandId::PalettePianoRollByKey, 1764, 2, 1, 128, 1764, 0, 0, 1},
    {'0', 0, CommandId::PaletteAccompaniment, 2256, 2, 1, 128, 1764, 0, 0, 1},
}};
// clang-format on

const Entry* RecordOfCommand(int command) {
    // The first match wins, so row order matters where a command has two records: PaletteVelocity
    // is found under 'V', not under the later '0'.
    for (const Entry& e : kKeys)
        if (e.command == command) return &e;
    return nullptr;
}

// Tool numbers repeat as well, and the first record decides. Tool 1601 is listed with contexts
// 1747 and 128, so a lookup by tool gives 1747. Moving a row can change what the static queries
// below answer.
const Entry* RecordOfTool(int tool) {
    for (const Entry& e : kKeys)
        if (e.tool == tool) return &e;
    return nullptr;
}

// The three tools form one group: moving between them does not count as a layout change in
// NotifyLayoutToolChange.
bool IsLayoutTool(int tool) {
    return tool == CPaletteMgr::kPageTextTool || tool == CPaletteMgr::kPageLayoutTool ||
           tool == CPaletteMgr::kLayoutPageTextTool;
}

}  // namespace

CPaletteMgr::CPaletteMgr(CMainFrame* frame) : m_frame(frame) {}

// The callbacks hold a bare this, so the manager must live for as long as the frame can call them.
void CPaletteMgr::Install() {
    m_frame->SetTarget(CMainFrame::ETarget::PaletteManager, this);
    m_frame->SetPaletteSwitch([this](int tool) { SwitchCommand(tool, 0, 0); });
    m_frame->SetPaletteKeyRoute([this](int key, bool shift, bool ctrl) { return OnKeyDown(key, shift, ctrl); });
    m_frame->SetPaletteCharRoute([this](QChar c, bool ctrl) { return OnChar(c, ctrl); });
}

const std::array<CPaletteMgr::CKeyEntry, CPaletteMgr::kKeyCount>& CPaletteMgr::KeyTable() { return kKeys; }

int CPaletteMgr::GetToolIdForCommand(int command) {
    const Entry* e = RecordOfCommand(command);
    return e ? e->tool : 0;
}

// Not a strict inverse of GetToolIdForCommand: PalettePianoRollByKey leads to tool 1764, whose
// first record gives PianoRollEditBoth. The 0 for an unknown tool is also what SwitchCommand takes
// as "no command given".
int CPaletteMgr::GetCommandForTool(int tool) {
    const Entry* e = RecordOfTool(tool);
    return e ? e->command : 0;
}

int CPaletteMgr::GetContextForTool(int tool) {
    const Entry* e = RecordOfTool(tool);
    return e ? e->context : 0;
}

bool CPaletteMgr::IsKeptByFallbackTool(int tool) {
    const Entry* e = RecordOfTool(tool);
    return e && e->fallback != 0;
}

bool CPaletteMgr::HasNoObject(int tool) {
    const Entry* e = RecordOfTool(tool);
    return e && e->noObject != 0;
}

// Gives the index of the first record in KeyTable order, or -1 when the tool has none.
int CPaletteMgr::FindToolRecord(int tool) {
    for (int i = 0; i < kKeyCount; ++i)
        if (kKeys[i].tool == tool) return i;
    return -1;
}

bool CPaletteMgr::OnCommand(int id) {
    if (id < CommandId::PaletteRangeFirst || id > CommandId::PaletteRangeLast) return false;
    // A palette command without a record is still the palette's: it does nothing.
    if (const Entry* e = RecordOfCommand(id)) SwitchCommand(e->tool, 0, 0);
    // The id counts as handled even when SwitchCommand refused, for example during playback.
    return true;
}

// Answers true when the switch was made or the current tool took the request over. After a failed
// activation m_currentTool is put back to its earlier value.
bool CPaletteMgr::SwitchCommand(int tool, int command, int typedChar) {
    const int oldTool = m_currentTool;
    const int oldCommand = GetCommandForTool(oldTool);
    if (command == 0) command = GetCommandForTool(tool);

    // The tool in use is asked first; if it takes the offer, none of the steps below run.
    if (auto* current = dynamic_cast<CPaletteTool*>(m_frame->GetCurrentTool());
        current && current->OfferSwitch(tool, command, oldTool, oldCommand, typedChar))
        return true;
    // Noted before the view is checked, so the tool is remembered even if playback then blocks the
    // switch.
    if (m_frame->IsAddMode()) m_lastAddModeTool = tool;
    if (!PrepareViewForTool(tool)) return false;

    const int before = m_currentTool;
    // ActivateTool reads m_currentTool and may replace it, so the new number has to be in place
    // before the call.
    m_currentTool = tool;
    if (!ActivateTool(command, tool, oldTool, typedChar)) {
        m_currentTool = before;
        return false;
    }
    // Comes after activation because ActivateTool may have settled on a tool other than the
    // requested one.
    NotifyLayoutToolChange(oldTool);
    return true;
}

// Refuses without an active score view or while anything plays, and changes the view's mode only
// once both checks have passed.
bool CPaletteMgr::PrepareViewForTool(int tool) {
    CShellView* view = m_frame->GetActiveScoreView();
    if (!view) return false;
    if (!m_frame->IsStopped() || m_frame->IsPlaybackRunning()) {
        if (CCustomStatusBar* bar = m_frame->GetStatusBar())
            bar->ShowTimedMessage(QString::fromLatin1(kPlaybackRefusal));
        return false;
    }
    if (auto* pv = dynamic_cast<CPaletteView*>(view)) {
        // Runs for each accepted tool, so choosing any tool but 1785 also turns layout mode off.
        pv->SetLayoutMode(tool == kPageLayoutTool);
        if (tool == kPageTextTool || tool == kLayoutPageTextTool) pv->ShowPageViewKeepingLayout();
    }
    return true;
}

CEditTool* CPaletteMgr::FindToolForSelection(int command, int tool) const {
    // A tool whose record is marked as having no object gets no selection tool, so ActivateTool
    // leaves the frame's tool as it is.
    if (!m_tools || HasNoObject(tool)) return nullptr;
    return m_tools->ToolForSelection(command);
}

bool CPaletteMgr::ActivateTool(int command, int tool, int oldTool, int typedChar) {
    // A missing object is no failure: the steps from the select mode check onwards still run, and
    // the palette still moves to the new tool.
    CEditTool* object = m_tools ? m_tools->FindTool(command) : nullptr;
    if (object) {
        int newCommand = command;
        int newTool = tool;
        // The chosen tool may veto the switch or rewrite the command and tool number. A veto
        // leaves before the frame's tool is touched, so SwitchCommand has only m_currentTool to
        // restore.
        if (auto* pt = dynamic_cast<CPaletteTool*>(object);
            pt && !pt->AcceptChosen(newCommand, newTool, oldTool, typedChar))
            return false;
        if (newTool != tool) m_currentTool = newTool;
        // A rewritten command may belong to another object, so the lookup is repeated before the
        // frame receives it.
        if (newCommand != command) {
            command = newCommand;
            object = m_tools->FindTool(command);
        }
        m_frame->SetCurrentTool(object);
    }
    // In select mode the tool for the selection replaces the one just set. Outside step-time mode
    // this also enters add mode.
    if (m_frame->IsSelectMode()) {
        if (CEditTool* selectionTool = FindToolForSelection(command, m_currentTool)) {
            m_frame->SetCurrentTool(selectionTool);
            if (!m_frame->IsStepTimeMode() && m_tools) m_tools->EnterAddMode(command, m_currentTool);
        }
    }
    if (CShellView* view = m_frame->GetActiveScoreView()) view->update();
    if (m_tools) m_tools->RefreshCurrentTool(object);
    // The palette follows the new tool.
    SetCurrentCommand(m_currentTool);
    return true;
}

void CPaletteMgr::NotifyLayoutToolChange(int oldTool) {
    // Only crossing the group's border counts: 128 to 1785 is reported, 1609 to 1785 is not.
    if (IsLayoutTool(oldTool) == IsLayoutTool(m_currentTool)) return;
    CShellView* view = m_frame->GetActiveScoreView();
    if (!dynamic_cast<CPaletteView*>(view)) return;
    // The call is queued and runs after this method has returned, when the view may be gone; the
    // guarded pointer is then null and the cast below yields null.
    QPointer<CShellView> target(view);
    QMetaObject::invokeMethod(
        view,
        [target] {
            if (auto* pv = dynamic_cast<CPaletteView*>(target.data())) pv->OnLayoutToolChange();
        },
        Qt::QueuedConnection);
}

// A tool without a record still becomes current, but the context and cycling key of the previous
// tool stay in force.
void CPaletteMgr::SetCurrentCommand(int tool) {
    m_currentTool = tool;
    if (const Entry* e = RecordOfTool(tool)) {
        m_currentContext = e->context;
        m_keyChar = e->key;
    }
    if (m_palette) m_palette->SelectTool(tool);
}

bool CPaletteMgr::OnChar(QChar c, bool ctrl) {
    // Ctrl combinations belong to OnKeyDown; taking them here too could handle one key press
    // twice.
    if (ctrl) return false;
    // Characters arrive with their case; an upper-case letter was typed with Shift.
    return OnTypedKey(c.unicode(), c.isUpper(), false);
}

bool CPaletteMgr::OnKeyDown(int key, bool shift, bool ctrl) {
    if (!ctrl) return false;
    return OnTypedKey(key, shift, true);
}

bool CPaletteMgr::OnTypedKey(int key, bool shift, bool ctrl) {
    const int ctrlFlag = ctrl ? 1 : 0;
    // Letter case counts: 'p' and 'P' are separate rows, while 'n' does not match the 'N' row.
    auto matches = [&](const Entry& e) { return e.key == key && e.ctrl == ctrlFlag; };

    if (key == 'U' && shift) {
        if (const Entry* own = RecordOfTool(m_currentTool))
            return SwitchCommand(own->context, own->command, own->typedChar);
    }
    // Records of the current tool's own context come first, which is how kind 0 rows are reached:
    // with 318 current, 'P' picks 1751 rather than page text 1609.
    for (const Entry& e : kKeys)
        if (matches(e) && e.context == m_currentTool) return SwitchTo(e);
    for (const Entry& e : kKeys)
        if (matches(e) && e.kind == 1 && e.context == m_currentContext) return SwitchTo(e);

    if (key == m_keyChar) {
        // The tool the palette made current: in select mode with nothing
        // selected input goes to the fallback tool, yet the key still cycles.
        CEditTool* current = m_tools ? m_tools->CurrentTool() : nullptr;
        // Without a current tool from the host, the frame's tool is used for the comparison.
        if (!current) current = m_frame->GetCurrentTool();
        for (const Entry& e : kKeys) {
            if (!matches(e)) continue;
            CEditTool* object = m_tools ? m_tools->FindTool(e.command) : nullptr;
            if (object == current) {
                // One object can serve several tools, so the same object with a different tool
                // number still means a switch.
                if (e.tool != m_currentTool && e.kind == 2) return SwitchTo(e);
                // The partner makes a key alternate: 'C' on chord names (1717) goes to its
                // partner, the clef tool 300. Pressing it again finds the chord name row first,
                // whose object differs, and goes back.
                if (e.partner != m_currentTool) {
                    if (const Entry* partner = RecordOfTool(e.partner)) return SwitchTo(*partner);
                }
                // The record is its own partner, as with 'N', so there is nowhere to cycle to and
                // the tool itself is told about the repeat.
                if (auto* pt = dynamic_cast<CPaletteTool*>(current)) pt->OnKeyTypedAgain(m_currentTool);
                return true;
            }
            if (e.kind == 2) return SwitchTo(e);
        }
        return true;
    }
    // Among rows open from anywhere the first one wins: 'R' gives the rest tool 1709, and
    // rehearsal marks 1613 need their context or the partner step.
    for (const Entry& e : kKeys)
        if (matches(e) && e.kind == 2) return SwitchTo(e);
    return false;
}

}  // namespace CX
