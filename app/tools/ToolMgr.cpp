/*
 * Owns one tool of each kind and decides which of them answers input, menus and undo. Two notions
 * run through the code: m_current is the tool last switched to, while the active tool is worked
 * out on demand from the mode, the palette page, the region and the selection. A changed selection
 * enters through NotifySelectionChanged, which refreshes the choice, tells the tool and brings
 * palette page and tool menu into line. m_filter remembers which kind of object a note selection
 * was last turned into, so later clicks can be turned the same way. The frame holds callbacks into
 * this object, which the destructor takes back.
 */
#include "app/tools/ToolMgr.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoObjectSelectedTool.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolInputRouter.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolStandIn.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"

namespace CX {

namespace {

// Rows are indexed by EKind, so their order must follow that enum. A row left out would still
// compile and leave null names at the end of the table.
struct SStandIn {
    const char* menuName;
    const char* plainName;
    int command;
    int toolbar;
};

// Name and palette command of every kind, for the kinds not built yet.
constexpr SStandIn kStandIns[CToolMgr::kToolCount] = {
    {"&Graph", "Graph", CommandId::GraphTypeTempo, 0},
    {"&Note", "Note", CommandId::ToolNote, 128},
    {"&Rest", "Rest", CommandId::ToolRest, 0},
    {"&Beam", "Beam", CommandId::ToolBeam, 0},
    {"&Tie", "Tie", CommandId::ToolTie, 0},
    {"&Object", "Object", 0, 0},
    {"&KeySig", "Key Signature", CommandId::ToolKeySig, 0},
    {"&Clef", "Clef", CommandId::ToolClef, 0},
    {"&Layout", "Page Layout", CommandId::ToolLayout, 0},
    {"&Accent", "Accent", CommandId::ToolAccent, 0},
    {"&Grace Note", "Grace", CommandId::ToolGraceNote, 0},
    {"&Ornament", "Ornament", CommandId::ToolOrnament, 0},
    {"&Barline", "Barline", CommandId::ToolBarline, 0},
    {"Re&bar", "Rebar", CommandId::ToolRebar, 0},
    {"&Bracket", "Bracket", CommandId::ToolBracket, 0},
    {"&Chord Name", "Chord Name", CommandId::ToolChordName, 1717},
    {"&Crescendo", "Crescendo", 0, 0},
    {"&Pedal", "Pedal", 0, 0},
    {"&Octave", "Octave", 0, 0},
    {"&Line", "Line", CommandId::LineSolid, 0},
    {"&Slur", "Slur", CommandId::ToolSlur, 1749},
    {"&Dynamic", "Dynamic Mark", CommandId::ToolDynamic, 0},
    {"&Sound Change", "Instrument Sound Change", CommandId::ToolInstrumentSound, 1784},
    {"&Lyric", "Lyric", CommandId::ToolLyric, 1610},
    {"&Meter", "Meter", CommandId::ToolMeter, 0},
    {"&Page Text", "Page Text", CommandId::ToolPageText, 0},
    {"&Rehearsal Mark", "Rehearsal Mark", CommandId::ToolRehearsal, 1613},
    {"&Rest", "Rest", CommandId::ToolRest, 0},
    {"&Text", "Text", CommandId::ToolText, 1611},
    {"&Symbol", "Symbol", CommandId::ToolSymbol, 1786},
};

// A function-local static is built on first use, so setting the factory works even during static
// initialisation.
CToolMgr::CToolFactory& defaultFactory() {
    static CToolMgr::CToolFactory factory;
    return factory;
}

}  // namespace

// Takes effect for managers constructed later; an existing one keeps the tools it has built.
void CToolMgr::SetDefaultFactory(CToolFactory factory) { defaultFactory() = std::move(factory); }

// An empty factory argument means the default one. The tools are built before anything is
// registered with the frame, because the frame's callbacks and SyncToolMenu read m_list and
// m_current.
CToolMgr::CToolMgr(CCantrixMainFrame& frame, const CToolFactory& factory) : m_frame(frame), m_frameAlive(&frame) {
    m_modes = std::make_unique<CMouseModeMgr>(*this);
    m_pianoRoll = std::make_unique<CPianoRollMgr>(*this);
    const CToolFactory& make = factory ? factory : defaultFactory();
    for (int k = 0; k < kToolCount; ++k) {
        const auto kind = EKind(k);
        std::unique_ptr<CTool> tool;
        if (kind == kNoObject) {
            auto fallback = std::make_unique<CNoObjectSelectedTool>(*this);
            // m_noObject is only a borrowed pointer; ownership moves on to m_owned with the other
            // tools.
            m_noObject = fallback.get();
            tool = std::move(fallback);
        } else if (kind == kSecondRest) {
            // The second rest tool stands in the list only; lookups find the first.
            tool = std::make_unique<CToolStandIn>(*this, kStandIns[k].menuName, kStandIns[k].plainName,
                                                  kStandIns[k].command, kStandIns[k].toolbar);
        } else {
            if (make) tool = make(kind, *this);
            if (!tool)
                tool = std::make_unique<CToolStandIn>(*this, kStandIns[k].menuName, kStandIns[k].plainName,
                                                      kStandIns[k].command, kStandIns[k].toolbar);
        }
        // One entry is added per kind in order, which is what makes lookups such as m_list[kNote]
        // valid.
        m_list.push_back(tool.get());
        m_owned.push_back(std::move(tool));
    }
    m_current = m_list[kNote];

    m_frame.SetTarget(CMainFrame::ETarget::MouseModeManager, m_modes.get());
    m_frame.SetTarget(CMainFrame::ETarget::PianoRollManager, m_pianoRoll.get());
    if (CPaletteMgr* palette = m_frame.PaletteManager()) palette->SetToolHost(this);
    // Both lambdas capture this, so the destructor has to replace them while the frame lives.
    m_frame.SetToolSource([this] { return static_cast<CEditTool*>(GetActiveTool()); },
                          [this](CEditTool* tool) {
                              if (auto* t = dynamic_cast<CTool*>(tool)) SwitchToTool(t);
                          });
    m_frame.LaterParts().fallbackTool = m_noObject;
    if (CCantrixMenuBar* bar = m_frame.MenuBar()) bar->SetToolMenuHook([this] { SyncToolMenu(); });
    SyncToolMenu();
}

CToolMgr::~CToolMgr() {
    // Goes first: destroying this context object drops queued undo notices and the menu
    // connections, which would otherwise call into tools about to be deleted.
    m_queue.reset();
    // No view drags handles for a tool of this manager any more.
    for (auto& router : m_routers)
        if (CCantrixView* view = router->View()) view->SetDragTool(nullptr);
    // The routers' destructors compare the view's edit link with this manager, so they are
    // released here, while it is still whole.
    m_routers.clear();
    // With the frame gone there is nothing left to unregister from.
    if (!m_frameAlive) return;
    if (CCantrixMenuBar* bar = m_frame.MenuBar()) bar->SetToolMenuHook({});
    m_frame.SetToolSource({}, {});
    m_frame.SetCurrentTool(nullptr);
    m_frame.LaterParts().fallbackTool = nullptr;
    // The target is cleared only if it is still this manager's own; one set by somebody else in
    // the meantime stays.
    if (m_frame.Target(CMainFrame::ETarget::MouseModeManager) == m_modes.get())
        m_frame.SetTarget(CMainFrame::ETarget::MouseModeManager, nullptr);
    if (m_frame.Target(CMainFrame::ETarget::PianoRollManager) == m_pianoRoll.get())
        m_frame.SetTarget(CMainFrame::ETarget::PianoRollManager, nullptr);
    if (CPaletteMgr* palette = m_frame.PaletteManager()) palette->SetToolHost(nullptr);
    delete m_toolMenu.data();
}

// Null when no score view is active or it is of another class; callers have to test for it.
CCantrixView* CToolMgr::ActiveView() const { return dynamic_cast<CCantrixView*>(m_frame.GetActiveScoreView()); }

// ---- which tool ----

namespace {

// The palette's page layout choice counts only in page view; in another view the same palette
// state gives false.
bool layoutPaletteActive(const CCantrixMainFrame& frame, const CCantrixView* view) {
    const CPaletteMgr* palette = frame.PaletteManager();
    return view && view->IsPageView() && palette && palette->CurrentTool() == CPaletteMgr::kPageLayoutTool;
}

KE::CSelectedOndrelList* selectionOf(const CCantrixView* view) {
    return view && view->GetScore() ? view->GetScore()->GetSelection() : nullptr;
}

}  // namespace

// Inside a CStatePass the answer is worked out once and reused, so a menu of 20 items does one
// search instead of 20. Nothing may change mode or selection during a pass, or the remaining items
// get the old answer. toolKnown is kept apart from the pointer because null is a possible answer
// too.
CTool* CToolMgr::GetActiveTool() const {
    if (m_pass.depth == 0) return findActiveTool();
    if (!m_pass.toolKnown) {
        m_pass.tool = findActiveTool();
        m_pass.toolKnown = true;
    }
    return m_pass.tool;
}

int CToolMgr::SelectionCountOf(KE::CScore* score) const {
    if (!score) return 0;
    if (m_pass.depth == 0) return int(score->GetSelectionCount());
    // A negative count means not counted yet, so an empty selection's 0 is remembered as well.
    // Asking about a different score replaces the stored count.
    if (m_pass.score != score || m_pass.selected < 0) {
        m_pass.score = score;
        m_pass.selected = int(score->GetSelectionCount());
    }
    return m_pass.selected;
}

// Select mode goes by the selection. In add mode the layout page comes first, then the note tool
// for a completed region while the piano roll is shown, then the current tool. The fallback tool
// is not an answer in add mode: the note tool takes its place.
CTool* CToolMgr::findActiveTool() const {
    if (m_modes->IsSelectMode()) return ChooseToolForSelection();
    if (CCantrixView* view = ActiveView()) {
        if (layoutPaletteActive(m_frame, view)) return m_list[kLayout];
        if (view->Region().State == KE::CRangeSelectionEngine::kComplete && m_pianoRoll->IsShown(true))
            return m_list[kNote];
    }
    if (!m_current || m_current == m_noObject) return m_list[kNote];
    return m_current;
}

CTool* CToolMgr::ChooseToolForSelection() const {
    CCantrixView* view = ActiveView();
    if (layoutPaletteActive(m_frame, view)) return m_list[kLayout];
    KE::CScore* score = view ? view->GetScore() : nullptr;
    if (SelectionCountOf(score) > 0) {
        // The current tool is asked before the list, so it stays in charge of a selection that an
        // earlier tool in the list would accept too.
        if (m_current && m_current->AcceptsSelection(0)) return m_current;
        return FindToolForSelection(0);
    }
    if (CTool* wanting = FindToolWantingActivation()) return wanting;
    return m_noObject;
}

// Null means there is no score or selection list; a selection nobody accepts yields m_noObject
// instead. Among several willing tools the first in m_list wins, so the list's order is part of
// the result.
CTool* CToolMgr::FindToolForSelection(int paletteCommand) const {
    KE::CSelectedOndrelList* selection = selectionOf(ActiveView());
    if (!selection) return nullptr;
    // A tool answers the first object it edits; an empty selection has none.
    // The note tool alone takes it, for the palette commands it owns.
    if (SelectionCount() == 0) return m_list[kNote]->IsCommand(paletteCommand) ? m_list[kNote] : m_noObject;
    for (CTool* tool : m_list)
        if (tool->AcceptsSelection(paletteCommand)) return tool;
    // Reached when no tool accepts the selection although it holds notes. The note tool takes it
    // and the filter is set to notes, so this const lookup does change state.
    if (selection->HasNotes()) {
        const_cast<CToolMgr*>(this)->m_filter = kFilterNotes;
        return m_list[kNote];
    }
    return m_noObject;
}

CTool* CToolMgr::FindToolWantingActivation() const {
    for (CTool* tool : m_list)
        if (tool->WantsActivationWithoutSelection()) return tool;
    return nullptr;
}

// Returns the fallback tool, not null, for an unknown command; callers compare with m_noObject.
CTool* CToolMgr::FindToolByCommand(int paletteCommand) const {
    for (CTool* tool : m_list)
        if (tool->IsCommand(paletteCommand)) return tool;
    return m_noObject;
}

// Sets the tool without Activate or Deactivate, unlike SwitchToTool. An unknown command makes the
// fallback current, which findActiveTool then reads as the note tool.
void CToolMgr::SetCurrentByCommand(int paletteCommand) { m_current = FindToolByCommand(paletteCommand); }

void CToolMgr::SwitchToTool(CTool* tool) {
    if (!tool) return;
    // Choosing the current tool again is passed on as Reactivate, so the tool can tell a repeated
    // choice from a first one.
    if (tool == m_current) {
        tool->Reactivate();
    } else {
        // The old tool is told which one follows while it is still current. When the fallback
        // follows, the old tool stays in m_current, so a later return to it goes through
        // Reactivate.
        if (m_current) m_current->Deactivate(tool, false);
        // The fallback tool is activated without becoming current.
        if (tool != m_noObject) m_current = tool;
        tool->Activate();
    }
    MakeDragTool(ActiveView(), tool);
    if (!tool->SelfSwitchGuard())
        if (CCantrixView* view = ActiveView()) tool->TrackInsertionMeasure(view, QPoint(-1, -1));
}

void CToolMgr::Refresh() {
    // A current tool that still accepts the selection is left alone, without a Reactivate call on
    // each change of selection.
    if (m_current && ActiveView() && selectionOf(ActiveView()) && SelectionCount() > 0 &&
        m_current->AcceptsSelection(0)) {
        // The tool stays, yet its face may not (the mode, grace notes in the selection).
        SyncToolMenu();
        return;
    }
    CTool* tool = GetActiveTool();
    // The adjustment barline tool is not deactivated merely because nothing is selected and the
    // fallback answers. A null tool is ignored by SwitchToTool.
    if (!(tool == m_noObject && m_current == m_list[kAdjustmentBarline])) SwitchToTool(tool);
    SyncToolMenu();
}

int CToolMgr::SelectionCount() const {
    CCantrixView* view = ActiveView();
    return SelectionCountOf(view ? view->GetScore() : nullptr);
}

// Compares the exact runtime class, so an object of a derived class does not count. The walk ends
// at the first note head.
bool CToolMgr::AnyNoteHeadSelected() const {
    CCantrixView* view = ActiveView();
    KE::CScoreServices* services = KE::CScoreServices::Get();
    if (!view || !view->GetScore() || !services) return false;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = view->GetScore()->GetFirstSelected(pos); o; o = view->GetScore()->GetNextSelected(pos))
        if (o->GetRuntimeClass() == services->NoteHeadClass()) return true;
    return false;
}

