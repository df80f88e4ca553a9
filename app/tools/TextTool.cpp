/*
 * Lets the user place, type, restyle, nudge, align and delete free texts, and offers hooks through
 * which derived tools reuse the same machinery. In an add mode a click ends the running entry,
 * picks the text under it or adds one through RunEdit and CreateObject, and opens the in-place
 * editor on the result. The edited object is remembered together with its view, because its handle
 * must be given up differently once that view has closed. Menu commands, typed letters and the
 * Ctrl keys caught by an application-wide filter meet in OnToolCommand, and the formatting
 * commands act on the current selection as undoable steps.
 */
#include "app/tools/TextTool.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/TextToolDialogs.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/InstrumentSoundChange.h"
#include "scrivel/symbols/MIText.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/TextCell.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

const std::vector<SToolMenuItem> kFreeTextMenu = {
    {CommandId::TextFinishEntry, "&Finish text entry\tEsc or Enter"},
    {CommandId::TextDelete, "&Delete text\tDel"},
    {0, nullptr},
    {CommandId::TextFontProperties, "Font properties...\tCtrl+F"},
    {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
    {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
    {CommandId::TextBold, "      bold\tCtrl + B"},
    {CommandId::TextItalic, "      italic\tCtrl + I"},
    {0, nullptr},
    {CommandId::TextMixedText, "Edit music symbols\tShift + Enter"},
    {0, nullptr},
    {CommandId::ViewDefaultFontStyles, "Default font styles..."},
};

}  // namespace

// The text commands' Ctrl keys act on the tool's selection wherever the
// focus lies in the active score view, the in-place editor included; the
// numeric pad's + and - are told apart from the main keys only here, where
// the key event is whole.
class CTextTool::CAcceleratorFilter : public QObject {
public:
    explicit CAcceleratorFilter(CTextTool& tool) : m_tool(tool) {}

protected:
    // Returning true swallows the event, false lets it travel on. The filter sits on the
    // application and so sees the events of every object; the tests below narrow them to keys for
    // the focused widget inside this tool's view.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        // A key travels up the parents when ignored: only its first stop counts.
        if (!watched->isWidgetType() || watched != QApplication::focusWidget()) return false;
        // Each text tool object installs a filter of its own, so all but the current tool's must
        // stand aside, or one key would be acted on several times.
        if (m_tool.Manager().GetCurrentTool() != &m_tool) return false;
        CCantrixView* view = m_tool.ActiveView();
        auto* widget = static_cast<QWidget*>(watched);
        if (!view || (widget != view && !view->isAncestorOf(widget))) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes Qt
        // deliver the key as an ordinary KeyPress, which then comes back through this filter and
        // is carried out below.
        if (type == QEvent::ShortcutOverride) {
            if (!m_tool.ClaimsKey(key->key(), key->modifiers())) return false;
            key->accept();
            return true;
        }
        return m_tool.OnAcceleratorKey(key->key(), key->modifiers());
    }

private:
    CTextTool& m_tool;
};

// The shared token m_alive holds this tool's address for the editor callbacks, which keep only
// weak references to it. The key filter is owned by the tool, and Qt drops an event filter by
// itself when the filter object is destroyed.
CTextTool::CTextTool(CToolMgr& manager)
    : CBarFamilyTool(manager),
      m_alive(std::make_shared<CTextTool*>(this)),
      m_acceleratorFilter(std::make_unique<CAcceleratorFilter>(*this)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(m_acceleratorFilter.get());
}

// The token is cleared first, so that a callback arriving during destruction finds no tool.
// Handles of a closed view must be released before the members are destroyed, as their destructors
// would otherwise delete them.
CTextTool::~CTextTool() {
    *m_alive = nullptr;
    LetGoOfHandlesOfClosedView();
}

// The flag with a null view pointer means that there was a view and it has closed; without the
// flag there never was one. In the first case the handle is released, not reset, since deleting it
// here would delete it twice. Whatever replaces or drops a handle has to call this first.
void CTextTool::LetGoOfHandlesOfClosedView() {
    // A handle still listed in a song that outlives its view is deleted by the song.
    if (m_editedInView && !m_editedView) {
        (void)m_edited.release();
        m_editedRaw = nullptr;
        m_editedInView = false;
    }
    if (m_lastEditedInView && !m_lastEditedView) {
        (void)m_lastEdited.release();
        m_lastEditedInView = false;
    }
}

// Sizes are tenths of a point, and the step grows with the size: 110 gives 120, 120 gives 140, 240
// gives 280. The integer division also pulls odd sizes onto the grid, so 125 gives 120 + 20 = 140.
int CTextTool::LargerSize(int s) {
    if (s < 120) return s + 10;
    if (s < 230) return s / 20 * 20 + 20;
    return s / 40 * 40 + 40;
}

// The limits lie a little above those of LargerSize so that steps undo each other: 140 returns to
// 120, 240 to 220 and 280 to 240. Below 30 the size stays as it is, so 20 is the least that
// stepping down from a larger size reaches.
int CTextTool::SmallerSize(int s) {
    if (s < 30) return s;
    if (s < 130) return s - 10;
    if (s < 250) return s / 20 * 20 - 20;
    return s / 40 * 40 - 40;
}

