/*
 * Gives edit tools their shared default behaviour: undoable score changes, typed shortcuts, hit
 * testing, hover feedback and the tool menu. Shell events enter through the overloads at the end,
 * which convert the view and pass control to the handlers that a concrete tool can override. Score
 * changes run between BeginToolEdit and EndToolEdit, and the lowest measure marked in between
 * decides where engraving restarts. Typed characters collect in the frame's buffer until they
 * match a table entry; a typed number is parked in members until the command's handler fetches it.
 * HitTest leaves its result in the m_hit members for the code that runs next.
 */
#include "app/tools/Tool.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NumericEntryDlg.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/tools/ToolTypedCommands.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "app/view/ViewUndoSnapshot.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Song.h"
#include "undo/UndoData.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// The characters that can stand before the # of a numeric entry in a typed command table.
// MatchTypedCommand and ParseTypedNumber must agree on them, so both ask here.
bool isOperator(char c) { return c == '+' || c == '-' || c == '=' || c == '%'; }

}  // namespace

CTool::CTool(CToolMgr& manager) : m_manager(manager) {}

CTool::~CTool() = default;

// ---- helpers ----

CCantrixMainFrame* CTool::Frame() const { return &m_manager.Frame(); }

CCantrixView* CTool::ActiveView() const { return m_manager.ActiveView(); }

// Null without an active view, so callers test the result before they touch the score.
KE::CScore* CTool::Score() const {
    CCantrixView* view = ActiveView();
    return view ? view->GetScore() : nullptr;
}

KE::CSong* CTool::Song() const {
    CCantrixView* view = ActiveView();
    return view ? view->GetSong() : nullptr;
}

KE::COndrel* CTool::FirstSelected() const {
    KE::CScore* score = Score();
    if (!score) return nullptr;
    KE::POSITION pos = nullptr;
    return score->GetFirstSelected(pos);
}

int CTool::SelectionCount() const { return m_manager.SelectionCountOf(Score()); }

// Compares exact runtime classes, so an object of a class derived from note head or chord does not
// count. An empty selection gives false, not true.
bool CTool::AllSelectedAreNotes() const {
    KE::CScore* score = Score();
    KE::CScoreServices* services = KE::CScoreServices::Get();
    if (!score || !services) return false;
    KE::POSITION pos = nullptr;
    bool any = false;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        const CRuntimeClass* cls = o->GetRuntimeClass();
        if (cls != services->NoteHeadClass() && cls != services->ChordClass()) return false;
        any = true;
    }
    return any;
}

CCustomStatusBar* CTool::StatusBar() const { return Frame()->GetStatusBar(); }

CMouseModeMgr& CTool::MouseModes() const { return m_manager.MouseModes(); }

CPianoRollMgr& CTool::PianoRoll() const { return m_manager.PianoRoll(); }

// Either source is enough: the view's own playback or a frame that is not stopped. Without a view
// the frame alone decides.
bool CTool::IsPlaying() const {
    CCantrixView* view = ActiveView();
    return (view && view->IsPlaying()) || !Frame()->IsStopped();
}

bool CTool::IsAddMode() const { return MouseModes().IsAddMode(); }

bool CTool::IsSelectMode() const { return MouseModes().IsSelectMode(); }

int CTool::PianoRollMode() const { return PianoRoll().EffectiveMode(); }

void CTool::ClearSelectionAndStatus() {
    if (KE::CScore* score = Score()) score->ClearSelection(false);
    StatusBar()->ClearTimedMessage();
}

// Mixes the selection's change counter into the id, so that BeginToolEdit merges two edits only
// while the counter stays the same. The low 13 bits belong to baseId, which must therefore stay
// below 8192. Base 5 with counter 3 gives 24576 | 5 = 24581; counter 4 gives 32773, a different
// step.
unsigned CTool::GetUndoCommandId(unsigned baseId) const {
    KE::CScore* score = Score();
    const long counter = score && score->GetSelection() ? score->GetSelection()->GetChangeCounter() : 0;
    return baseId | (unsigned(counter) << 13);
}