// The tools append in list order until one returns true, which closes the list: later tools are
// not asked.
void CToolMgr::CollectSelectableClasses(std::vector<const CRuntimeClass*>& classes) const {
    classes.clear();
    for (CTool* tool : m_list)
        if (tool->AddSelectableClasses(classes)) break;
}

void CToolMgr::NotifySelectionChanged() {
    // The choice is settled first, so that the tool told of the change below is the one for the
    // new selection and not the one before it.
    Refresh();
    CTool* tool = GetActiveTool();
    if (!tool) return;
    const bool playing = !m_frame.IsStopped();
    tool->OnSelectionChanged(playing);
    m_lastNotified = tool;
    if (m_modes->IsSelectMode()) ShowPalettePageOf(tool);
    // Synced once more after Refresh, because the tool's reaction and the palette page may have
    // altered its menu name or resource.
    SyncToolMenu();
}

void CToolMgr::ShowPalettePageOf(CTool* tool) {
    CPaletteMgr* palette = m_frame.PaletteManager();
    if (!palette || !tool || tool == m_noObject) return;
    // A tool with several pages (the note tool's voice page...) keeps the one shown.
    if (const int shown = palette->GetCurrentCommand(); shown && FindToolByCommand(shown) == tool) return;
    // A toolbar id of 0 means the tool names no page, and the palette stays as it is.
    const int toolbar = tool->GetPaletteToolbarId();
    // Only records the page: a switch through the palette would ask the tools
    // again and enter add mode.
    if (toolbar != 0 && toolbar != palette->CurrentTool()) palette->SetCurrentCommand(toolbar);
}