// Folds one object's value (0 or 1) into the state of a selection: -1 is nothing seen yet, 2 is
// mixed. The values 1, 1, 0 give 1, 1, 2, and a mixed state stays mixed because no later value
// equals 2.
int CTextTool::FoldState(int state, int value) {
    if (state == -1) return value;
    if (state == value) return state;
    return 2;
}

// ---- selection helpers ----

std::vector<KE::COndrel*> CTextTool::SelectedTexts() const {
    // Objects without a text are left out here, so callers may use GetText() on the results
    // without testing it.
    std::vector<KE::COndrel*> out;
    for (KE::COndrel* o : Selected<KE::COndrel>())
        if (o->HasText() && o->GetText()) out.push_back(o);
    return out;
}

// A null class lets every selected object through; otherwise derived classes count too, as
// IsKindOf follows the inheritance.
std::vector<KE::COndrel*> CTextTool::SelectedOfClass(const CRuntimeClass* cls) const {
    std::vector<KE::COndrel*> out;
    for (KE::COndrel* o : Selected<KE::COndrel>())
        if (!cls || o->IsKindOf(cls)) out.push_back(o);
    return out;
}

long CTextTool::MeasureEm(int purpose) const {
    // The purpose's size in tenths of a point, in page units (twips).
    KE::CSong* song = Song();
    KE::CSongFontManager* fonts = song ? song->GetSongFontManager() : nullptr;
    // Without a font manager the result is that of the last fallback below: 120 tenths of a point
    // times 2. The factor holds because a point is 20 twips, so a tenth of a point is 2.
    if (!fonts) return 240;
    KE::CPartFonts* part = song->GetCurrentStaffArrangement();
    LONG size = fonts->GetPurposeFontDescription(part, purpose).m_size;
    if (size <= 0) size = fonts->GetDefaultFontDescription(part).m_size;
    if (size <= 0) size = 120;
    return long(size) * 2;
}

const CRuntimeClass* CTextTool::GetTextClass() const { return &KE::CFreeText::classCFreeText; }

int CTextTool::GetEditorFrameMargin(KE::COndrel* object) const {
    auto* text = object ? object->GetText() : nullptr;
    return text ? int(text->GetExtraWidth()) : 0;
}

// ---- the in-place editor ----

CEditTextCtl& CTextTool::EditorFor(CCantrixView& view) {
    // The editor belongs to the view and may outlive this tool, so its callbacks look the tool up
    // through the weak token at each call and do nothing once it has gone. The links are written
    // anew on every call, which makes the editor report to the tool that asked for it last.
    CEditTextCtl& editor = CEditTextCtl::For(view);
    std::weak_ptr<CTextTool*> alive = m_alive;
    CCantrixView* at = &view;
    auto tool = [alive]() -> CTextTool* {
        auto token = alive.lock();
        return token ? *token : nullptr;
    };
    CEditTextCtl::CToolLink& link = editor.Tool();
    link.isTextTool = [tool] { return tool() != nullptr; };
    link.isLyricTool = [tool] { return tool() && tool()->IsLyricTool(); };
    link.isAddMode = [tool] { return tool() && tool()->IsAddMode(); };
    link.editingEnded = [tool] {
        if (CTextTool* t = tool()) t->OnEditingEnded();
    };
    link.keyDown = [tool, at](int key, Qt::KeyboardModifiers modifiers) {
        CTextTool* t = tool();
        return t && t->OnEditorKey(at, key, modifiers);
    };
    return editor;
}

// Null also when the view has an editor that is idle, so callers can use the result as the test
// for typing in progress.
CEditTextCtl* CTextTool::ActiveEditor() const {
    CCantrixView* view = ActiveView();
    CEditTextCtl* editor = view ? CEditTextCtl::Find(*view) : nullptr;
    return editor && editor->IsActive() ? editor : nullptr;
}

bool CTextTool::StartEditor(CCantrixView* view, KE::COndrel* object, bool reopen, int line) {
    if (!view || !object || !object->GetText()) return false;
    CEditTextCtl& editor = EditorFor(*view);
    const int margin = GetEditorFrameMargin(object);
    if (!editor.BeginTextEdit(object, reopen, QColor(Qt::black), margin, line)) return false;
    // The object is asked back from the editor rather than taken from the argument, so that tool
    // and editor agree on what is being edited.
    SetEditedObject(editor.GetEditedObject());
    OnTextEditStarted(editor.GetEditedObject());
    return true;
}

// The closed view is tested first, since a handle from it may no longer be resolved. The raw
// pointer serves only for objects that gave no handle.
KE::COndrel* CTextTool::EditedObject() const {
    if (m_editedInView && !m_editedView) return nullptr;
    if (m_edited) return m_edited->Resolve(false);
    return m_editedRaw;
}

// Old handles are let go before the reset, which would delete one that a closed view left behind.
// A raw pointer is kept only when CreatePtr gives nothing, so at most one of the two is set. A
// null object clears everything.
void CTextTool::SetEditedObject(KE::COndrel* object) {
    LetGoOfHandlesOfClosedView();
    m_edited.reset(object ? object->CreatePtr() : nullptr);
    m_editedRaw = m_edited ? nullptr : object;
    m_editedView = object ? ActiveView() : nullptr;
    m_editedInView = m_editedView != nullptr;
}

