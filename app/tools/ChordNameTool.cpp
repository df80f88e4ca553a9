/*
 * Enters, edits, moves and respells chord names, by mouse, by keys, from a MIDI keyboard and
 * through the chord builder dialog. A chord name has two sides: the engraved one, found through
 * the conductor by its location, and the drawn one, which is selected and edited on the page.
 * Edits can replace the drawn object, so methods note the location first, end the edit and then
 * fetch the drawn name again with DrawnAt. A new name is added empty as a step of its own, its
 * text joins that step, and DropIfEmpty takes the name away again if none was typed.
 */
#include "app/tools/ChordNameTool.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/tools/ToolTypedCommands.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/HeldKeys.h"
#include "app/view/ViewEditLink.h"
#include "app/view/ViewShellBridge.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/ChordName.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// Labels that open with spaces continue the wording of the entry above them.
const std::vector<SToolMenuItem>& ChordMenu() {
    static const std::vector<SToolMenuItem> items = {
        {CommandId::ViewShowChordNames, "&Show chord names\tqscn"},
        {0, nullptr},
        {CommandId::ChordDialog, "Enter chord name using dialog box\tShift + Enter"},
        {CommandId::ToolDelete, "&Delete\tDel"},
        {0, nullptr},
        {CommandId::TextLarger, "Font increase size\tCtrl + NumPad+"},
        {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
        {CommandId::TextBold, "      bold\tCtrl + B"},
        {CommandId::TextItalic, "      italic\tCtrl + I"},
        {0, nullptr},
        {CommandId::ChordRaiseSpelling, "Enharmonic spelling &raise\te + Up Arrow"},
        {CommandId::ChordLowerSpelling, "      &lower\te + Down Arrow"},
        {0, nullptr},
        {CommandId::ChordShiftRight, "Shift position &right\tShift + Right Arrow"},
        {CommandId::ChordShiftLeft, "      &left\tShift + Left Arrow"},
        {0, nullptr},
        {CommandId::ChordNext, "&Next chord name position\tTab"},
        {CommandId::ChordPrevious, "&Previous\tShift + Tab"},
        {0, nullptr},
        {CommandId::StaffTranscribeChordNames, "Transcribe &chord names...\tqtc"},
        {CommandId::StaffRemoveChordNames, "Remo&ve chord names\tqrc"},
        {CommandId::StaffChordNameDisplayStyles, "Chord name &display styles..."},
        {0, nullptr},
        {CommandId::EditPasteChordNames, "Paste chord names from clipboard"},
    };
    return items;
}

// A step that never reopens the last one: two adds in a row are two steps.
bool BeginOwnStep(CCantrixView* view, const QString& name, unsigned id) {
    if (!view || !view->GetScore()) return false;
    // The step's id is carried only by way of the edit link. DropIfEmpty looks for that id, so
    // without a link an empty name is deleted in a step of its own instead of being undone.
    if (CViewEditLink* link = view->EditLink()) return link->Cycle().BeginEdit(name.toStdString(), id, true) != 0;
    return view->BeginEdit(name, true);
}

// Goes from the drawn name to its engraved one; null when there is no name or its text is of
// another kind.
KE::CEngraveChordName* EngravedOf(KE::CChordName* name) {
    return name ? dynamic_cast<KE::CEngraveChordName*>(name->GetEngravedText()) : nullptr;
}

}  // namespace

// Esc in the editor ends the entry through the tool, so that a chord name
// left empty goes.
class CChordNameTool::CEscapeFilter : public QObject {
public:
    explicit CEscapeFilter(CChordNameTool& tool) : m_tool(tool) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Acts only while this tool is the current one. Esc is then consumed, so the editor does
        // not handle the key a second time; other events pass on.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            m_tool.Manager().GetCurrentTool() == &m_tool) {
            m_tool.EndTextEntry();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CChordNameTool& m_tool;
};

CChordNameTool::CChordNameTool(CToolMgr& manager, const CClock& clock)
    : CTextTool(manager), m_keyboard(clock), m_escapeFilter(new CEscapeFilter(*this)) {}

// Defined here, where CEscapeFilter is a complete type, so that the filter can be destroyed
// through m_escapeFilter.
CChordNameTool::~CChordNameTool() = default;