// ---- note-selection filter ----

bool CToolMgr::SetNoteSelectionFilter(int paletteCommand) {
    // Returns whether the selection was altered, and notes the command's kind in m_filter for
    // ReapplyNoteSelectionFilter. ToolForSelection relies on the result to decide between
    // repainting and handing out a tool.
    KE::CSelectedOndrelList* s = selectionOf(ActiveView());
    if (!s) return false;
    bool changed = false;
    switch (paletteCommand) {
    case CommandId::PaletteNotesGroup:
    case CommandId::PaletteAddNotes:
        changed = s->ReduceToNoteHeads();
        m_filter = kFilterNotes;
        break;
    case CommandId::ToolOrnament:
        changed = s->ReduceToNoteHeads();
        m_filter = kFilterOrnaments;
        break;
    case CommandId::ToolGraceNote:
        changed = s->ReduceToNoteHeads();
        s->KeepGraceAndShortNotes();
        // Reported as a change whatever was dropped, so ToolForSelection repaints and gives no
        // tool for this command.
        changed = true;
        m_filter = kFilterGrace;
        break;
    case CommandId::ToolTie:
        changed = s->SwapChordsAndArticulations(false);
        // The call stands left of the || on purpose: with changed first, an earlier true would
        // skip the swap. The same holds for the chains below, where swaps belonging to other
        // filters are called with false before the command's own with true.
        changed = s->SwapNoteHeadsAndTies(true) || changed;
        m_filter = kFilterTies;
        break;
    case CommandId::ToolBeam:
        changed = s->SwapNoteHeadsAndTies(false);
        changed = s->SwapChordsAndArticulations(false) || changed;
        changed = s->SwapChordsAndNoteHeads(true) || changed;
        changed = s->SwapChordsAndBeams(true) || changed;
        m_filter = kFilterBeams;
        break;
    case CommandId::ToolAccent:
        changed = s->SwapNoteHeadsAndTies(false);
        changed = s->SwapChordsAndBeams(false) || changed;
        changed = s->SwapChordsAndNoteHeads(true) || changed;
        changed = s->SwapChordsAndArticulations(true) || changed;
        m_filter = kFilterAccents;
        break;
    case CommandId::ToolRest:
        changed = s->SwapChordsAndArticulations(false);
        break;
    case CommandId::PaletteVoice:
        changed = s->ReduceToNoteHeads();
        m_filter = kFilterVoice;
        break;
    default:
        // Any other command, such as the slur's, ends the filtering and leaves the selection
        // untouched.
        m_filter = kFilterNone;
        return false;
    }
    return changed;
}