// Opens an undo step, or continues the last one. False means that nothing was opened, so the
// caller must not change the score or call EndToolEdit. After true, the caller owes one
// EndToolEdit, also when the edit fails.
bool CTool::BeginToolEdit(const QString& name, unsigned commandId, bool refuseWhilePlaying) {
    CCantrixView* view = ActiveView();
    KE::CScore* score = view ? view->GetScore() : nullptr;
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!score || !song) return false;
    if (refuseWhilePlaying && IsPlaying()) return false;
    // Id 0 and ids with kNoReopenBit skip the merge and start a step of their own. With another
    // id, a repeated command continues the last completed step, so one undo takes back the whole
    // series.
    if (commandId != 0 && !(commandId & kNoReopenBit)) {
        KE::CUndoManager* undo = song->GetUndoManager();
        KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
        // A redo position means the last step was undone: a new step, then.
        if (last && unsigned(last->GetCommandId()) == commandId && !undo->GetRedoPosition()) {
            score->ReopenEdit(last);
            return true;
        }
    }
    // With an edit link the view's cycle runs the edit and may refuse it, which a result of 0
    // reports. Without one the score is opened directly.
    if (CViewEditLink* link = view->EditLink())
        return link->Cycle().BeginEdit(name.toStdString(), commandId, refuseWhilePlaying) != 0;
    score->BeginEdit(name.toStdString(), commandId, false);
    return true;
}

// Closes the step from BeginToolEdit. With keep false it rolls the edit back and returns false;
// otherwise the result tells whether the engine kept the edit.
bool CTool::EndToolEdit(bool keep, long measure) {
    CCantrixView* view = ActiveView();
    if (!view || !view->GetScore()) return false;
    if (!keep) {
        // INT_MAX stands for "no measure marked". An aborted edit must not leave its mark behind,
        // or the next edit would engrave from the wrong measure.
        m_changedMeasure = INT_MAX;
        if (CViewEditLink* link = view->EditLink())
            link->Cycle().AbortEdit();
        else
            view->GetScore()->AbortEdit(measure);
        view->update();
        return false;
    }
    // The measures the edit changed are engraved again, as the view's own edits do.
    const long changed = std::min<long>(m_changedMeasure,
                                        view->GetSong() ? view->GetSong()->GetLowestChangedMeasure() : INT_MAX);
    // The minimum is already held in changed, so the member can go back to its empty value for the
    // next edit.
    m_changedMeasure = INT_MAX;
    int kept = 1;
    if (CViewEditLink* link = view->EditLink())
        kept = link->Cycle().EndEdit(measure, true);
    else
        kept = view->GetScore()->EndEdit(measure, true);
    Frame()->ClearQuickCommand();
    // Engraves only when the edit was kept and a measure was marked or reported by the song; an
    // INT_MAX here means there is nothing to engrave.
    if (kept && changed != INT_MAX) view->EngraveAndLayout(changed, true);
    view->update();
    return kept != 0;
}

QMenu* CTool::BuildToolMenu(QWidget* parent) const {
    return CToolMenu::Build(GetMenuItems(), GetName(true), parent, m_manager);
}

void CTool::ShowRefusal(const QString& text) const { StatusBar()->ShowTimedMessage(text, nullptr, 2); }

// Length of a note in ticks. Dot d adds the value halved d times, and a tuplet then scales the
// dotted sum. With value 480 and one dot the sum is 480 + 240 = 720; tuplet 3 makes it 480 and
// tuplet 5 makes it 576. Other tuplet numbers leave the sum as it is, and divisions round down.
long CTool::TicksOf(long value, int dots, int tuplet) {
    long ticks = value;
    for (int d = 1; d <= dots; ++d) ticks += value >> d;
    if (tuplet == 3) ticks = ticks * 2 / 3;
    if (tuplet == 5) ticks = ticks * 4 / 5;
    return ticks;
}

// ---- defaults ----

bool CTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& /*classes*/) { return false; }

// A completed range region is turned into a selection of this tool's objects before its menu is
// installed.
void CTool::Activate() {
    if (CCantrixView* view = ActiveView(); view && view->Region().State == KE::CRangeSelectionEngine::kComplete)
        SelectInRange(view->Region());
    m_manager.InstallToolMenu(this);
}

// Unlike Activate, leaves the range region and the selection alone.
void CTool::Reactivate() { m_manager.InstallToolMenu(this); }