// Runs for each start of text editing, so the same editor may come by many times. It also hands
// the name to an open chord builder.
void CChordNameTool::OnTextEditStarted(KE::COndrel* object) {
    CTextTool::OnTextEditStarted(object);
    if (CEditTextCtl* editor = ActiveEditor()) {
        // Removing the filter before installing it leaves it in place just once and ahead of
        // filters installed earlier.
        editor->removeEventFilter(m_escapeFilter.get());
        editor->installEventFilter(m_escapeFilter.get());
    }
    if (CLyricChordToolDialogs::Current().chordBuilderOpen())
        if (auto* name = dynamic_cast<KE::CChordName*>(object)) {
            KE::CLocation at;
            name->GetOwnLocation(at);
            QString text = QString::fromStdString(name->GetTextPtr());
            // A new name has no text of its own yet; what the editor holds is shown instead.
            if (text.isEmpty())
                if (CEditTextCtl* editor = ActiveEditor()) text = editor->GetText();
            CLyricChordToolDialogs::Current().setBuilderChord(text, &at, false);
        }
}

// Listens to the notes arriving at the active view for as long as the tool is in use. Without a
// view or bridge the tool works, but MIDI input does not reach it.
void CChordNameTool::Activate() {
    CTextTool::Activate();
    CCantrixView* view = ActiveView();
    CViewShellBridge* bridge = view ? CViewShellBridge::Of(view) : nullptr;
    if (!bridge) return;
    std::weak_ptr<int> alive = m_alive;
    bridge->SetNoteHandler([this, alive](int direction, int status, int channel, int key, int velocity) {
        // The view's bridge can hold the handler longer than the tool lives. The expired test has
        // to stand before anything that touches `this`.
        if (direction != 0 || alive.expired()) return;
        // Packs the note as a MIDI short message: status and channel in the low byte, then key,
        // then velocity. Status 0x90 on channel 0 with key 60 and velocity 100 gives 0x643C90.
        OnNotifyMidiIn(DWORD(status | channel) | DWORD(key) << 8 | DWORD(velocity) << 16);
    });
    // Kept because another view may be active by the time the tool is left; Deactivate takes the
    // handler off this one.
    m_listenedView = view;
}

void CChordNameTool::Deactivate(CTool* newTool, bool keepStatus) {
    if (m_listenedView)
        if (CViewShellBridge* bridge = CViewShellBridge::Of(m_listenedView)) bridge->SetNoteHandler(nullptr);
    m_listenedView = nullptr;
    // Keys still held when the tool is left must not count toward a chord after it is chosen
    // again.
    m_keyboard.Reset();
    CTextTool::Deactivate(newTool, keepStatus);
}

// Commits the text, removes the name if it stayed empty, and gives the focus back to the score.
int CChordNameTool::EndTextEntry() {
    KE::CLocation at;
    // The location is read before the commit, since the edited object may be gone afterwards.
    const bool placed = PlaceOf(EditedObject(), at);
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
    if (placed) DropIfEmpty(at);
    // Keys go to the score again, not to the hidden editor.
    if (CCantrixView* view = ActiveView()) view->setFocus();
    return CTextTool::EndTextEntry();
}

// Removes the name at a location when its text is empty, in one of two ways: by undoing the add
// that made it, or by a delete step of its own. A name with text, or no name at all, is left as it
// is.
void CChordNameTool::DropIfEmpty(const KE::CLocation& at) {
    KE::CConductor* conductor = Conductor();
    KE::CEngraveChordName* name = conductor ? KE::CChordSymbols::FindChordName(*conductor, at) : nullptr;
    if (!name || !name->GetTextValue().empty()) return;
    KE::CUndoManager* undo = Song()->GetUndoManager();
    // `last` is null whenever `undo` is, so the condition below does not reach through a null undo
    // manager.
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    // Undoing is right only if the last finished step is the add of a name at this very place, no
    // step is open and there is no redo position. Otherwise the undo would take back some other
    // edit.
    CCantrixView* view = ActiveView();
    if (view && view->EditLink() && last && unsigned(last->GetCommandId()) == kAddChordNameId &&
        !undo->IsTransactionOpen() && !undo->GetRedoPosition() && LastEditLocation() == at) {
        // Just added and left empty: the add is taken back (it stays only as a redo).
        Score()->ClearSelection(false);
        view->EditLink()->Cycle().UndoRedo(true, 1);
        ForgetLastTransaction();
        // The undo may have destroyed the object behind `name`, so it is looked up again. If a
        // name with no text still stands there, the delete step below removes it.
        name = KE::CChordSymbols::FindChordName(*conductor, at);
        if (!name || !name->GetTextValue().empty()) return;
    }
    if (!BeginToolEdit(QStringLiteral("Delete Chord Name"), 0, true)) return;
    Score()->ClearSelection(false);
    // The drawn object goes before the engraved one, because the link to it is read from the
    // engraved name.
    if (KE::COndrel* drawn = name->GetLinkedOndrel()) Score()->DeleteDrawnObject(drawn);
    name->Delete(Song()->GetActiveUndoManager(), 1);
    MarkChangedMeasure(at.m_measure);
    EndToolEdit(true, at.m_measure);
}