// A click makes the view select afresh, so the router calls this after each press it passed on, to
// turn the new selection into beams, accents or ties again. The remaining filters need no second
// pass.
bool CToolMgr::ReapplyNoteSelectionFilter() {
    KE::CSelectedOndrelList* s = selectionOf(ActiveView());
    if (!s) return false;
    switch (m_filter) {
    case kFilterBeams:
        return s->SwapChordsAndBeams(true);
    case kFilterAccents:
        return s->SwapChordsAndArticulations(true);
    case kFilterTies: {
        bool changed = s->SwapChordsAndNoteHeads(false);
        changed = s->SwapNoteHeadsAndTies(true) || changed;
        // When neither swap found anything to change, the tie filter gives way to the note filter,
        // so following clicks are no longer turned into ties.
        if (!changed) m_filter = kFilterNotes;
        return changed;
    }
    default:
        return false;
    }
}

// Returns true when at least one ordinary note is selected. Only grace notes set the grace filter
// and return false; no notes at all return false and leave m_filter alone.
bool CToolMgr::ClassifyNoteSelection() {
    CCantrixView* view = ActiveView();
    KE::CScore* score = view ? view->GetScore() : nullptr;
    KE::CScoreServices* services = KE::CScoreServices::Get();
    if (!score || !services) return false;
    bool grace = false, ordinary = false;
    KE::POSITION pos = nullptr;
    // Stops as soon as both sorts have been seen, since further objects cannot change the answer.
    for (KE::COndrel* o = score->GetFirstSelected(pos); o && !(grace && ordinary); o = score->GetNextSelected(pos)) {
        KE::COndrel* chord = nullptr;
        if (o->GetRuntimeClass() == services->NoteHeadClass())
            chord = services->GetChordOfNoteHead(o);
        else if (o->GetRuntimeClass() == services->ChordClass() && services->GetFirstNoteHead(o))
            chord = o;
        if (!chord) continue;
        // Kinds 3 and 4 count as grace notes. A selection of kinds 3 and 0 sets both flags, so it
        // is treated as ordinary and returns true.
        const long kind = services->GetChordKind(chord);
        (kind == 3 || kind == 4 ? grace : ordinary) = true;
    }
    if (grace && !ordinary) {
        m_filter = kFilterGrace;
        return false;
    }
    if (!ordinary) return false;
    if (m_filter == kFilterNone) m_filter = kFilterNotes;
    return true;
}