// Drops a half-typed command and its number state. The selection survives if there is no new tool
// or if the new tool accepts it. With keepStatus set, the status message and the drawn feedback
// stay too.
void CTool::Deactivate(CTool* newTool, bool keepStatus) {
    Frame()->ClearQuickCommand();
    m_typedNumberFlag = false;
    if (SelectionCount() > 0 && newTool && !newTool->AcceptsSelection(0))
        if (KE::CScore* score = Score()) score->ClearSelection(false);
    if (!keepStatus) {
        StatusBar()->ClearMessage();
        if (CCantrixView* view = ActiveView()) HideFeedback(view);
    }
}

// Passes the tool itself as the new tool, so the selection stays only if its own
// AcceptsSelection(0) returns an object. The default returns null, which clears it.
void CTool::OnSelectModeCommand(bool& handled) {
    Deactivate(this, false);
    handled = true;
}

bool CTool::OnChosenFromPalette(int& /*command*/, int& /*toolbar*/, int /*previousCommand*/, int /*flag*/) {
    return true;
}

// Null means that the tool does not take over the current selection; Deactivate of the previous
// tool then clears it.
KE::COndrel* CTool::AcceptsSelection(int /*paletteCommand*/) { return nullptr; }

void CTool::EndDrag(CCantrixView* /*view*/, QPoint /*point*/) {}

void CTool::OnAfterLeaveAddMode() {
    if (CPaletteMgr* palette = Frame()->PaletteManager();
        palette && palette->GetCurrentCommand() == CommandId::PaletteGraphicalDataTypes)
        palette->SwitchCommand(CPaletteMgr::kNoteTool);
}

void CTool::OnEnterAddMode(QPoint /*point*/) {}

// Selects this tool's kind of object inside the range. A tool that names no selectable class gets
// false and the selection is untouched.
bool CTool::SelectInRange(KE::CRangeSelectionEngine& range) {
    if (CPaletteMgr* palette = Frame()->PaletteManager(); palette && palette->GetCurrentCommand() == 1795) return false;
    std::vector<const CRuntimeClass*> classes;
    AddSelectableClasses(classes);
    if (classes.empty()) return false;
    KE::CScore* score = Score();
    if (!score || !score->GetSelection()) return false;
    const long before = score->GetSelectionCount();
    // Only the first class the tool lists is used for the range.
    range.SelectObjectsInRange(*score->GetSelection(), classes.front());
    // True also when nothing was added but something was selected before: counts 0 and 0 give
    // false, while 2 and 2 give true.
    return score->GetSelectionCount() != before || before > 0;
}

QString CTool::GetName(bool /*withAccelerator*/) const { return QStringLiteral("???"); }

// ---- typed commands ----

int CTool::MatchTypedCommand(const QString& buffer, bool& noPrefix) {
    // Returns the command for a complete entry, else 0. With 0, noPrefix tells the two cases
    // apart: false means keep collecting characters, true means that no entry can begin this way.
    noPrefix = false;
    // Once a number has begun, matching stops, so the digits just pile up in the buffer until
    // OnTypedNumberEnter reads them.
    if (m_typedNumberFlag) return 0;
    const std::vector<STypedCommand>* table = GetTypedCommands();
    if (!table) {
        noPrefix = true;
        return 0;
    }
    const QByteArray typed = buffer.toLatin1();
    // Exact matches are looked up over the whole table first, so a short entry wins over a longer
    // one that starts with the same characters.
    for (const STypedCommand& e : *table)
        if (typed == e.text) return e.command;
    const int n = int(typed.size());
    for (const STypedCommand& e : *table) {
        const QByteArray text(e.text);
        if (text.size() >= n && text.left(n) == typed) return 0;
        // Detects the first character typed in the place of the #. With an entry "t+#", the buffer
        // "t+" is still a plain prefix; "t+5" has length 3, the entry has # in third place after
        // an operator, and "t" agrees, so number mode starts.
        if (n > 1 && text.size() >= n && text[n - 1] == '#' && isOperator(text[n - 2]) &&
            text.left(n - 2) == typed.left(n - 2)) {
            m_typedNumberFlag = true;
            return 0;
        }
    }
    noPrefix = true;
    return 0;
}