QString CChordNameTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Chord") : QStringLiteral("Chord Name");
}

std::vector<SToolMenuItem> CChordNameTool::GetMenuItems() const { return ChordMenu(); }

const std::vector<STypedCommand>* CChordNameTool::GetTypedCommands() const {
    // The text tool's six while adding; none while selecting.
    return IsAddMode() ? CTextTool::GetTypedCommands() : nullptr;
}

bool CChordNameTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CChordName::classCChordName);
    return false;
}

const CRuntimeClass* CChordNameTool::GetTextClass() const { return &KE::CChordName::classCChordName; }

KE::COndrel* CChordNameTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedChordName(); }

KE::CChordName* CChordNameTool::FirstSelectedChordName() const {
    return dynamic_cast<KE::CChordName*>(FirstSelected());
}

// Returns false for null and for objects that are not chord names, so callers can pass the edited
// object unchecked.
bool CChordNameTool::PlaceOf(KE::COndrel* object, KE::CLocation& at) {
    auto* name = dynamic_cast<KE::CChordName*>(object);
    return name && name->GetOwnLocation(at);
}

void CChordNameTool::GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const {
    // Both results are reset first, so the track does not keep a former value when the object has
    // none.
    track = nullptr;
    location = KE::CLocation();
    if (auto* name = dynamic_cast<KE::CChordName*>(object)) {
        name->GetOwnLocation(location);
        track = name->GetTrack();
        return;
    }
    CTextTool::GetTrackAndLocation(object, track, location);
}

// Waits for the layout before looking, because the link from the engraved name to the drawn one is
// needed. Null when no name stands at the place or nothing is drawn for it.
KE::CChordName* CChordNameTool::DrawnAt(const KE::CLocation& at) const {
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    if (!score || !conductor) return nullptr;
    score->WaitForLayout();
    KE::CEngraveChordName* name = KE::CChordSymbols::FindChordName(*conductor, at);
    return name ? dynamic_cast<KE::CChordName*>(name->GetLinkedOndrel()) : nullptr;
}

// Track and hit object play no part: a chord name is found by its location in the conductor,
// whichever staff was clicked.
KE::COndrel* CChordNameTool::FindObjectAt(KE::CTrack* /*track*/, KE::COndrel* /*hit*/, const KE::CLocation& location) {
    return DrawnAt(location);
}

// Returns true only when a new name was added and drawn. An existing name at the place is
// selected, and the result is false.
bool CChordNameTool::AddAtPoint(CCantrixView* view, QPoint point) {
    if (!view || !HitTest(view, point)) return false;
    const KE::CLocation at(HitMeasure(), HitSlice());
    if (KE::COndrel* existing = FindObjectAt(HitTrack(), nullptr, at)) {
        // A chord name stands there: it is edited, not doubled.
        KE::CScore* score = Score();
        score->ClearSelection(false);
        score->SelectObject(existing, 1);
        view->update();
        return false;
    }
    ClearSelectionAndStatus();
    if (!BeginOwnStep(view, QStringLiteral("Add Chord Name"), kAddChordNameId)) return false;
    // DropIfEmpty compares this place with the one being left to know that the last add belongs to
    // it.
    SetLastEditPlace(Conductor(), at);
    KE::CEngraveChordName* added = nullptr;
    try {
        added = KE::CChordSymbols::AddChordName(*Score(), at, false);
    } catch (const KE::COndrelException&) {
        added = nullptr;
    }
    if (!added) {
        EndToolEdit(false);
        return false;
    }
    MarkChangedMeasure(at.m_measure);
    EndToolEdit(true, at.m_measure);
    // Looked up only after the step has ended.
    KE::CChordName* drawn = DrawnAt(at);
    SetEditedObject(drawn);
    if (drawn) {
        Score()->ClearSelection(false);
        Score()->SelectObject(drawn, 1);
    }
    return drawn != nullptr;
}