// ---- views and menus ----

void CToolMgr::AttachView(CCantrixView* view) {
    // One router per view: attaching a view again does nothing, as a second filter would hand the
    // tools its events twice.
    if (!view) return;
    // Routers of views gone since are dropped here (they hold their view weakly).
    std::erase_if(m_routers, [](const auto& r) { return !r->View(); });
    for (auto& router : m_routers)
        if (router->View() == view) return;
    m_routers.push_back(std::make_unique<CToolInputRouter>(*this, view));
}

void CToolMgr::MakeDragTool(CCantrixView* view, CTool* tool) {
    // The view's drag tool is not exchanged in the middle of a drag. A null tool is passed on and
    // clears it.
    if (view && !view->IsHandleDragging() && !view->IsTextDragging()) view->SetDragTool(tool);
}

void CToolMgr::QueueUndoNotice(CTool* tool, unsigned commandId) {
    if (!tool) return;
    if (!m_queue) m_queue = std::make_unique<QObject>();
    // A zero timer runs once control is back in the event loop, after the undo step in progress.
    // The bare tool pointer holds because the tools outlive m_queue, and destroying m_queue
    // cancels the call.
    QTimer::singleShot(0, m_queue.get(), [tool, commandId] { tool->OnUndoStateChanged(commandId); });
}