// Splits the buffer at its first operator and looks up the part before the number with # appended:
// "t+12" becomes key "t+#" and number 12. Returns the command and stores the number in
// m_typedNumber, or returns 0 if any part fails.
int CTool::ParseTypedNumber(const QString& buffer) {
    const QByteArray typed = buffer.toLatin1();
    int op = -1;
    for (int i = 0; i < typed.size(); ++i)
        if (isOperator(typed[i])) {
            op = i;
            break;
        }
    // Rejects a buffer without an operator and one that starts with it, since an entry needs a
    // name in front.
    if (op <= 0) return 0;
    m_typedNumberFlag = false;
    const QByteArray key = typed.left(op + 1) + '#';
    const std::vector<STypedCommand>* table = GetTypedCommands();
    if (!table) return 0;
    int command = 0;
    for (const STypedCommand& e : *table)
        if (key == e.text) {
            command = e.command;
            break;
        }
    if (command == 0) return 0;
    // Nine digits are the limit because 999999999 still fits a 32-bit int, while ten digits can
    // exceed 2147483647.
    const QByteArray digits = typed.mid(op + 1);
    // Digits only: "6o" would read as 6 and "x" as nothing at all.
    if (digits.isEmpty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    m_typedNumber = digits.toInt();
    return command;
}

// Hands out the number that OnTypedNumberEnter parked, once only: a second call for the same
// command returns false. When the command does not match, value is left unchanged.
bool CTool::GetTypedNumber(int command, int& value) {
    Frame()->ClearQuickCommand();
    m_typedNumberFlag = false;
    if (command != m_pendingCommand || command == 0) return false;
    m_pendingCommand = 0;
    value = m_typedNumber;
    return true;
}

bool CTool::IsTypedCommandEnabled(int command) const {
    bool enabled = true;
    int checked = -1;
    // Only a rule the tool answers for this command counts; others pass.
    return !UpdateCmdUI(command, enabled, checked) || enabled;
}

// True means the key was used up, even if the number was malformed and no command ran. False
// leaves the key to the caller, as in add mode, where the started entry is thrown away first.
bool CTool::OnTypedNumberEnter() {
    if (!m_typedNumberFlag) return false;
    CCantrixMainFrame* frame = Frame();
    if (IsAddMode()) {
        m_typedNumberFlag = false;
        frame->ClearQuickCommand();
        return false;
    }
    const QString buffer = frame->TypedBuffer();
    const int command = ParseTypedNumber(buffer);
    frame->ClearQuickCommand();
    if (command > 0) {
        // Must be set before the command is sent, because the handler gets the number through
        // GetTypedNumber, which compares against this id.
        m_pendingCommand = command;
        frame->OnCmdMsg(command);
    }
    return true;
}

// Commands with a numeric entry record ask the user in a dialog; the others take the number typed
// with the shortcut. On false there is no value to apply.
bool CTool::GetNumberForCommand(int command, int& value) {
    if (const CToolTypedCommands::SNumericEntry* entry = CToolTypedCommands::NumericEntry(command))
        return CNumericEntryDlg::RunNumericEntry(QString::fromLatin1(entry->title), QString::fromLatin1(entry->prompt),
                                                 QString::fromLatin1(entry->note), entry->initial, entry->minimum,
                                                 entry->maximum, value, Frame());
    return GetTypedNumber(command, value);
}

bool CTool::OnChar(CCantrixView* view, QChar c, bool shift, bool /*ctrl*/) {
    // Carriage return never joins the typed buffer. With Shift it opens the selection's menu;
    // without Shift it is reported as unhandled.
    if (c.unicode() == 13) {
        if (shift) EditSelection();
        return shift;
    }
    CCantrixMainFrame* frame = Frame();
    bool noPrefix = false;
    const QString buffer = frame->AppendQuickCommandChar(c);
    int command = MatchTypedCommand(buffer, noPrefix);
    if (command > 0) {
        frame->ClearQuickCommand();
        // As from a menu: a command its update rule disables is dropped.
        if (IsTypedCommandEnabled(command)) frame->PostCommand(command);
        return true;
    }
    // The buffer is still the start of an entry, or a number is being typed, so the character is
    // consumed and kept.
    if (!noPrefix) return true;
    // Starts over with just this character. With entries "ab" and "c", typing "a" and then "c"
    // makes "ac", which leads nowhere, yet "c" alone still runs its command.
    frame->ClearQuickCommand();
    command = MatchTypedCommand(frame->AppendQuickCommandChar(c), noPrefix);
    if (command > 0) {
        frame->ClearQuickCommand();
        if (IsTypedCommandEnabled(command)) frame->OnCmdMsg(command);
        return true;
    }
    // A character that may start an entry stays as the buffer's start.
    if (noPrefix) {
        frame->ClearQuickCommand();
        return false;
    }
    (void)view;
    return true;
}

// ---- input defaults ----

bool CTool::OnKeyDown(CCantrixView* /*view*/, int /*key*/, bool /*autoRepeat*/, bool /*shift*/, bool /*ctrl*/) {
    return false;
}

bool CTool::OnLButtonDown(CCantrixView* /*view*/, Qt::KeyboardModifiers /*flags*/, QPoint /*point*/) { return false; }

bool CTool::OnLButtonUp(CCantrixView* /*view*/, Qt::KeyboardModifiers /*flags*/, QPoint /*point*/) { return false; }

bool CTool::OnLButtonDblClk(CCantrixView* /*view*/, Qt::KeyboardModifiers /*flags*/, QPoint /*point*/) {
    EditSelection();
    return true;
}

// The hit test comes first so that MeasureFeedback can rely on fresh m_hit values. When the
// pointer misses, the old feedback is erased.
bool CTool::OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (IsPlaying()) return false;
    SHitOptions options;
    options.mode = 3;
    if (HitTest(view, point, options)) return ShowFeedback(view, point);
    HideFeedback(view);
    return false;
}