// Called by the editor when an edit is over. It moves the edited object to m_lastEdited, where
// OnEditorKey finds it for keys that arrive after the commit, and then takes back an add into
// which nothing was typed. The object has to be resolved before ForgetEditedObject drops its
// handle.
void CTextTool::OnEditingEnded() {
    const bool added = m_editingNewObject;
    // Lowered at once, so that the mark of a new object does not carry over to the next edit.
    m_editingNewObject = false;
    LetGoOfHandlesOfClosedView();
    KE::COndrel* object = EditedObject();
    m_lastEdited.reset(object ? object->CreatePtr() : nullptr);
    m_lastEditedView = object ? m_editedView : nullptr;
    m_lastEditedInView = m_lastEditedView != nullptr;
    ForgetEditedObject();
    if (!added || !object || !object->GetText() || !object->GetText()->GetTextPtr().empty()) return;
    KE::CSong* song = Song();
    KE::CScore* score = Score();
    KE::CUndoManager* undo = song ? song->GetUndoManager() : nullptr;
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    // The add may be undone only while it is still the last completed step, with no step open and
    // nothing waiting to be redone. The id must be the one AddAtPoint used, bit included;
    // otherwise the undo would hit some other change.
    if (!last || undo->IsTransactionOpen() || undo->GetRedoPosition() ||
        unsigned(last->GetCommandId()) != (GetAddEditId() | kNoReopenBit))
        return;
    // Nothing typed: the add is taken back (it stays only as a redo).
    score->ClearSelection(false);
    if (CCantrixView* view = ActiveView())
        if (CViewEditLink* link = view->EditLink()) link->Cycle().UndoRedo(true, 1);
}

void CTextTool::ForgetEditedObject() {
    LetGoOfHandlesOfClosedView();
    m_edited.reset();
    m_editedRaw = nullptr;
    m_editedInView = false;
}

// Tells only whether an object is remembered. Its handle may have stopped resolving, in which case
// EditedObject gives null while this is still true.
bool CTextTool::IsEditingText() const { return m_edited != nullptr || m_editedRaw != nullptr; }

// Gives the command of a Ctrl key, or 0. The keypad bit is left out of the comparison, so Ctrl
// with the pad's + counts as Ctrl alone, while Ctrl+Shift+B does not match. The main keyboard's +
// and - give 0 because they arrive without the keypad bit.
int CTextTool::AcceleratorCommand(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers &
                                       (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier) return 0;
    if (modifiers & Qt::KeypadModifier) {
        if (key == Qt::Key_Plus) return CommandId::TextLargerAccel;
        if (key == Qt::Key_Minus) return CommandId::TextSmallerAccel;
        return 0;
    }
    switch (key) {
    case Qt::Key_B:
        return CommandId::TextBoldAccel;
    case Qt::Key_I:
        return CommandId::TextItalicAccel;
    case Qt::Key_F:
        return CommandId::TextFontProperties;
    default:
        return 0;
    }
}

// Looks at the key alone, not at whether the command is enabled, so a disabled command still keeps
// its key from other shortcuts.
bool CTextTool::ClaimsKey(int key, Qt::KeyboardModifiers modifiers) const {
    return AcceleratorCommand(key, modifiers) != 0;
}

// A key that belongs to a command is reported as used even when the command is disabled, so it
// does not reach the editor or the view as ordinary input.
bool CTextTool::OnAcceleratorKey(int key, Qt::KeyboardModifiers modifiers) {
    const int command = AcceleratorCommand(key, modifiers);
    if (!command) return false;
    bool enabled = true;
    int checked = 0;
    UpdateCmdUI(command, enabled, checked);
    if (enabled) OnToolCommand(command);
    return true;
}

bool CTextTool::OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl+arrows and Ctrl+M arrive after the editor committed: the tool's
    // keys, on the text just edited.
    if (!(modifiers & Qt::ControlModifier)) return false;
    KE::CScore* score = Score();
    LetGoOfHandlesOfClosedView();
    KE::COndrel* last = m_lastEdited ? m_lastEdited->Resolve(false) : nullptr;
    // OnKeyDown does nothing without a selection, so the text just edited is selected again first;
    // an existing selection is left alone.
    if (score && last && SelectionCount() == 0) score->SelectObject(last, 1);
    return OnKeyDown(view, key, false, modifiers & Qt::ShiftModifier, true);
}

// ---- virtual operations ----

int CTextTool::EndTextEntry() {
    // The commit comes before anything is forgotten, because OnEditingEnded still needs the edited
    // object. The result is 1 when a selection was dropped and 0 when there was none.
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
    if (SelectionCount() == 0) {
        ForgetEditedObject();
        return 0;
    }
    ClearSelectionAndStatus();
    ForgetLastTransaction();
    if (CCantrixView* view = ActiveView()) view->update();
    ForgetEditedObject();
    return 1;
}

// Replaces the selection by what lies under the point and gives its first object, or null. Once
// the view and page tests pass, the old selection is cleared even when nothing is hit.
KE::COndrel* CTextTool::SelectAtPoint(CCantrixView* view, QPoint point) {
    KE::CScore* score = Score();
    KE::CScorePage* page = view->GetCurrentPage();
    if (!score || !page || !view->IsPageView()) return nullptr;
    std::vector<const CRuntimeClass*> classes;
    AddSelectableClasses(classes);
    score->ClearSelection(false);
    const QPoint at = view->DeviceToPage(point);
    auto dc = view->ClientContextForRegion();
    if (!dc) return nullptr;
    LONG decide = 0, add = 1;
    KE::COndrel* first = nullptr;
    // The search area is a small square around the click: a point at (100, 200) gives 99 to 102
    // across and 199 to 202 down.
    page->SelectObjectsInRect(dc.get(), decide, add, at.x() - 1, at.y() - 1, at.x() + 2, at.y() + 2, at.x(), at.y(),
                              classes, false, false, first, nullptr);
    return FirstSelected();
}