void CToolMgr::HookMenuBar() {
    QMenuBar* bar = m_frame.GetMenuBarMenu();
    if (!bar) return;
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        // The tool's own popup asks the tools already.
        if (!menu || menu == m_toolMenu || menu->property("cxToolStates").toBool()) continue;
        // InstallToolMenu calls HookMenuBar for each menu it builds; without this mark a menu
        // would be connected again each time.
        menu->setProperty("cxToolStates", true);
        // Connected after the frame's update, so this answer comes last; the
        // connection ends with the manager.
        if (!m_queue) m_queue = std::make_unique<QObject>();
        QObject::connect(menu, &QMenu::aboutToShow, m_queue.get(), [this, menu] {
            const CStatePass pass(*this);
            for (QAction* action : menu->actions()) UpdateMenuBarState(action);
        });
    }
}

// Adds the tools' answer to an item the frame has already updated. The mode manager is asked
// first, then the piano roll, then the active tool; a negative state means the command is not
// theirs.
void CToolMgr::UpdateMenuBarState(QAction* action) const {
    const int id = CToolMenu::CommandOf(action);
    if (id <= 0 || action->menu()) return;
    if (const int mode = m_modes->CheckedState(id); mode >= 0) {
        CToolMenu::ApplyState(action, true, mode);
        return;
    }
    if (const int roll = m_pianoRoll->CheckedState(id); roll >= 0) {
        CToolMenu::ApplyState(action, true, roll);
        return;
    }
    bool enabled = true;
    int checked = CToolMenu::kNoCheck;
    CTool* tool = GetActiveTool();
    // If the tool does not know the command, the item keeps the state the frame gave it.
    if (!tool || !tool->UpdateCmdUI(id, enabled, checked)) return;
    // Only the enabled state is set here, because ApplyState with kNoCheck would remove a check
    // mark set by the frame.
    if (checked == CToolMenu::kNoCheck)
        action->setEnabled(enabled);
    else
        CToolMenu::ApplyState(action, enabled, checked);
}