// Finds where Tab or a shift leads from `at`: the next or previous beat, or a chord name standing
// before that beat. Returns false for a measure out of range and when going back from the start of
// the first measure.
bool CChordNameTool::GetAdjacentChordPlace(const KE::CLocation& at, bool previous, KE::CLocation& place) const {
    KE::CConductor* conductor = Conductor();
    KE::CScore* score = Score();
    if (!conductor || !score) return false;
    const int measures = conductor->GetMeasureCount();
    if (at.m_measure < 0 || at.m_measure >= measures) return false;
    // At least 1 tick, since the beat is used as a divisor.
    const auto beatOf = [conductor](long measure) {
        const KE::CMeterDef meter = conductor->GetMeter(int(measure));
        return std::max<LONG>(1, meter.GetBeatTicks());
    };
    // Measured from the start of one measure to the start of the next, so the length follows the
    // conductor's own ticks.
    const auto lengthOf = [conductor](long measure) {
        return conductor->GetTickOfLocation(KE::CLocation(measure + 1, KE::CSlice::FromTicks(0))) -
               conductor->GetTickOfLocation(KE::CLocation(measure, KE::CSlice::FromTicks(0)));
    };
    const LONG start = conductor->GetTickOfLocation(KE::CLocation(at.m_measure, KE::CSlice::FromTicks(0)));
    const LONG offset = conductor->GetTickOfLocation(at) - start;
    const LONG beat = beatOf(at.m_measure);
    KE::CLocation target;
    if (!previous) {
        // Rounds down to the containing beat and goes one further. With beats of 480 ticks in a
        // measure of 1920, offset 600 gives 960, while offset 1440 gives 1920, which is no longer
        // inside, so the start of the next measure is taken.
        const LONG next = (offset / beat + 1) * beat;
        if (next < lengthOf(at.m_measure))
            target = KE::CLocation(at.m_measure, KE::CSlice::FromTicks(next));
        else
            target = KE::CLocation(at.m_measure + 1, KE::CSlice::FromTicks(0));
    } else {
        // Between beats the containing beat; on a beat the one before.
        LONG before = offset % beat != 0 ? offset / beat * beat : offset - beat;
        if (before >= 0) {
            target = KE::CLocation(at.m_measure, KE::CSlice::FromTicks(before));
        } else {
            if (at.m_measure == 0) return false;
            const long measure = at.m_measure - 1;
            const LONG length = lengthOf(measure);
            const LONG b = beatOf(measure);
            // The last beat that starts inside the earlier measure. For 1920 ticks and beats of
            // 480, 1919 / 480 is 3, which gives 1440; taking 1 off first keeps the result from
            // being the barline itself.
            target = KE::CLocation(measure, KE::CSlice::FromTicks((length - 1) / b * b));
        }
    }
    // The beat stands as the answer unless the nearer name can also tell its location.
    place = target;
    // A chord name standing closer than that beat is the place instead.
    if (KE::CEngraveChordName* nearer = KE::CChordSymbols::FindAdjacentChordName(*score, at, previous, false,
                                                                                 &target)) {
        KE::CLocation there;
        if (nearer->GetSliceLocation(there)) place = there;
    }
    return true;
}