// In select mode a click can only open a text that is already selected. In an add mode the running
// entry ends first, then the click takes hold of a handle, reopens the text it hits, or adds a new
// one.
bool CTextTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!view) return false;
    if (IsSelectMode()) return EditAtPoint(view, point);
    if (!IsAddMode()) return false;
    EndTextEntry();
    KE::COndrel* hit = SelectAtPoint(view, point);
    // Handles come before editing: a press on a handle of the text just picked starts a drag, and
    // no editor opens.
    if (hit && view->BeginHandleDrag(view->DeviceToPage(point))) return true;
    if (!hit && !AddAtPoint(view, point)) return false;
    // A new object is found again through its handle: the add's layout may have replaced it.
    KE::COndrel* object = hit ? hit : EditedObject();
    // When no edited object can be resolved, the selection made by CreateObject still leads to the
    // new one.
    if (!object) object = FirstSelected();
    if (m_mixedTextEntry) {
        EditMixedText();
        return true;
    }
    // The mark is set only once the editor is running, since an edit that ends on the way clears
    // it. With it OnEditingEnded knows that a text left empty was a fresh add and not an old text
    // the user emptied.
    if (object && object->HasText() && object->GetText() && StartEditor(view, object, false, GetCaretLine()))
        m_editingNewObject = !hit;
    return true;
}

bool CTextTool::OnLButtonDblClk(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    return OnLButtonDown(view, flags, point);
}

// Tests only texts that are already selected, edges included. A click beside them commits the open
// editor and returns false, so the caller can treat the click as not used.
bool CTextTool::EditAtPoint(CCantrixView* view, QPoint point) {
    const QPoint at = view->DeviceToPage(point);
    auto dc = view->ClientContextForRegion();
    if (dc)
        for (KE::COndrel* o : SelectedTexts()) {
            const CRect r = o->GetAbsoluteBounds(dc.get());
            if (at.x() < r.left || at.x() > r.right || at.y() < r.top || at.y() > r.bottom) continue;
            // The device context is given up before the editor opens on the same view.
            dc.reset();
            return StartEditor(view, o, false, GetCaretLine());
        }
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
    ForgetEditedObject();
    return false;
}

bool CTextTool::AddAtPoint(CCantrixView* view, QPoint point) {
    EndTextEntry();
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    KE::CLocation at(HitMeasure(), HitSlice());
    // A slice that is not a normal one cannot serve as an anchor here, so the text goes to tick 0
    // of the measure instead.
    if (!at.m_slice.IsNormal()) at.m_slice = KE::CSlice::FromTicks(0);
    // A tool that allows one object per place selects the existing one and adds nothing; false
    // then keeps OnLButtonDown from opening an editor.
    if (ReusesObjectAtPlace())
        if (KE::COndrel* existing = FindObjectAt(HitTrack(), HitStaff(), at)) {
            Score()->ClearSelection(false);
            Score()->SelectObject(existing, 1);
            view->update();
            return false;
        }
    ClearSelectionAndStatus();
    // CreateObject runs inside RunEdit without arguments and reads the click point and the place
    // from the tool, so both must be stored beforehand.
    m_clickPage = view->DeviceToPage(point);
    SetLastEditPlace(HitTrack(), at);
    // OnEditingEnded looks for this same id and bit when it takes an empty add back, so the two
    // must change together.
    return RunEdit(
        QStringLiteral("Add ") + GetName(false), at.m_measure, [this] { return CreateObject() != nullptr; },
        GetAddEditId() | kNoReopenBit);
}

KE::COndrel* CTextTool::CreateObject() {
    KE::CScore* score = Score();
    CCantrixView* view = ActiveView();
    if (!score || !view || !m_lastEditTrack) return nullptr;
    KE::CFreeText* text = KE::CFreeText::AddFreeText(*score, m_lastEditTrack, m_lastEditLocation, false);
    if (!text) return nullptr;
    if (auto dc = view->ClientContextForRegion()) {
        // The text's top-left goes to the click, half an "M" lower.
        const KE::CPoint origin = text->GetTextOrigin(dc.get());
        LONG x = 0, y = 0;
        text->GetTextOffset(x, y);
        // The distance from the measured origin to the wanted point is added to the present
        // offset. With a click at y 1000, an origin at 700, an old offset of 0 and an "M" of 240,
        // the y offset becomes 1000 + 120 - 700 = 420.
        text->SetTextOffset(x + (m_clickPage.x() - origin.x),
                            y + (m_clickPage.y() + LONG(MeasureEm(GetFontPurpose()) / 2) - origin.y));
    }
    score->ClearSelection(false);
    score->SelectObject(text, 1);
    // Remembered through a handle where there is one, which lets OnLButtonDown find the text again
    // after the step's layout.
    SetEditedObject(text);
    return text;
}