namespace {

// The tool menu's place: right after "Region" (before "Window" in a bar without it).
QAction* toolMenuSuccessor(const QMenuBar& bar) {
    // With tops File, Region, Window the answer is Window. If Region is last or neither name is
    // found, it is null, and insertMenu then appends at the end.
    const QList<QAction*> tops = bar.actions();
    for (int i = 0; i < tops.size(); ++i) {
        if (tops[i]->text() == QLatin1String("&Region")) return i + 1 < tops.size() ? tops[i + 1] : nullptr;
        if (tops[i]->text() == QLatin1String("&Window")) return tops[i];
    }
    return nullptr;
}

}  // namespace

void CToolMgr::InstallToolMenu(CTool* tool) {
    QMenuBar* bar = m_frame.GetMenuBarMenu();
    if (!bar || !tool) return;
    HookMenuBar();
    const QString title = tool->GetName(true);
    QMenu* menu = CToolMenu::Build(tool->GetMenuItems(), title, bar, *this);
    // The old menu leaves the bar before the place is looked up, or it would itself be found as
    // the item after Region. deleteLater is used since the call may come from one of that menu's
    // own signals.
    if (m_toolMenu) {
        bar->removeAction(m_toolMenu->menuAction());
        m_toolMenu->deleteLater();
    }
    bar->insertMenu(toolMenuSuccessor(*bar), menu);
    m_toolMenu = menu;
    // These three values are what SyncToolMenu compares to tell whether the menu still fits.
    m_menuTool = tool;
    m_menuId = tool->GetMenuResourceId();
    m_menuTitle = title;
}

// The fallback tool gets no menu of its own: with nothing selected the menu stays with the current
// tool, or with the note tool if there is none.
CTool* CToolMgr::MenuTool() const {
    CTool* tool = GetActiveTool();
    if (tool && tool != m_noObject) return tool;
    return m_current && m_current != m_noObject ? m_current : m_list[kNote];
}

// Rebuilds the menu only if the tool, its menu id or its title changed, or if force is set.
// Calling it often is therefore cheap.
void CToolMgr::SyncToolMenu(bool force) {
    QMenuBar* bar = m_frame.GetMenuBarMenu();
    if (!bar) return;
    if (!ActiveView()) {
        // No song to edit: no tool menu (a rebuild may have taken it out already).
        if (m_toolMenu) {
            bar->removeAction(m_toolMenu->menuAction());
            m_toolMenu->deleteLater();
        }
        m_toolMenu = nullptr;
        m_menuTool = nullptr;
        return;
    }
    CTool* tool = MenuTool();
    // The menu may exist and yet have been taken out of a rebuilt bar; it then counts as not shown
    // and is installed anew.
    const bool shown = m_toolMenu && bar->actions().contains(m_toolMenu->menuAction());
    // Never under the user's hand: an open menu stays as it was opened.
    if (shown && m_toolMenu->isVisible()) return;
    if (shown && !force && tool == m_menuTool && tool->GetMenuResourceId() == m_menuId &&
        tool->GetName(true) == m_menuTitle)
        return;
    InstallToolMenu(tool);
}