// Ends the entry at one name and opens the editor at the adjacent place, adding a name there if
// none stands. The old entry is finished first, so it stays committed and the selection stays
// clear even when there is nowhere to go.
bool CChordNameTool::MoveToAdjacentChord(CCantrixView* view, bool previous) {
    KE::CChordName* name = FirstSelectedChordName();
    if (!view || !name) return false;
    KE::CLocation from;
    if (!PlaceOf(name, from)) return false;
    KE::CScore* score = Score();
    score->ClearSelection(false);
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
    // May delete the name that was selected, so `name` must not be used from here on; `from`
    // stands in for it.
    DropIfEmpty(from);
    score->WaitForLayout();
    KE::CLocation place;
    if (!GetAdjacentChordPlace(from, previous, place)) return false;
    bool created = false;
    // Only an empty place gets a new name, added in the same way as by a click.
    if (!KE::CChordSymbols::FindChordName(*Conductor(), place)) {
        if (!BeginOwnStep(view, QStringLiteral("Add ChordName"), kAddChordNameId)) return false;
        KE::CEngraveChordName* added = nullptr;
        try {
            added = KE::CChordSymbols::AddChordName(*score, place, false);
        } catch (const KE::COndrelException&) {
            added = nullptr;
        }
        if (!added) {
            EndToolEdit(false);
            return false;
        }
        MarkChangedMeasure(place.m_measure);
        EndToolEdit(true, place.m_measure);
        created = true;
    }
    KE::CChordName* target = DrawnAt(place);
    if (!target) return false;
    score->ClearSelection(false);
    score->SelectObject(target, 1);
    SetEditedObject(target);
    // Set for an existing name as well, so the place recorded is the one now being edited.
    SetLastEditPlace(Conductor(), place);
    if (target->FindPage() != view->GetCurrentPage()) {
        view->ShowPageAtTop(place.m_measure);
        // Showing another page may lay out the score again, so the drawn name is fetched once
        // more.
        target = DrawnAt(place);
        if (!target) return false;
    }
    // A new chord name's text joins its "Add" step.
    // An open chord builder shows it (OnTextEditStarted).
    StartEditor(view, target, created, 0);
    return true;
}

// Moves the selected name to the place Tab would go to. The move can be refused, by result or by
// exception, and either way the step is dropped before the message shows.
bool CChordNameTool::ShiftChordName(bool right) {
    KE::CChordName* name = FirstSelectedChordName();
    KE::CEngraveChordName* engraved = EngravedOf(name);
    KE::CLocation from, target;
    if (!engraved || !PlaceOf(name, from) || !GetAdjacentChordPlace(from, !right, target)) return false;
    if (!BeginToolEdit(QStringLiteral("Shift Chord Name Position"), 0, true)) return false;
    std::string message;
    bool moved = false;
    try {
        moved = KE::CChordSymbols::MoveTo(*Score(), *engraved, target, message);
    } catch (const KE::COndrelException& e) {
        moved = false;
        message = e.GetMessage();
    }
    if (!moved) {
        EndToolEdit(false);
        ShowRefusal(QString::fromStdString(message));
        return false;
    }
    // The changed range runs from the earlier of the two measures to the later, because the name
    // may cross a barline in either direction: from measure 5 back to 4, it is 4 to 5.
    MarkChangedMeasure(std::min(from.m_measure, target.m_measure));
    const bool kept = EndToolEdit(true, std::max(from.m_measure, target.m_measure));
    if (KE::CChordName* drawn = DrawnAt(target)) {
        Score()->ClearSelection(false);
        Score()->SelectObject(drawn, 1);
    }
    return kept;
}

// Respells all selected names in one step and selects them again afterwards. Names that cannot be
// parsed or have no other spelling are skipped; the refusal shows only when none changed.
bool CChordNameTool::ChangeEnharmonicSpelling(bool raise) {
    std::vector<KE::CChordName*> names = Selected<KE::CChordName>();
    if (names.empty()) return false;
    // Noted before the edit, since the drawn names may be replaced by it and have to be found
    // again by place.
    std::vector<KE::CLocation> places;
    for (KE::CChordName* n : names)
        if (KE::CLocation at; n->GetOwnLocation(at)) places.push_back(at);
    if (!BeginToolEdit(QStringLiteral("Change Chord Enharmonic Spelling"), 0, true)) return false;
    bool changed = false;
    // The first changed name replaces both starting values. Changed names in measures 4 and 9 give
    // first 4 and last 9, the range laid out again below.
    long first = LONG_MAX, last = 0;
    try {
        KE::CUndoManager* undo = Song()->GetActiveUndoManager();
        for (KE::CChordName* n : names) {
            std::string text = n->GetTextPtr();
            KE::CChordNameFormat chord;
            if (!chord.Parse(text) || !chord.RespellEnharmonic(raise)) continue;
            // Works on the text as typed, so only the root and bass are exchanged and the rest
            // keeps its wording.
            chord.ReplaceRootAndBass(text);
            if (text == n->GetTextPtr()) continue;
            // Marks the spelling as chosen by hand, in the same step as the new text.
            if (KE::CEngraveChordName* engraved = EngravedOf(n)) engraved->SetSpellingFixed(undo, 1);
            n->SetText(text);
            changed = true;
            if (KE::CLocation at; n->GetOwnLocation(at)) {
                first = std::min<long>(first, at.m_measure);
                last = std::max<long>(last, at.m_measure);
            }
        }
    } catch (const KE::COndrelException&) {
        // One exception gives up the whole step, including names already respelled.
        changed = false;
    }
    if (!changed) {
        EndToolEdit(false);
        ShowRefusal(QStringLiteral("There is no alternative %1 chord spelling")
                        .arg(raise ? QStringLiteral("higher") : QStringLiteral("lower")));
        return false;
    }
    MarkChangedMeasure(first);
    const bool kept = EndToolEdit(true, last);
    Score()->ClearSelection(false);
    for (const KE::CLocation& at : places)
        if (KE::CChordName* drawn = DrawnAt(at)) Score()->SelectObject(drawn, 1);
    return kept;
}