// Gives the place by which BeginTextChange recognises repeated changes. Free texts use their
// anchor slice and other cells their own location. Page texts keep the null track and default
// location, and an instrument sound change gets a location but no track.
void CTextTool::GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const {
    track = nullptr;
    location = KE::CLocation();
    if (!object) return;
    if (auto* free = dynamic_cast<KE::CFreeText*>(object)) {
        track = free->GetTrack();
        location = KE::CLocation(free->GetMeasureIndex(), free->GetAnchorSlice());
        return;
    }
    if (dynamic_cast<KE::CPageText*>(object)) return;
    if (auto* cell = dynamic_cast<KE::CCell*>(object)) {
        cell->GetCellLocation(location);
        if (!dynamic_cast<KE::CInstrumentSoundChange*>(object)) track = cell->GetTrack();
    }
}

// Opens the undo step for a text change, or reopens the last one when the same kind of change is
// repeated at the same place. Pressing "increase size" three times on one text thus leaves a
// single step to undo. After true the caller must close the step with EndToolEdit.
bool CTextTool::BeginTextChange(KE::COndrel* object, const QString& name, unsigned editId) {
    KE::CTrack* track = nullptr;
    KE::CLocation location;
    GetTrackAndLocation(object, track, location);
    KE::CSong* song = Song();
    KE::CScore* score = Score();
    if (!song || !score || IsPlaying()) return false;
    KE::CUndoManager* undo = song->GetUndoManager();
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    // All of these must hold to join the last step: it is completed, nothing is open or redoable,
    // and the edit id, track and location match. What is compared is the place, not the object.
    if (last && !undo->IsTransactionOpen() && !undo->GetRedoPosition() &&
        unsigned(last->GetCommandId()) == (editId | kNoReopenBit) && m_lastEditTrack == track &&
        m_lastEditLocation == location && m_lastChangeValid) {
        score->ReopenEdit(last);
        return true;
    }
    if (!BeginToolEdit(name + QStringLiteral(" ") + GetName(false), editId | kNoReopenBit)) return false;
    // Stored only after the step has opened, so a refused edit does not change what the next one
    // is compared with.
    m_lastEditTrack = track;
    m_lastEditLocation = location;
    m_lastChangeValid = true;
    return true;
}

bool CTextTool::UpdateTextCommandUI(int command, bool& enabled, int& checked) const {
    // True means that the command was recognised, not that it is available, so a disabled command
    // is answered here too.
    if (IsPlaying() || SelectionCount() == 0) {
        enabled = false;
        return true;
    }
    enabled = true;
    if (command == CommandId::TextBold || command == CommandId::TextItalic) {
        const int state = command == CommandId::TextBold ? m_boldState : m_italicState;
        checked = state == 1 ? CToolMenu::kChecked : state == 2 ? CToolMenu::kIndeterminate : CToolMenu::kUnchecked;
    }
    return true;
}

// ---- CTool ----

bool CTextTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CFreeText::classCFreeText);
    return false;
}

// The selection may have changed while another tool was active, so the bold and italic states are
// reset as for a new selection.
void CTextTool::Activate() {
    CTool::Activate();
    OnSelectionChanged(IsPlaying());
}

void CTextTool::Deactivate(CTool* newTool, bool keepStatus) {
    // The entry is ended while this tool is still in place, before the base deactivates it.
    if (IsEditingText() || ActiveEditor()) EndTextEntry();
    CTool::Deactivate(newTool, keepStatus);
    ForgetLastTransaction();
}

KE::COndrel* CTextTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* first = FirstSelected();
    // Exactly a free text: symbols have their own tool.
    return first && first->GetRuntimeClass() == &KE::CFreeText::classCFreeText ? first : nullptr;
}

// AcceptsSelection is virtual and not const, hence the cast; going through it lets the answer of a
// derived tool count here too.
bool CTextTool::WantsTypedChars() const { return const_cast<CTextTool*>(this)->AcceptsSelection(0) != nullptr; }

std::vector<SToolMenuItem> CTextTool::GetMenuItems() const { return kFreeTextMenu; }

QString CTextTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Text") : QStringLiteral("Text");
}

const std::vector<STypedCommand>* CTextTool::GetTypedCommands() const {
    // Static, so the pointer handed out stays valid for the rest of the run.
    static const std::vector<STypedCommand> table = {
        {"+", CommandId::TextLarger}, {"-", CommandId::TextSmaller},       {"b", CommandId::TextBold},
        {"i", CommandId::TextItalic}, {"h", CommandId::LyricHideSelected}, {"r", CommandId::LyricRevealHidden}};
    return &table;
}

// Plain arrows nudge the selection, Escape and Enter end the entry, and Ctrl with up or down
// aligns edges. False leaves the key to the caller, which is also the answer during playback or
// with nothing selected.
bool CTextTool::OnKeyDown(CCantrixView* view, int key, bool /*autoRepeat*/, bool /*shift*/, bool ctrl) {
    if (IsPlaying() || SelectionCount() == 0) return false;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && !ctrl)
        return NudgeSelection(view, key, QStringLiteral("Move Free Text"), kMoveFreeTextId, GetTextClass());
    if (key == Qt::Key_Escape || ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ctrl)) {
        EndTextEntry();
        return true;
    }
    if (ctrl && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        KE::COndrel* first = FirstSelected();
        // Aligning measures against the first selected text, so that text has to lie on the page
        // now shown.
        if (!first || !first->HasText() || !view || first->FindPage() != view->GetCurrentPage()) return false;
        return key == Qt::Key_Up ? AlignTopEdges() : AlignBottomEdges();
    }
    return false;
}