void CToolMgr::ShowContextMenu(QMenu* menu, QPoint globalPoint) {
    if (m_contextHook) {
        m_contextHook(menu, globalPoint);
        return;
    }
    // popup returns at once, so the menu has to outlive this call.
    menu->popup(globalPoint);
}

// The counterpart of UpdateMenuBarState for the tools' own menus. No frame update comes before it,
// so the state is applied in each case: a command nobody answers for ends up enabled and without a
// check mark.
void CToolMgr::UpdateCommandState(QAction* action) const {
    const int id = CToolMenu::CommandOf(action);
    if (id <= 0) return;
    if (const int mode = m_modes->CheckedState(id); mode >= 0) {
        CToolMenu::ApplyState(action, true, mode);
        return;
    }
    if (const int roll = m_pianoRoll->CheckedState(id); roll >= 0) {
        CToolMenu::ApplyState(action, true, roll);
        return;
    }
    bool enabled = true;
    int checked = CToolMenu::kNoCheck;
    if (CTool* tool = GetActiveTool()) tool->UpdateCmdUI(id, enabled, checked);
    CToolMenu::ApplyState(action, enabled, checked);
}

// Each line is a key and a value. "current" and "tool" may differ, for example when select mode
// lets the fallback answer while m_current is kept; a missing tool gives an empty name.
QStringList CToolMgr::TestStateLines() const {
    CTool* tool = GetActiveTool();
    return {QStringLiteral("mode %1").arg(m_modes->Mode()),
            QStringLiteral("timed %1").arg(m_frame.GetStatusBar()->IsTimedMessageUp() ? 1 : 0),
            QStringLiteral("palette %1").arg(m_frame.PaletteManager() ? m_frame.PaletteManager()->CurrentTool() : 0),
            QStringLiteral("current %1").arg(m_current ? m_current->GetName(false) : QString()),
            QStringLiteral("tool %1").arg(tool ? tool->GetName(false) : QString())};
}

// ---- the palette's and the view undo's interfaces ----

CEditTool* CToolMgr::FindTool(int command) { return FindToolByCommand(command); }

CEditTool* CToolMgr::ToolForSelection(int command) {
    // A selection the command's filter changed is shown as changed, in select mode.
    if (SetNoteSelectionFilter(command)) {
        // The altered selection has to be repainted here, because returning null means no tool
        // switch follows that would do it.
        if (CCantrixView* view = ActiveView()) view->update();
        return nullptr;
    }
    // Only the command's own tool: another tool taking the selection would
    // leave the palette showing one tool while input goes to another.
    CTool* tool = FindToolForSelection(command);
    return tool && tool != m_noObject && tool->IsCommand(command) ? tool : nullptr;
}

// The palette chose, in select mode, the tool that takes the selection: its clicks add from now on.
void CToolMgr::EnterAddMode(int /*command*/, int /*tool*/) {
    // A switch made while the mode changes (back to the note page on leaving add mode) leaves the mode be.
    if (!m_modes->IsChangingMode()) m_modes->OnAddMode();
}

// The palette chose a tool or page: its menu again (items may follow the page).
void CToolMgr::RefreshCurrentTool(CEditTool* /*tool*/) { SyncToolMenu(true); }

// Reports the fallback only when the note tool is current but does not answer; another current
// tool is reported even while the fallback is active.
CEditTool* CToolMgr::CurrentTool() const {
    if (m_current == m_list[kNote] && GetActiveTool() == m_noObject) return m_noObject;
    return m_current;
}

CUndoableTool* CToolMgr::ActiveTool() const { return GetActiveTool(); }

CUndoableTool* CToolMgr::DefaultTool() const { return m_list[kNote]; }

// Sets the pointer alone, with no Activate or Deactivate. Null and objects that are not a CTool
// are ignored.
void CToolMgr::SetCurrentTool(CUndoableTool* tool) {
    // The fallback tool is never current: undo of a step made while it answered keeps the tool.
    if (auto* t = dynamic_cast<CTool*>(tool); t && t != m_noObject) m_current = t;
}

}  // namespace CX