// Turns a chord recognised on the keyboard into text for the first of these that applies: the open
// editor, the selected name, or a message asking for a selection. An open chord builder receives
// the chord in each case.
void CChordNameTool::OnNotifyMidiIn(DWORD message) {
    KE::CChordNameFormat chord;
    // Nothing is entered until the keyboard object reports a chord.
    if (!m_keyboard.OnShortMessage(message, chord)) return;
    const QString text = QString::fromStdString(chord.FormatName());
    CCantrixView* view = ActiveView();
    KE::CScore* score = Score();
    if (!view || !score) return;
    CEditTextCtl* editor = ActiveEditor();
    if (editor && editor->IsActive()) {
        KE::COndrel* edited = editor->GetEditedObject();
        KE::CLocation at;
        // The place is taken before the text is committed, because the drawn name may be replaced
        // by the commit.
        const bool placed = PlaceOf(edited, at);
        editor->InsertText(text);
        editor->CommitEdit(false);
        if (KE::CChordName* again = placed ? DrawnAt(at) : nullptr) {
            score->ClearSelection(false);
            score->SelectObject(again, 1);
        }
    } else if (KE::CChordName* name = FirstSelectedChordName()) {
        KE::CLocation at;
        name->GetOwnLocation(at);
        // No editor is open here, so the text is set directly, in a step of its own.
        if (RunEdit(QStringLiteral("Add Chord Name"), at.m_measure, [&] {
                name->SetText(text.toStdString());
                return true;
            })) {
            if (KE::CChordName* again = DrawnAt(at)) {
                score->ClearSelection(false);
                score->SelectObject(again, 1);
            }
        }
    } else if (!CLyricChordToolDialogs::Current().chordBuilderOpen()) {
        ShowRefusal(QStringLiteral("Select a chord name, or add a new one, to enter chord: %1").arg(text));
    }
    if (CLyricChordToolDialogs::Current().chordBuilderOpen())
        CLyricChordToolDialogs::Current().setBuilderChord(text, nullptr, false);
}

// Works as a switch: an open builder is closed, a closed one is opened and given the selected
// name.
void CChordNameTool::EditSelection() {
    CLyricChordToolDialogs& dialogs = CLyricChordToolDialogs::Current();
    if (dialogs.chordBuilderOpen()) {
        if (dialogs.closeChordBuilder) dialogs.closeChordBuilder();
        return;
    }
    if (!dialogs.openChordBuilder) return;
    CCantrixView* view = ActiveView();
    // The move callback asks for the active view when it is called, so it follows a change of view
    // while the builder is open.
    dialogs.openChordBuilder(
        view, [this](bool previous) { return MoveToAdjacentChord(ActiveView(), previous); },
        [this] {
            // The builder closed: the editor ends with it.
            if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
            ForgetEditedObject();
        });
    // The builder starts out with the name already selected, since no selection change will come
    // to report it.
    if (KE::CChordName* name = FirstSelectedChordName()) {
        KE::CLocation at;
        name->GetOwnLocation(at);
        QString text = QString::fromStdString(name->GetTextPtr());
        if (text.isEmpty())
            if (CEditTextCtl* editor = ActiveEditor()) text = editor->GetText();
        if (dialogs.setBuilderChord) dialogs.setBuilderChord(text, &at, false);
    }
}