void CTextTool::DeleteSelection() {
    // The editor is finished before the deletion, so that it is not left working on an object that
    // is about to go.
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(false);
    CTool::DeleteSelection();
    ForgetEditedObject();
}

void CTextTool::OnSelectionChanged(bool /*playing*/) {
    // Setting both states to -1 marks them as unknown; UpdateCmdUI works them out again when a
    // bold or italic command next asks.
    m_boldState = m_italicState = -1;
    if (CEditTextCtl* editor = ActiveEditor()) {
        // The editor's own selection of its object is no change.
        KE::COndrel* edited = editor->GetEditedObject();
        // Without this return, the selection that comes with opening the editor would at once
        // commit that same editor.
        if (SelectionCount() == 1 && edited && FirstSelected() == edited) return;
        editor->CommitEdit(true);
    }
}

void CTextTool::OnBeginObjectDrag() {
    if (IsEditingText()) EndTextEntry();
}

// The menu ids and their accelerator twins lead to the same calls. True says that the command was
// this tool's; it does not say that anything changed, as the operations may find nothing to act
// on.
bool CTextTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::TextFinishEntry:
        EndTextEntry();
        return true;
    case CommandId::TextDelete:
    case CommandId::TextDeleteAlt:
        DeleteSelection();
        return true;
    case CommandId::TextFontProperties:
        EditFontOfSelection(GetTextClass(), GetFontPurpose(), GetFontCaption());
        return true;
    case CommandId::TextLarger:
    case CommandId::TextLargerAccel:
        IncreaseFontSize();
        return true;
    case CommandId::TextSmaller:
    case CommandId::TextSmallerAccel:
        DecreaseFontSize();
        return true;
    case CommandId::TextBold:
    case CommandId::TextBoldAccel:
        ToggleBold();
        return true;
    case CommandId::TextItalic:
    case CommandId::TextItalicAccel:
        ToggleItalic();
        return true;
    case CommandId::TextMixedText:
    case CommandId::TextMixedTextAlt:
    case CommandId::ToolEditObject:
        EditMixedText();
        return true;
    case CommandId::TextAlignTop:
        AlignTopEdges();
        return true;
    case CommandId::TextAlignBottom:
        AlignBottomEdges();
        return true;
    case CommandId::TextDefaultFonts:
        EditDefaultFonts();
        return true;
    default:
        return CTool::OnToolCommand(id);
    }
}

bool CTextTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool idle = !IsPlaying();
    const bool any = SelectionCount() > 0;
    switch (command) {
    case CommandId::TextFinishEntry:
        enabled = idle && const_cast<CTextTool*>(this)->AcceptsSelection(0) != nullptr;
        return true;
    case CommandId::TextDelete:
        enabled = idle && any;
        return true;
    // These stay enabled without a selection, since the operations behind them test for an empty
    // one themselves.
    case CommandId::TextDeleteAlt:
    case CommandId::TextLargerAccel:
    case CommandId::TextSmallerAccel:
        enabled = idle;
        return true;
    case CommandId::TextFontProperties:
    case CommandId::TextDefaultFonts:
        enabled = true;
        return true;
    case CommandId::TextBold:
    case CommandId::TextBoldAccel:
    case CommandId::TextItalic:
    case CommandId::TextItalicAccel: {
        auto* self = const_cast<CTextTool*>(this);
        if (m_boldState == -1 && m_italicState == -1) self->UpdateBoldItalicState();
        const int state = (command == CommandId::TextBold || command == CommandId::TextBoldAccel) ? m_boldState
                                                                                                  : m_italicState;
        enabled = idle && any;
        checked = state == 1 ? CToolMenu::kChecked : state == 2 ? CToolMenu::kIndeterminate : CToolMenu::kUnchecked;
        return true;
    }
    case CommandId::TextMixedText:
        enabled = ActiveEditor() != nullptr;
        return true;
    case CommandId::TextAlignTop:
    case CommandId::TextAlignBottom: {
        // Aligning needs at least two objects of the tool's class, all on the track of the first.
        const auto texts = SelectedOfClass(GetTextClass());
        bool same = texts.size() >= 2;
        for (KE::COndrel* t : texts)
            if (t->GetTrack() != texts.front()->GetTrack()) same = false;
        enabled = idle && same;
        return true;
    }
    default:
        // Remaining ids inside the text range share one rule; anything outside it goes to the base
        // tool.
        if (command >= CommandId::TextFirst && command <= CommandId::TextLast)
            return UpdateTextCommandUI(command, enabled, checked);
        return CTool::UpdateCmdUI(command, enabled, checked);
    }
}

// ---- shared operations ----

void CTextTool::UpdateBoldItalicState() {
    // Starts from unknown and folds in every selected text. Weights 600 and 700 both count as
    // bold, so one text at 700 beside one at 400 leaves the bold state at 2, mixed.
    m_boldState = m_italicState = -1;
    for (KE::COndrel* o : SelectedTexts()) {
        const KE::CFontDescription font = o->GetText()->GetFontDescription();
        m_boldState = FoldState(m_boldState, font.m_weight == 600 || font.m_weight == 700 ? 1 : 0);
        m_italicState = FoldState(m_italicState, font.m_italic ? 1 : 0);
    }
}