// Deletes the selected objects as one undo step. An engine exception rolls back the whole step, so
// the score is not left with part of the selection gone.
void CTool::DeleteSelection() {
    CCantrixView* view = ActiveView();
    KE::CScore* score = view ? view->GetScore() : nullptr;
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!score || !song) return;
    // Nothing to delete makes no undo step.
    KE::POSITION first = nullptr;
    if (!score->GetFirstSelected(first)) return;
    if (!BeginToolEdit(QStringLiteral("Delete ") + GetName(false), 0, true)) return;
    bool ok = true;
    try {
        std::vector<KE::COndrel*> objects;
        KE::POSITION pos = nullptr;
        // Copied into a list first, because the selection is cleared before the deletions and
        // could not be walked any more.
        for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) objects.push_back(o);
        // The selection goes first: deleting one object may re-engrave and drop the drawn others.
        std::vector<KE::CEngraveLink*> links;
        for (KE::COndrel* o : objects)
            if (KE::CEngraveLink* link = o->GetEngrave()) {
                // The measure is read now, while the link is still in place; EndToolEdit later
                // engraves from the lowest one marked. Objects without an engrave link are
                // skipped.
                links.push_back(link);
                if (KE::CLocation at; link->GetSliceLocation(at)) MarkChangedMeasure(at.m_measure);
            }
        score->ClearSelection(false);
        for (KE::CEngraveLink* link : links) link->DeleteFromSong(song->GetActiveUndoManager(), false);
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) {
        // The edit is closed before the message appears, so no half-done step is open while the
        // user reads it.
        EndToolEdit(false);
        Frame()->ShowEngineMessage();
        return;
    }
    EndToolEdit(true, -1);
}

// Opens the tool's menu at the left edge and vertical middle of the first selected object. Does
// nothing if that object lies on a page other than the current one.
void CTool::EditSelection() {
    CCantrixView* view = ActiveView();
    KE::COndrel* first = FirstSelected();
    if (!view || !first) return;
    if (first->FindPage() != view->GetCurrentPage()) return;
    auto dc = view->ClientContextForRegion();
    const CRect bounds = first->GetAbsoluteBounds(dc.get());
    const QRect device = view->PageToDevice(QRect(bounds.left, bounds.top, 1, bounds.bottom - bounds.top));
    const QPoint at(device.left(), device.center().y());
    QMenu* menu = BuildToolMenu(view);
    if (!menu) return;
    // The menu frees itself when closed; nothing here may keep the pointer after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_manager.ShowContextMenu(menu, view->mapToGlobal(at));
}

bool CTool::UpdateCmdUI(int command, bool& enabled, int& /*checked*/) const {
    if (command == CommandId::ToolEditObject) {
        enabled = Frame()->IsStopped();
        return true;
    }
    // Sets a default state but returns false, meaning no specific rule. IsTypedCommandEnabled
    // therefore lets such a command pass, whatever enabled says.
    enabled = (IsAddMode() || SelectionCount() > 0) && !IsPlaying();
    return false;
}