// Keeps an open builder in step with the selection; when no chord name is selected, the builder
// keeps what it shows.
void CChordNameTool::OnSelectionChanged(bool playing) {
    CTextTool::OnSelectionChanged(playing);
    CLyricChordToolDialogs& dialogs = CLyricChordToolDialogs::Current();
    KE::CChordName* name = FirstSelectedChordName();
    if (!name || !dialogs.chordBuilderOpen() || !dialogs.setBuilderChord) return;
    KE::CLocation at;
    name->GetOwnLocation(at);
    QString text = QString::fromStdString(name->GetTextPtr());
    if (text.isEmpty())
        if (CEditTextCtl* editor = ActiveEditor()) text = editor->GetText();
    dialogs.setBuilderChord(text, &at, false);
}

// With nothing selected the key is left to others; otherwise it ends the entry, dropping a name
// without text.
bool CChordNameTool::OnEnterKey() {
    if (SelectionCount() == 0) return false;
    EndTextEntry();
    return true;
}

// Handles the keys that reach the tool while the text editor does not have them. Keys handled here
// return true even when the action was refused, so they do not also act as text tool keys.
bool CChordNameTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift) {
            EditSelection();
            return true;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (shift) {
            ShiftChordName(key == Qt::Key_Right);
            return true;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Qt reports Shift + Tab as Key_Backtab, so either sign means going back.
        MoveToAdjacentChord(view, shift || key == Qt::Key_Backtab);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const CHeldKeys& held = CHeldKeys::Instance();
        // The arrow respells only while E or 5 is held down; alone it keeps its meaning in the
        // text tool.
        if (held.IsDown(Qt::Key_E) || held.IsDown(Qt::Key_5)) {
            ChangeEnharmonicSpelling(key == Qt::Key_Up);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CTextTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
}

// The same Tab movement as in OnKeyDown, for keys pressed while the text editor is open.
bool CChordNameTool::OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        MoveToAdjacentChord(view, (modifiers & Qt::ShiftModifier) || key == Qt::Key_Backtab);
        return true;
    }
    return CTextTool::OnEditorKey(view, key, modifiers);
}

bool CChordNameTool::IsIdleWithSelection() const { return SelectionCount() > 0 && !IsPlaying(); }

// Menu commands run the same methods as the keys. They count as handled even if the method could
// do nothing, such as a move with no name selected.
bool CChordNameTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::ToolEditObject:
    case CommandId::ChordDialog:
        EditSelection();
        return true;
    case CommandId::TextFontProperties:
        EditFontOfSelection(&KE::CChordName::classCChordName, kChordPurpose, GetFontCaption());
        return true;
    case CommandId::ChordShiftRight:
    case CommandId::ChordShiftLeft:
        ShiftChordName(id == CommandId::ChordShiftRight);
        return true;
    case CommandId::ChordNext:
    case CommandId::ChordPrevious:
        MoveToAdjacentChord(ActiveView(), id == CommandId::ChordPrevious);
        return true;
    case CommandId::ChordRaiseSpelling:
    case CommandId::ChordLowerSpelling:
        ChangeEnharmonicSpelling(id == CommandId::ChordRaiseSpelling);
        return true;
    default:
        return CTextTool::OnToolCommand(id);
    }
}

// The builder commands stay enabled without a selection, since the builder can be opened empty.
// The others need a selection and no playback, and leave `checked` as it was.
bool CChordNameTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::ToolEditObject:
    case CommandId::ChordDialog:
        enabled = true;
        // Only the dialog command shows a check mark, while the builder is open; ToolEditObject
        // runs the same action but stays unchecked.
        checked = command == CommandId::ChordDialog && CLyricChordToolDialogs::Current().chordBuilderOpen()
                      ? CToolMenu::kChecked
                      : CToolMenu::kUnchecked;
        return true;
    case CommandId::TextFontProperties:
    case CommandId::ChordShiftRight:
    case CommandId::ChordShiftLeft:
    case CommandId::ChordNext:
    case CommandId::ChordPrevious:
    case CommandId::ChordRaiseSpelling:
    case CommandId::ChordLowerSpelling:
        enabled = IsIdleWithSelection();
        return true;
    default:
        return CTextTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