// Moves each selected text one size step from its own size, so different sizes stay different:
// going larger, 110 and 240 become 120 and 280. Repeated calls at one place share an undo step
// through BeginTextChange.
bool CTextTool::ChangeFontSize(bool larger) {
    const std::vector<KE::COndrel*> texts = SelectedTexts();
    if (texts.empty()) return false;
    KE::CSong* song = Song();
    KE::CSongFontManager* fonts = song ? song->GetSongFontManager() : nullptr;
    KE::CPartFonts* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!BeginTextChange(texts.front(),
                         larger ? QStringLiteral("Increase Font Size of ") : QStringLiteral("Decrease Font Size of "),
                         larger ? kIncreaseSizeId : kDecreaseSizeId))
        return false;
    KE::COndrel* edited = EditedObject();
    int editedSize = 0;
    long measure = -1;
    try {
        // Opening the step ends an open editor, which lays the text out anew.
        for (KE::COndrel* o : SelectedTexts()) {
            KE::CMIText* text = o->GetText();
            KE::CFontDescription font = text->GetFontDescription();
            LONG size = font.m_size;
            // A size of 0 or less means that the text has none of its own. The purpose's size is
            // tried first, then the default font's, and 120 is the last resort.
            if (size <= 0 && fonts) size = fonts->GetPurposeFontDescription(part, text->GetFontPurpose()).m_size;
            if (size <= 0 && fonts) size = fonts->GetDefaultFontDescription(part).m_size;
            if (size <= 0) size = 120;
            font.SetSize(larger ? LargerSize(int(size)) : SmallerSize(int(size)));
            text->SetFontDescription(font);
            // Noted for the in-place editor, which is told the new size only after the loop.
            if (o == edited) editedSize = int(font.m_size);
            const long m = o->GetMeasureIndex();
            // Keeps the smallest measure index and passes over negative ones: -1, 6 and 4 give 4.
            // When no object has a measure, the value stays -1 and is raised to 0 below.
            if (m >= 0 && (measure < 0 || m < measure)) measure = m;
        }
    } catch (const KE::COndrelException&) {
        // The open step must be closed on this path as well, with false to mark it as failed,
        // before the engine's message is shown.
        EndToolEdit(false);
        Frame()->ShowEngineMessage();
        return false;
    }
    if (editedSize > 0)
        if (CEditTextCtl* editor = ActiveEditor()) editor->SetFontSize(editedSize);
    MarkChangedMeasure(std::max(0L, measure));
    return EndToolEdit(true);
}

bool CTextTool::IncreaseFontSize() { return ChangeFontSize(true); }
bool CTextTool::DecreaseFontSize() { return ChangeFontSize(false); }

bool CTextTool::ToggleBold() {
    UpdateBoldItalicState();
    // Only a selection that is bold throughout is turned back. A mixed one (state 2) becomes bold
    // as a whole, so a second call is needed to clear it.
    const bool bold = m_boldState != 1;
    const std::vector<KE::COndrel*> texts = SelectedTexts();
    if (texts.empty()) return false;
    const bool done = RunEdit(bold ? QStringLiteral("Set Bold Text") : QStringLiteral("Set Text Not Bold"), 0, [&] {
        // Opening the step ends an open editor, which lays the text out anew.
        for (KE::COndrel* o : SelectedTexts()) {
            KE::CFontDescription font = o->GetText()->GetFontDescription();
            // Either way the weight ends at 700 or 400, so a text at 600 that is made bold along
            // with others moves to 700.
            font.SetWeight(bold ? 700 : 400);
            o->GetText()->SetFontDescription(font);
        }
        return true;
    });
    // An editor that is still open holds its own display font and has to be told separately.
    if (done)
        if (CEditTextCtl* editor = ActiveEditor()) editor->SetBold(bold);
    m_boldState = -1;
    return done;
}

bool CTextTool::ToggleItalic() {
    UpdateBoldItalicState();
    // The same rule as for bold: a mixed selection becomes italic throughout first.
    const bool italic = m_italicState != 1;
    const std::vector<KE::COndrel*> texts = SelectedTexts();
    if (texts.empty()) return false;
    const bool done = RunEdit(italic ? QStringLiteral("Set ItalicsText ") : QStringLiteral("Set Text Not Italics"), 0,
                              [&] {
                                  for (KE::COndrel* o : SelectedTexts()) {
                                      KE::CFontDescription font = o->GetText()->GetFontDescription();
                                      font.m_italic = italic ? 1 : 0;
                                      o->GetText()->SetFontDescription(font);
                                  }
                                  return true;
                              });
    if (done)
        if (CEditTextCtl* editor = ActiveEditor()) editor->SetItalic(italic);
    m_italicState = -1;
    return done;
}