void CTool::OnSelectionChanged(bool /*playing*/) {}

namespace {

// What a tool keeps in the view's undo snapshot: the step's command id.
class CToolUndoData : public KE::CUndoData {
public:
    explicit CToolUndoData(unsigned id) : commandId(id) {}
    unsigned commandId;
};

}  // namespace

// Records the command id of the open undo step, or of the last completed one if none is open, or 0
// if there is neither.
void CTool::SaveUndoState(CViewUndoSnapshot& snapshot) {
    snapshot.pianoRollShown = PianoRoll().IsShown(true);
    KE::CSong* song = Song();
    KE::CUndoManager* undo = song ? song->GetActiveUndoManager() : nullptr;
    KE::CUndoTransaction* step = undo ? undo->GetOpenTransaction() : nullptr;
    if (!step && undo) step = undo->GetLastCompletedTransaction();
    snapshot.toolState = std::make_unique<CToolUndoData>(step ? unsigned(step->GetCommandId()) : 0u);
}

// The cast gives null when the snapshot holds no state or state of another type; id 0 is then
// reported. The notice is queued with the manager rather than handled here.
void CTool::RestoreUndoState(CViewUndoSnapshot& snapshot) {
    PianoRoll().SetShownFlag(snapshot.pianoRollShown);
    const auto* data = dynamic_cast<const CToolUndoData*>(snapshot.toolState.get());
    m_manager.QueueUndoNotice(this, data ? data->commandId : 0u);
}

// Zero means "none" on both sides, so a tool without a toolbar owns no palette command and command
// 0 belongs to no tool. IsOtherToolsCommand rejects 0 as well.
bool CTool::IsPaletteCommand(int paletteCommand) const {
    const int toolbar = GetPaletteToolbarId();
    return toolbar != 0 && paletteCommand != 0 && CPaletteMgr::GetCommandForTool(toolbar) == paletteCommand;
}

bool CTool::IsOtherToolsCommand(int paletteCommand) const {
    return paletteCommand != 0 && !IsPaletteCommand(paletteCommand);
}

bool CTool::OnPaletteButton(int, int, int, int, int) { return false; }

// Returns true while a shape is showing. An empty rectangle from MeasureFeedback means there is
// nothing to preview here and removes the old shape.
bool CTool::ShowFeedback(CCantrixView* view, QPoint point) {
    if (IsPlaying() || !view) return false;
    const QRect shape = MeasureFeedback(view, point);
    if (shape.isEmpty()) {
        HideFeedback(view);
        return false;
    }
    // Repaints the old and new places together, before the old rectangle is overwritten; otherwise
    // a trace of the previous shape would stay on screen.
    view->update(m_feedbackRect.united(shape));
    m_feedbackRect = shape;
    return true;
}

// Can be called repeatedly: once the rectangle is empty it returns at once. A null view skips the
// repaint but still forgets the shape.
void CTool::HideFeedback(CCantrixView* view) {
    if (m_feedbackRect.isEmpty()) return;
    if (view) view->update(m_feedbackRect);
    m_feedbackRect = QRect();
}

void CTool::PaintFeedback(CCantrixView* /*view*/, QPainter& /*painter*/) {}

bool CTool::OnToolCommand(int id) {
    if (id == CommandId::ToolEditObject) {
        // The command counts as handled even when the frame is not stopped and no menu opens.
        if (Frame()->IsStopped()) EditSelection();
        return true;
    }
    if (id == CommandId::ToolDelete) {
        DeleteSelection();
        return true;
    }
    return false;
}

// ---- hit test ----