// Asks for one font and gives it to all selected texts of the class as one step. The dialog starts
// from the first text's font when all agree. A missing or cancelled dialog returns false before
// any text is touched.
bool CTextTool::EditFontOfSelection(const CRuntimeClass* cls, int purpose, const QString& caption) {
    const std::vector<KE::COndrel*> objects = SelectedOfClass(cls);
    std::vector<KE::COndrel*> texts;
    for (KE::COndrel* o : objects)
        if (o->GetText()) texts.push_back(o);
    KE::CSong* song = Song();
    if (texts.empty() || !song) return false;
    SObjectFont request;
    request.song = song;
    request.purpose = purpose;
    request.caption = caption;
    request.font = texts.front()->GetText()->GetFontDescription();
    // One text that differs is enough to end the search, and a difference in size alone counts.
    for (KE::COndrel* o : texts)
        if (o->GetText()->GetFontDescription().NotEqual(request.font) ||
            o->GetText()->GetFontDescription().m_size != request.font.m_size) {
            // Different fonts: start from the purpose's font.
            if (KE::CSongFontManager* fonts = song->GetSongFontManager())
                request.font = fonts->GetPurposeFontDescription(song->GetCurrentStaffArrangement(), purpose);
            break;
        }
    auto& dialog = CTextToolDialogs::Current().objectFont;
    if (!dialog || !dialog(request)) return false;
    const bool done = RunEdit(QStringLiteral("Change Text Font"), 0, [&] {
        for (KE::COndrel* o : texts) {
            // Choosing the purpose's font sets font index 0 instead of storing a description on
            // the text.
            if (request.usePurposeFont)
                o->GetText()->SetFontIndex(0);
            else
                o->GetText()->SetFontDescription(request.font);
        }
        return true;
    });
    if (done)
        if (CEditTextCtl* editor = ActiveEditor()) {
            editor->SetBold(request.font.m_weight >= 600);
            editor->SetItalic(request.font.m_italic != 0);
            // Size and face go to the editor only when the request carries them; an empty face or
            // a size of 0 leaves the editor's own in place.
            if (request.font.m_size > 0) editor->SetFontSize(int(request.font.m_size));
            if (!request.font.m_face.empty()) editor->SetFontFace(QString::fromStdString(request.font.m_face));
        }
    return done;
}

bool CTextTool::EditMixedText() {
    KE::COndrel* first = FirstSelected();
    auto* free = dynamic_cast<KE::CFreeText*>(first);
    KE::CSong* song = Song();
    if (!free || !song) {
        // With no free text selected, the command in an add mode flips a switch instead: while it
        // is on, OnLButtonDown leads a click here rather than to the in-place editor.
        if (IsAddMode()) m_mixedTextEntry = !m_mixedTextEntry;
        return false;
    }
    CEditTextCtl* editor = ActiveEditor();
    // With an editor open, its text is used, since what was just typed need not be in the object
    // yet.
    QString text = editor ? editor->GetText() : QString::fromStdString(free->GetTextPtr());
    auto& dialog = CTextToolDialogs::Current().mixedText;
    if (!dialog || !dialog(*song, text, free->GetFontDescription())) return false;
    if (editor) {
        editor->InsertText(text);
        editor->CommitEdit(false);
        return true;
    }
    return RunEdit(QStringLiteral("Set Mixed Text"), free->GetMeasureIndex(), [&] {
        free->SetText(text.toStdString());
        return true;
    });
}

void CTextTool::EditDefaultFonts() {
    if (auto& dialog = CTextToolDialogs::Current().defaultFonts) dialog(GetFontPurpose());
}

// The first selected object stays where it is and the others move vertically to meet its top or
// bottom edge. Its bounds are measured once, before the step begins, so every object is aligned to
// the same line.
bool CTextTool::AlignEdges(const QString& name, bool top) {
    CCantrixView* view = ActiveView();
    KE::COndrel* first = FirstSelected();
    if (!view || !first || !first->IsKindOf(GetTextClass())) return false;
    auto dc = view->ClientContextForRegion();
    if (!dc) return false;
    const CRect anchor = first->GetAbsoluteBounds(dc.get());
    const std::vector<KE::COndrel*> others = SelectedOfClass(GetTextClass());
    const bool pageTexts = first->IsKindOf(&KE::CPageText::classCPageText);
    return RunEdit(name, -1, [&] {
        for (KE::COndrel* o : others) {
            // Objects on another track are passed over, except for page texts, which are aligned
            // across tracks.
            if (o == first || (!pageTexts && o->GetTrack() != first->GetTrack())) continue;
            const CRect r = o->GetAbsoluteBounds(dc.get());
            // The sign moves the object towards the anchor: an anchor top of 500 and an object top
            // of 540 give -40, which is up, as y grows downwards.
            const LONG dy = top ? anchor.top - r.top : anchor.bottom - r.bottom;
            LONG flag = 0;
            if (dy != 0) o->MoveBy(0, dy, dc.get(), flag, 0);
        }
        return true;
    });
}

// Moves the selected objects of the class by one step in the arrow's direction. False, for another
// key or for nothing to move, leaves the key to the caller; once the move was tried the key counts
// as used.
bool CTextTool::NudgeSelection(CCantrixView* view, int key, const QString& name, unsigned editId,
                               const CRuntimeClass* cls) {
    if (!view) return false;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    // One device pixel in page units, at least one.
    const LONG step = std::max(1L, std::lround(1.0 / std::max(0.0001, view->DevicePerLogical())));
    const std::vector<KE::COndrel*> objects = SelectedOfClass(cls);
    if (objects.empty()) return false;
    auto dc = view->ClientContextForRegion();
    if (!dc) return false;
    RunEdit(
        name, -1,
        [&] {
            for (KE::COndrel* o : objects) {
                LONG flag = 0;
                o->MoveBy(dx * step, dy * step, dc.get(), flag, 0);
            }
            return true;
        },
        GetUndoCommandId(editId));
    return true;
}

}  // namespace CX