bool CTool::HitTest(CCantrixView* view, QPoint devicePoint, const SHitOptions& options) {
    // Looks up what lies under a device point, after converting it to page units. The m_hit
    // members are written only on success, so after false they still hold the previous hit and
    // must not be used.
    if (!view) return false;
    auto* page = view->GetCurrentPage();
    if (!page) return false;
    auto dc = view->ClientContextForRegion();
    const QPoint p = view->DeviceToPage(devicePoint);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    // The request keeps a bare pointer, so dc has to outlive the search.
    request.dc = dc.get();
    request.wantNoteHead = options.wantNoteHead;
    request.voiceSelector = options.voice;
    request.trackHint = options.trackHint;
    // A negative mode in the options means "use the tool's own".
    request.mode = options.mode >= 0 ? options.mode : GetHitTestMode();
    KE::CFindLocation find(request);
    if (!find.Find() || !find.m_track) return false;
    m_hitMeasure = find.m_measureNumber;
    m_hitSlice = find.m_slice;
    m_hitStaff = reinterpret_cast<KE::COndrel*>(find.m_staff);
    m_hitTrack = find.m_track;
    m_hitNoteHead = find.m_noteHead;
    m_hitStaffPosition = find.m_staffStep;
    m_hitPitch = int(find.m_pitch);
    m_hitVoice = find.m_voice;
    m_hitXOffset = find.m_xInSlice;
    m_hitYInStaff = find.m_yInStaff;
    m_hitStepRemainder = find.m_stepRemainder;
    return true;
}

// ---- the shell's and the view's interfaces ----

bool CTool::OnCommand(int id) { return OnToolCommand(id); }

// The cast yields null if the shell's view is not a CCantrixView, so handlers must be ready for a
// null view. The other forwarders below convert in the same way.
bool CTool::OnMouseDown(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    return OnLButtonDown(dynamic_cast<CCantrixView*>(view), flags, point);
}

void CTool::TrackPointer(CShellView* /*view*/, QPoint /*point*/) {}

void CTool::OnMouseMove(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    // Adjusts the point before the handler sees it, so feedback and dragging work with the
    // constrained position.
    ConstrainDragPoint(point);
    OnMouseMove(dynamic_cast<CCantrixView*>(view), flags, point);
}

void CTool::OnMouseUp(CShellView* view, Qt::KeyboardModifiers flags, QPoint point) {
    OnLButtonUp(dynamic_cast<CCantrixView*>(view), flags, point);
}

// The shell does not pass the auto-repeat state, so it is taken from the manager; OnChar gets
// Shift and Ctrl from there too.
bool CTool::OnKeyDown(CShellView* view, int key, bool shift, bool ctrl) {
    return OnKeyDown(dynamic_cast<CCantrixView*>(view), key, m_manager.AutoRepeat(), shift, ctrl);
}

bool CTool::OnChar(CShellView* view, QChar c) {
    return OnChar(dynamic_cast<CCantrixView*>(view), c, m_manager.ShiftDown(), m_manager.CtrlDown());
}

void CTool::DeleteSelection(CShellView* /*view*/) { DeleteSelection(); }

bool CTool::OfferSwitch(int newTool, int newCommand, int oldTool, int oldCommand, int typedChar) {
    // While this flag is set the tool is not asked about a switch, and the answer is no.
    if (m_selfSwitch) return false;
    return OnPaletteButton(newTool, newCommand, oldTool, oldCommand, typedChar);
}

bool CTool::AcceptChosen(int& command, int& tool, int oldTool, int typedChar) {
    (void)oldTool;
    // The tool receives the previous palette command, looked up from the old tool's id, and the
    // typed character arrives as its flag argument.
    return OnChosenFromPalette(command, tool, CPaletteMgr::GetCommandForTool(oldTool), typedChar);
}

void CTool::BeginHandleDrag(KE::COndrel*, KE::COndrelDC*, KE::COndrelDragRecord&) { OnBeginObjectDrag(); }

// Engine exceptions end here as false, so a failed move does not escape into the shell's mouse
// handling.
bool CTool::DragMove(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y, long, long) {
    if (!object) return false;
    LONG word = 0;
    try {
        return object->DragHandle(dc, drag, x, y, 0, 0, 0, word, 0, 0);
    } catch (const KE::COndrelException&) {
        return false;
    }
}

// OnObjectDragFinished is skipped when finishing throws, but OnEndObjectDrag runs in both cases,
// so whatever a tool sets up in OnBeginObjectDrag can be undone there.
void CTool::EndHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y) {
    LONG word = 0;
    try {
        if (object) object->FinishDrag(dc, drag, x, y, ConstrainsObjectDrag() ? 1 : 0, 0, 0, word, 0, 0);
        OnObjectDragFinished();
    } catch (const KE::COndrelException&) {
        Frame()->ShowEngineMessage();
    }
    OnEndObjectDrag();
}

}  // namespace CX
