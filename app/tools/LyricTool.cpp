/*
 * Adds, edits, moves, hides and aligns the syllables sung to a staff's notes. A click, Tab or
 * hyphen finds a place by track and location, adds a lyric there as an undoable step if none
 * exists, and opens or selects it. The open editor has to be committed before a lyric is tested
 * for being empty; as that test may delete the lyric, it is looked up again by place afterwards.
 * The verses are the lines of one lyric's text, and m_verse holds the line that moves, shifts and
 * the editor share. The last edit's place decides whether an empty lyric is undone or deleted.
 */
#include "app/tools/LyricTool.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <vector>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PaletteMgr.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/EditTextCtl.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/LyricNoteAlignment.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/TextCell.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

// Built once, on first use; GetMenuItems hands out a copy. The entries with command 0 and no text
// divide the groups.
const std::vector<SToolMenuItem>& LyricMenu() {
    static const std::vector<SToolMenuItem> items = {
        {CommandId::ViewShowLyrics, "&Show lyrics\tqsl"},
        {CommandId::StaffHideLyricsInSelected, "      lyrics in selected staves..."},
        {CommandId::ViewKaraokeLineBreaks, "      Karaoke line breaks"},
        {CommandId::LyricsAddKaraokeLineBreaks, "Automatically add Karaoke line breaks"},
        {0, nullptr},
        {CommandId::LyricHideSelected, "Hide selected lyrics\th"},
        {CommandId::LyricRevealHidden, "Reveal hidden lyrics\tr"},
        {0, nullptr},
        {CommandId::LyricNewVerse, "Start a new verse\tDown Arrow"},
        {CommandId::TextFinishEntry, "Finish adding or editing lyric\tEsc. or Enter"},
        {CommandId::LyricDelete, "&Delete lyric\tDel"},
        {CommandId::LyricSpaceTip, "Enter space character in lyric\tShift + Space"},
        {CommandId::LyricHyphenBreak, "Add hyphen and move second syllable to next note\tCtrl + dash ( - )"},
        {0, nullptr},
        {CommandId::EditCopyLyrics, "Copy lyrics"},
        {CommandId::EditPasteLyrics, "Paste lyrics"},
        {CommandId::LyricsCopyBetweenStaves, "Copy lyrics between staves..."},
        {CommandId::RegionConvertToLyrics, "Convert region to selection of lyrics\tqcrl"},
        {0, nullptr},
        {CommandId::LyricShiftLeft, "Shift selected lyrics left\tShift + Left Arrow"},
        {CommandId::LyricShiftRight, "      selected lyrics right\tShift + Right Arrow"},
        {CommandId::LyricShiftFollowingRight, "      lyric and following lyrics right\tShift + Ctrl + Right Arrow"},
        {CommandId::LyricShiftFollowingLeft, "      lyric and following lyrics left\tShift + Ctrl + Right Arrow"},
        {CommandId::LyricAlignWithNotes, "Align lyrics with notes"},
        {0, nullptr},
        {CommandId::TextFontProperties, "Font properties\tCtrl + F"},
        {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
        {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
        {CommandId::TextBold, "      bold\tCtrl + B"},
        {CommandId::TextItalic, "      italic\tCtrl + I"},
        {0, nullptr},
        {CommandId::LyricNext, "Go to &next lyric\tSpace or Tab"},
        {CommandId::LyricPrevious, "      &previous lyric\tShift + Tab"},
        {CommandId::LyricStartOfVerse, "      start of verse\tHome"},
        {CommandId::LyricEndOfVerse, "      end of verse\tEnd"},
        {CommandId::LyricNextVerse, "      next verse\tDown Arrow"},
        {CommandId::LyricPreviousVerse, "      previous verse\tUp Arrow"},
    };
    return items;
}

// Shown by InsertHyphenBreak when no lyric is open in the editor, so the menu command explains the
// key instead of doing nothing.
const char* const kHyphenTip =
    "TIP: While you are entering lyrics, you can type Ctrl + dash (-)to add a hyphen character (-) at the current "
    "cursor position in the lyric, and automatically move the characters at the right (typically the second "
    "syllable of a word) to the next note.";
// The doubled backslash is C++ escaping; the user sees one.
const char* const kPageSlashTip =
    "Add the page break slash \\ when you are typing the lyric.\nAdd the slash at the beginning of the lyric to "
    "break before it.\nAdd the slash at the end of the lyric to break after it.";
const char* const kLineSlashTip =
    "Add the line break slash / when you are typing the lyric.\nAdd the slash at the beginning of the lyric to "
    "break before it.\nAdd the slash at the end of the lyric to break after it.";
const char* const kSpaceTip =
    "TIP: While you are entering lyrics, you can use the Space key\nto advance to the next note.  If you want to "
    "enter a space character\nin the middle of a lyric, then type Shift + Space.";

// With an edit link the step is opened through the edit cycle, which takes the id that DropIfEmpty
// later compares with the last transaction's command id. Without a link only the name is passed
// on. False means no step is open, so the caller must neither edit nor end one.
bool BeginOwnStep(CCantrixView* view, const QString& name, unsigned id) {
    if (!view || !view->GetScore()) return false;
    if (CViewEditLink* link = view->EditLink()) return link->Cycle().BeginEdit(name.toStdString(), id, true) != 0;
    return view->BeginEdit(name, true);
}

// The vertical slices of a page, in order.
std::vector<KE::CVerticalSlice*> SlicesOfPage(KE::CPage* page) {
    std::vector<KE::CVerticalSlice*> slices;
    // A null page gives an empty list, so callers may pass on a failed page cast unchecked.
    if (!page) return slices;
    // Both end measures of a system are included, and a measure number without a vertical measure
    // is skipped.
    for (KE::CSystem* system : page->GetSystems())
        for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m)
            if (KE::CVerticalMeasure* vm = system->GetVerticalMeasure(m))
                slices.insert(slices.end(), vm->GetSlices().begin(), vm->GetSlices().end());
    return slices;
}

// Returns the first lyric of the track in the slice. One is enough, since further verses are
// further lines of the same lyric.
KE::CLyric* LyricOfTrack(KE::CVerticalSlice* slice, KE::CTrack* track) {
    for (KE::CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice())
        if (auto* lyric = dynamic_cast<KE::CLyric*>(o); lyric && lyric->GetTrack() == track) return lyric;
    return nullptr;
}

// A note of the track that starts sounding at the slice (tied continuations
// take no syllable).
bool HasSungNote(KE::CVerticalSlice* slice, KE::CTrack* track) {
    // No chord cell for the track at this slice means there is nothing to sing here.
    auto* chords = dynamic_cast<KE::CChordCell*>(slice->FindChordCell(track));
    if (!chords) return false;
    KE::CChordCellNoteIterator it;
    // One head with a nonzero glyph makes the whole chord singable; a chord whose heads all report
    // 0 is passed over.
    for (KE::CNoteHead* h = it.Begin(chords, true); h; h = it.Next())
        if (h->GetHeadGlyph() != 0) return true;
    return false;
}

// The next (previous) place of the track after (before) a location that
// holds a lyric or a note to sing: its lyric, or null with the place set.
struct SLyricSlot {
    // Tells the two null cases apart: found with a null lyric is a note still without a syllable,
    // not found means the search ran off the end of the score.
    bool found = false;
    KE::CLyric* lyric = nullptr;
    KE::CLocation at;
};

// Searches page by page from the page of the given measure, forwards or backwards, and stops at
// the first slice that qualifies. It changes nothing; adding a missing lyric is left to
// MoveToLyric.
SLyricSlot FindAdjacentSlot(KE::CScore& score, KE::CTrack* track, const KE::CLocation& from, bool backward) {
    SLyricSlot slot;
    KE::CScorePage* start = score.FindPageOfMeasure(from.m_measure);
    if (!start) return slot;
    // The step is +1 or -1, so the range test needs both ends: going back from page 0 makes the
    // index -1 and ends the loop.
    for (LONG index = start->GetPageIndex(); index >= 0 && index < score.GetPageCount(); index += backward ? -1 : 1) {
        std::vector<KE::CVerticalSlice*> slices = SlicesOfPage(dynamic_cast<KE::CPage*>(score.GetPage(index)));
        // The slices come in score order, so they are reversed to meet the nearest one first when
        // going back.
        if (backward) std::reverse(slices.begin(), slices.end());
        for (KE::CVerticalSlice* slice : slices) {
            KE::CLocation here;
            if (!slice->GetLocation(here) || !here.m_slice.IsNormal()) continue;
            // The comparison is strict, so the starting place is never found again, even if its
            // lyric has just been dropped and its note is free once more.
            if (backward ? !(here < from) : !(here > from)) continue;
            // An existing lyric counts even where no new note starts; the notes are looked at only
            // when the slice has no lyric.
            if (KE::CLyric* lyric = LyricOfTrack(slice, track)) {
                slot = {true, lyric, here};
                return slot;
            }
            if (HasSungNote(slice, track)) {
                slot = {true, nullptr, here};
                return slot;
            }
        }
    }
    return slot;
}

// Whether the click is nearest to the conductor's staff, which the tools'
// hit test passes over for the staves of the tracks.
bool HitsConductorStaff(CCantrixView* view, QPoint point) {
    // Without a page or a drawing context the answer is false, and the ordinary hit test in
    // AddAtPoint decides alone.
    KE::CScorePage* page = view->GetCurrentPage();
    auto dc = view->ClientContextForRegion();
    if (!page || !dc) return false;
    const QPoint p = view->DeviceToPage(point);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    // The request holds a bare pointer, so dc has to stay alive until Find has run.
    request.dc = dc.get();
    // Without this the search could not return the conductor's staff, and a click on it would be
    // credited to a neighbouring track.
    request.includeConductor = true;
    KE::CFindLocation find(request);
    return find.Find() && find.m_staff && find.m_staff->IsConductorStaff();
}

// Tests one character at a time, so the loop in TrimTrailingLineBreaks takes off "\r\n" in two
// passes. Empty text gives false, which ends that loop.
bool EndsInLineBreak(const std::string& text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

}  // namespace

// Ctrl + minus inside the editor splits the word; the editor itself would
// take it as a character.
class CLyricTool::CHyphenKeyFilter : public QObject {
public:
    explicit CHyphenKeyFilter(CLyricTool& tool) : m_tool(tool) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The editor may still carry the filter after another tool has become current; its
            // keys then pass through untouched.
            if (m_tool.Manager().GetCurrentTool() != &m_tool) return QObject::eventFilter(watched, event);
            // The habit of a Space after "Twin-": the hyphen has moved on already.
            const bool afterHyphen = m_afterHyphen;
            // Cleared at every key press, so only the very next key can be swallowed: in "Twin-"
            // Space the Space goes, while in "Twin-" k Space it reaches the editor.
            m_afterHyphen = false;
            if (afterHyphen && !(key->modifiers() & Qt::ControlModifier) &&
                ((key->key() == Qt::Key_Space && !(key->modifiers() & Qt::ShiftModifier)) || key->key() == Qt::Key_Tab))
                return true;
            if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_Minus) {
                // Returning true afterwards keeps the key from the editor, which would otherwise
                // insert a second hyphen.
                m_tool.InsertHyphenBreak();
                return true;
            }
            // A hyphen typed after a syllable ends it, as the space does,
            // and the next syllable goes under the next note.
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && key->text() == QLatin1String("-") &&
                m_tool.CaretEndsSyllable()) {
                // The caret stands at the end of its line, so there is no text to carry along and
                // the next lyric's editor stays open for typing.
                m_tool.InsertHyphenBreak();
                m_afterHyphen = true;
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Through the tool, so that a lyric left empty goes.
                m_tool.EndTextEntry();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CLyricTool& m_tool;
    // Set only after a plain hyphen; Ctrl + minus leaves it false, so a Space typed after that is
    // not swallowed here.
    bool m_afterHyphen = false;
};

// The filter only stores the reference here, so handing it a tool still under construction does no
// harm.
CLyricTool::CLyricTool(CToolMgr& manager) : CTextTool(manager), m_hyphenFilter(new CHyphenKeyFilter(*this)) {}

// Defined after CHyphenKeyFilter, whose full type is needed to delete the filter.
CLyricTool::~CLyricTool() = default;

QString CLyricTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Lyric") : QStringLiteral("Lyric");
}

std::vector<SToolMenuItem> CLyricTool::GetMenuItems() const { return LyricMenu(); }

bool CLyricTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CLyric::classCLyric);
    return false;
}

const CRuntimeClass* CLyricTool::GetTextClass() const { return &KE::CLyric::classCLyric; }

KE::COndrel* CLyricTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedLyric(); }

KE::CLyric* CLyricTool::FirstSelectedLyric() const { return dynamic_cast<KE::CLyric*>(FirstSelected()); }

// Lyrics report their own location; other objects go to the base class.
void CLyricTool::GetTrackAndLocation(KE::COndrel* object, KE::CTrack*& track, KE::CLocation& location) const {
    if (auto* lyric = dynamic_cast<KE::CLyric*>(object)) {
        track = lyric->GetTrack();
        // Cleared first, so that nothing of the caller's old value can remain if the lyric has no
        // location to give.
        location = KE::CLocation();
        lyric->GetOwnLocation(location);
        return;
    }
    CTextTool::GetTrackAndLocation(object, track, location);
}

// Finds the track's lyric at a place, or null. The methods here call it again after each edit
// instead of keeping a pointer, because an edit may have deleted the lyric.
KE::CLyric* CLyricTool::LyricAt(KE::CTrack* track, const KE::CLocation& at) const {
    KE::CScore* score = Score();
    if (!score || !track) return nullptr;
    // The lookup goes through the score's laid-out objects, so a layout still under way has to
    // finish first.
    score->WaitForLayout();
    KE::CTextCellPtr handle(score, track, at.m_measure, at.m_slice, KE::kLyricKind, &KE::CLyric::classCLyric);
    return dynamic_cast<KE::CLyric*>(handle.Resolve(false));
}

// What was hit is ignored and the place decides: a click in a slice that already has a lyric finds
// it even when the click missed its text.
KE::COndrel* CLyricTool::FindObjectAt(KE::CTrack* track, KE::COndrel* /*hit*/, const KE::CLocation& location) {
    return LyricAt(track, location);
}

// Without an editor there is no caret, and the remembered verse stands in for it.
int CLyricTool::EditorCaretLine() const {
    CEditTextCtl* editor = ActiveEditor();
    return editor ? editor->textCursor().blockNumber() : m_verse;
}

void CLyricTool::OnTextEditStarted(KE::COndrel* object) {
    CTextTool::OnTextEditStarted(object);
    if (CEditTextCtl* editor = ActiveEditor()) {
        // Removed first, so that an editor opened again carries the filter once. Qt runs the
        // filter installed last first, so this one sees a key before those installed earlier.
        editor->removeEventFilter(m_hyphenFilter.get());
        editor->installEventFilter(m_hyphenFilter.get());
    }
}

// Puts a lyric at the click, or selects the one already there. False means that nothing was
// selected; the status bar gives a reason only when the click was refused for want of a usable
// track.
bool CLyricTool::AddAtPoint(CCantrixView* view, QPoint point) {
    if (!view) return false;
    const auto refuse = [this] {
        const QString detail = QStringLiteral("Add at least one note in this staff first.");
        StatusBar()->ShowTimedMessage(QStringLiteral("There are no notes in the measure to assign the lyric to."),
                                      &detail, 2);
        return false;
    };
    // The conductor's staff is tested first because the ordinary hit test would settle on a
    // track's staff near it, and the lyric would land there.
    if (HitsConductorStaff(view, point) || !HitTest(view, point) || !HitTrack() || HitTrack()->IsConductor())
        return refuse();
    SHitOptions options;
    // The second hit test takes the first one's track as a hint and overwrites its results, so the
    // measure, slice and staff position below are those of the second.
    options.trackHint = HitTrack();
    if (!HitTest(view, point, options) || !HitTrack() || HitTrack()->IsConductor()) return refuse();
    KE::CTrack* track = HitTrack();
    // Taken before the track may change: a lyric moved to the staff above keeps the slice that was
    // clicked.
    const KE::CLocation at(HitMeasure(), HitSlice());
    if (HitStaffPosition() < 0) {
        // Above the top line: the lyric belongs to the shown staff above.
        auto* staff = reinterpret_cast<KE::CStaff*>(HitStaff());
        KE::CSystem* system = staff ? staff->GetSystem() : nullptr;
        track = nullptr;
        // Walks upwards past conductor, hidden and trackless staves. With violin, hidden viola and
        // cello, a click above the cello's top line goes to the violin; above the topmost staff no
        // track is left and nothing is added.
        for (KE::CStaff* above = system ? system->GetStaffBefore(staff) : nullptr; above;
             above = system->GetStaffBefore(above)) {
            if (above->IsConductorStaff() || above->IsHiddenInSystem() || !above->GetTrack()) continue;
            track = above->GetTrack();
            break;
        }
        if (!track) return false;
    }
    // A place holds one lyric, so an existing one is selected without opening an undo step.
    if (KE::COndrel* existing = FindObjectAt(track, nullptr, at)) {
        Score()->ClearSelection(false);
        Score()->SelectObject(existing, 1);
        SetEditedObject(existing);
        view->update();
        return true;
    }
    // Has to come before the new step opens, since trimming begins and ends an edit of its own.
    if (auto* edited = dynamic_cast<KE::CLyric*>(EditedObject())) TrimTrailingLineBreaks(edited);
    ClearSelectionAndStatus();
    if (!BeginOwnStep(view, QStringLiteral("Add Lyric"), kAddLyricId)) return false;
    // DropIfEmpty compares this place with the lyric's own to tell whether the last step added
    // that very lyric.
    SetLastEditPlace(track, at);
    try {
        KE::CLyric::AddLyric(*Score(), track, at);
    } catch (const KE::COndrelException&) {
        // Ends the step as failed; each step begun must be ended on this path too.
        EndToolEdit(false);
        return false;
    }
    MarkChangedMeasure(at.m_measure);
    EndToolEdit(true, at.m_measure);
    // Looked up only after the step has ended, so the selection gets the lyric that is in the
    // score then.
    KE::CLyric* lyric = LyricAt(track, at);
    SetEditedObject(lyric);
    if (!lyric) return false;
    Score()->ClearSelection(false);
    Score()->SelectObject(lyric, 1);
    return true;
}

// Leaves a lyric for the next or previous place of its track, adding a lyric there if a note has
// none. With edit set the editor opens on the current verse, otherwise the target is only
// selected. False can also come after the old lyric was left, so the caller must not go on using
// its pointer.
bool CLyricTool::MoveToLyric(CCantrixView* view, KE::CLyric* lyric, bool previous, bool edit) {
    KE::CScore* score = Score();
    if (!view || !lyric || !score) return false;
    KE::CTrack* track = lyric->GetTrack();
    KE::CLocation from;
    // Track and place are read now because DropIfEmpty below may delete the lyric; from there on
    // only these two are used.
    if (!track || !lyric->GetOwnLocation(from)) return false;
    score->Deselect(lyric);
    // The typed text must be in the lyric before DropIfEmpty looks at it, or a syllable just typed
    // would count as empty and be dropped.
    if (CEditTextCtl* editor = ActiveEditor()) editor->CommitEdit(true);
    ForgetEditedObject();
    DropIfEmpty(track, from);
    // Dropping a lyric changes the score, and the search reads the pages' slices.
    score->WaitForLayout();
    SLyricSlot slot = FindAdjacentSlot(*score, track, from, previous);
    if (!slot.found) return false;
    bool created = false;
    if (!slot.lyric) {
        if (!BeginOwnStep(view, QStringLiteral("Add Lyric"), kAddLyricId)) return false;
        try {
            KE::CLyric::AddLyric(*score, track, slot.at);
        } catch (const KE::COndrelException&) {
            EndToolEdit(false);
            return false;
        }
        MarkChangedMeasure(slot.at.m_measure);
        EndToolEdit(true, slot.at.m_measure);
        // Handed to StartEditor, so that only a lyric added by this move has its first text joined
        // to the add.
        created = true;
    }
    KE::CLyric* target = LyricAt(track, slot.at);
    if (!target) return false;
    SetEditedObject(target);
    SetLastEditPlace(track, slot.at);
    score->ClearSelection(false);
    score->SelectObject(target, 1);
    view->update();
    // When the target lies on another page, that page is shown first, and the lyric is looked up
    // again because showing it may replace the laid-out objects.
    if (target->FindPage() != view->GetCurrentPage()) {
        view->ShowPageAtTop(slot.at.m_measure);
        target = LyricAt(track, slot.at);
        if (!target) return false;
    }
    // A new lyric's text joins its "Add Lyric" step.
    if (edit) return StartEditor(view, target, created, m_verse);
    return true;
}

// Only moves m_verse and redraws; text and selection stay as they are.
void CLyricTool::ChangeVerse(bool down) {
    if (down) {
        // Stops at the last verse: with three verses it goes 0, 1, 2, 2. A verse left over from a
        // longer lyric is pulled back too: 4 on a lyric with two verses becomes min(5, 1) = 1. A
        // lyric without verses gives 0.
        if (KE::CLyric* lyric = FirstSelectedLyric())
            m_verse = std::min<int>(m_verse + 1, std::max<int>(0, int(lyric->CountVerses()) - 1));
    } else if (m_verse > 0) {
        --m_verse;
    }
    if (CCantrixView* view = ActiveView()) view->update();
}

// Takes off the empty verses left at the end, so "la\n\n" becomes "la". Text made of line breaks
// alone deletes the lyric. Without a trailing break no edit is begun.
void CLyricTool::TrimTrailingLineBreaks(KE::CLyric* lyric) {
    if (!lyric || !EndsInLineBreak(lyric->GetTextPtr())) return;
    std::string text = lyric->GetTextPtr();
    while (EndsInLineBreak(text)) text.pop_back();
    // Read before the change, since the lyric may be gone when the measure is marked.
    KE::CLocation at;
    lyric->GetOwnLocation(at);
    if (!BeginTextChange(lyric, QStringLiteral("Edit"), kAddLyricId)) return;
    try {
        if (!text.empty()) {
            lyric->SetText(text);
        } else {
            DeleteLyric(lyric);
            // The edited object must not go on pointing at the deleted lyric.
            SetEditedObject(nullptr);
        }
    } catch (const KE::COndrelException&) {
        EndToolEdit(false);
        return;
    }
    MarkChangedMeasure(at.m_measure);
    EndToolEdit(true, at.m_measure);
}

// Needs an open edit, which both callers begin first. The lyric is deselected before it goes, so
// the selection keeps no pointer to it. With an engrave link it is deleted from the song through
// the undo manager, otherwise only the drawn object is deleted.
void CLyricTool::DeleteLyric(KE::CLyric* lyric) {
    KE::CScore* score = Score();
    score->Deselect(lyric);
    if (KE::CEngraveLink* link = lyric->GetEngrave())
        link->DeleteFromSong(Song()->GetActiveUndoManager(), false);
    else
        score->DeleteDrawnObject(lyric);
}

// Removes the lyric at a place if its text is empty. The caller must have committed the editor,
// and must treat its own pointer to the lyric as gone.
void CLyricTool::DropIfEmpty(KE::CTrack* track, const KE::CLocation& at) {
    KE::CLyric* lyric = LyricAt(track, at);
    if (!lyric || !lyric->GetTextPtr().empty()) return;
    KE::CUndoManager* undo = Song()->GetUndoManager();
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    CCantrixView* view = ActiveView();
    // The add may be undone only if it is the last completed step, nothing is open, nothing waits
    // to be redone and the last edit was at this place. If one of these fails, an undo could take
    // back some other change, so the lyric is deleted in a step of its own.
    if (view && view->EditLink() && last && unsigned(last->GetCommandId()) == kAddLyricId &&
        !undo->IsTransactionOpen() && !undo->GetRedoPosition() && LastEditTrack() == track &&
        LastEditLocation() == at) {
        // Just added and left empty: the add is taken back (it stays only as a redo).
        Score()->ClearSelection(false);
        view->EditLink()->Cycle().UndoRedo(true, 1);
        ForgetLastTransaction();
        lyric = LyricAt(track, at);
        // Normally the undo has removed the lyric. If an empty one is still there, it goes through
        // the ordinary delete below.
        if (!lyric || !lyric->GetTextPtr().empty()) return;
    }
    if (!BeginToolEdit(QStringLiteral("Delete Lyric"), 0, true)) return;
    DeleteLyric(lyric);
    MarkChangedMeasure(at.m_measure);
    EndToolEdit(true, at.m_measure);
}

// Commits the editor, then drops the lyric if it is empty or trims it. Each of these may delete
// it, so it is looked up again before every further use.
int CLyricTool::EndTextEntry() {
    if (auto* lyric = dynamic_cast<KE::CLyric*>(EditedObject())) {
        KE::CTrack* track = lyric->GetTrack();
        KE::CLocation at;
        lyric->GetOwnLocation(at);
        if (CEditTextCtl* editor = ActiveEditor()) {
            // The caret's line is read before the commit closes the editor.
            m_verse = editor->textCursor().blockNumber();
            editor->CommitEdit(true);
        }
        DropIfEmpty(track, at);
        if (KE::CLyric* kept = LyricAt(track, at)) TrimTrailingLineBreaks(kept);
        if (KE::CLyric* again = LyricAt(track, at)) m_verse = std::min<int>(m_verse, int(again->CountVerses()) - 1);
        // A lyric that counts no verses would have given -1.
        m_verse = std::max(0, m_verse);
    }
    // Keys go to the score again, not to the hidden editor.
    if (CCantrixView* view = ActiveView(); view && !ActiveEditor()) view->setFocus();
    return CTextTool::EndTextEntry();
}

bool CLyricTool::BeginTextChange(KE::COndrel* object, const QString& name, unsigned editId) {
    // A lyric's change keeps the place of the step it may join.
    KE::CTrack* track = LastEditTrack();
    // Copied, because the base call may set another place. It is put back even if the change could
    // not begin, so DropIfEmpty can still match the add.
    const KE::CLocation place = LastEditLocation();
    const bool begun = CTextTool::BeginTextChange(object, name, editId);
    SetLastEditPlace(track, place);
    return begun;
}

// Shifts the syllables of the current verse between the earliest and latest selected lyrics. Only
// the first selected lyric's track is passed on; lyrics of other tracks just widen the range.
bool CLyricTool::ShiftLyrics(bool right, bool following) {
    std::vector<KE::CLyric*> lyrics = Selected<KE::CLyric>();
    if (lyrics.empty()) return false;
    KE::CTrack* track = lyrics.front()->GetTrack();
    KE::CLocation earliest, latest;
    bool any = false;
    for (KE::CLyric* l : lyrics) {
        KE::CLocation at;
        // Lyrics without a location are left out of the range; if none has one, nothing is
        // shifted.
        if (!l->GetOwnLocation(at)) continue;
        if (!any || at < earliest) earliest = at;
        if (!any || at > latest) latest = at;
        any = true;
    }
    if (!any || !track) return false;
    // The range then runs from the earliest selected lyric to the end of the song.
    if (following) latest = Conductor()->GetEndLocation();
    KE::CScore* score = Score();
    score->ClearSelection(false);
    return RunEdit(right ? QStringLiteral("Shift Lyrics Right") : QStringLiteral("Shift Lyrics Left"),
                   std::max(0L, long(earliest.m_measure) - 1), [&] {
                       KE::ShiftLyrics(*score, track, right, earliest, latest, m_verse);
                       return true;
                   });
}

bool CLyricTool::ShiftSelectedLyrics(bool right) { return ShiftLyrics(right, false); }

bool CLyricTool::ShiftFollowingLyrics(bool right) { return ShiftLyrics(right, true); }

// Gives 0 for shown, 1 for hidden and 2 for a mixture, which the menu shows as indeterminate. The
// -1 means nothing folded in yet, so an empty selection ends as 0.
int CLyricTool::GetHiddenState() const {
    int state = -1;
    for (KE::CLyric* l : Selected<KE::CLyric>()) state = FoldState(state, l->GetHiddenFlag() ? 1 : 0);
    return state < 0 ? 0 : state;
}

bool CLyricTool::ToggleHideSelected() {
    std::vector<KE::CLyric*> lyrics = Selected<KE::CLyric>();
    if (lyrics.empty()) return false;
    // Taken before the edit, so all the lyrics get the same value: only a selection that is hidden
    // throughout is shown again, and a mixed one becomes wholly hidden.
    const int state = GetHiddenState();
    // Starts above every real measure; if no lyric has a location it stays there and measure 0 is
    // used.
    long first = LONG_MAX;
    for (KE::CLyric* l : lyrics)
        if (KE::CLocation at; l->GetOwnLocation(at)) first = std::min<long>(first, at.m_measure);
    return RunEdit(state == 1 ? QStringLiteral("Unhide Lyrics") : QStringLiteral("Hide Lyrics"),
                   first == LONG_MAX ? 0 : first, [&] {
                       for (KE::CLyric* l : lyrics) l->SetHiddenFlag(state != 1 ? 1 : 0);
                       return true;
                   });
}

// Switches the display of hidden lyrics for the whole staff arrangement; the lyrics' own hidden
// flags do not change.
bool CLyricTool::ToggleRevealHidden() {
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return false;
    KE::CHideTypesOfObjects types;
    // The full set is read, one flag turned over and the set written back, so the other hidden
    // types keep their settings.
    part->GetHiddenObjectTypes(types);
    const bool shown = types.m_RevealHiddenLyrics != 0;
    types.m_RevealHiddenLyrics = shown ? 0 : 1;
    return RunEdit(
        shown ? QStringLiteral("Hide Hidden Lyrics") : QStringLiteral("Reveal Hidden Lyrics"), 0,
        [&] {
            part->SetHiddenObjectTypes(song->GetActiveUndoManager(), types);
            return true;
        },
        0, false);
}

bool CLyricTool::AlignWithNotes() {
    // The limits the dialog starts from, in ticks; it changes them in place.
    int left = 240, right = 240;
    CLyricChordToolDialogs& dialogs = CLyricChordToolDialogs::Current();
    if (!dialogs.lyricAlignment || !dialogs.lyricAlignment(left, right)) return false;
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return false;
    std::vector<KE::CTrack*> tracks;
    part->CollectStaffTracks(tracks, false, true);
    return RunEdit(QStringLiteral("Align Lyrics with Notes"), 0, [&] {
        // The call stands to the left of || on purpose: the other way round, the first track with
        // a moved lyric would keep the later tracks from being aligned.
        bool moved = false;
        for (KE::CTrack* track : tracks)
            moved = KE::AttachLyricsToNearNotes(*track, song->GetActiveUndoManager(), left, right, false) > 0 || moved;
        return moved;
    });
}

// Splits a syllable at the caret. For "twinkle\nhow" with the caret after "twin", the lyric keeps
// "twin-\nhow" and "kle" goes to the same verse of the next lyric.
void CLyricTool::InsertHyphenBreak() {
    CEditTextCtl* editor = ActiveEditor();
    auto* lyric = editor ? dynamic_cast<KE::CLyric*>(editor->GetEditedObject()) : nullptr;
    if (!editor || !lyric) {
        Inform(QString::fromLatin1(kHyphenTip));
        return;
    }
    const QString text = editor->GetText();
    const int caret = editor->textCursor().position();
    const int line = CEditTextCtl::LineOfPosition(text, caret);
    const QString left = text.left(caret);
    const QString right = text.mid(caret);
    // Only the caret's own line moves on; the lines after it stay.
    const int lineEnd = int(right.indexOf(u'\n'));
    const QString moved = lineEnd < 0 ? right : right.left(lineEnd);
    const QString rest = lineEnd < 0 ? QString() : right.mid(lineEnd);
    editor->InsertText(left + QStringLiteral("-") + rest);
    // Set before the move, which opens the next editor on this verse.
    m_verse = line;
    CCantrixView* view = ActiveView();
    if (!MoveToLyric(view, lyric, false, true)) return;
    if (!moved.isEmpty()) {
        if (CEditTextCtl* next = ActiveEditor()) {
            // Text that was carried over completes the split, so entry ends here. With nothing
            // carried over the editor stays open for the next syllable.
            next->SetLineText(m_verse, moved);
            EndTextEntry();
        }
    }
    if (view) view->update();
}

// True for a caret right after "Twin", false within the word, on an empty line or after "Twin-",
// so a second hyphen is typed as a plain character. A selection also gives false, as the hyphen
// would replace it.
bool CLyricTool::CaretEndsSyllable() {
    CEditTextCtl* editor = ActiveEditor();
    if (!editor || !dynamic_cast<KE::CLyric*>(editor->GetEditedObject()) || editor->textCursor().hasSelection())
        return false;
    const QString text = editor->GetText();
    const int caret = editor->textCursor().position();
    // The size is compared first, so text.at is not called past the end.
    const bool atLineEnd = caret == text.size() || text.at(caret) == u'\n' || text.at(caret) == u'\r';
    return atLineEnd && caret > 0 && text.at(caret - 1) != u'\n' && text.at(caret - 1) != u'-';
}

// Without an editor there is no text to insert into, so the tip is shown instead;
// InsertLineBreakSlash does the same.
void CLyricTool::InsertPageBreakSlash() {
    if (CEditTextCtl* editor = ActiveEditor())
        editor->InsertTextAtSelection(QStringLiteral("\\"));
    else
        Inform(QString::fromLatin1(kPageSlashTip));
}

void CLyricTool::InsertLineBreakSlash() {
    if (CEditTextCtl* editor = ActiveEditor())
        editor->InsertTextAtSelection(QStringLiteral("/"));
    else
        Inform(QString::fromLatin1(kLineSlashTip));
}

void CLyricTool::ShowSpaceTip() { Inform(QString::fromLatin1(kSpaceTip)); }

bool CLyricTool::OnEnterKey() {
    // With nothing selected the key is reported as not handled.
    if (SelectionCount() == 0) return false;
    EndTextEntry();
    return true;
}

void CLyricTool::OnSelectionChanged(bool /*playing*/) {
    // The editor stays open (moving on selects the next lyric): only the
    // edited object's handle goes, and the bold and italic checks follow.
    if (!ActiveEditor()) ForgetEditedObject();
    UpdateBoldItalicState();
}

bool CLyricTool::OnEditorKey(CCantrixView* view, int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        CEditTextCtl* editor = ActiveEditor();
        auto* lyric = editor ? dynamic_cast<KE::CLyric*>(editor->GetEditedObject()) : nullptr;
        if (!lyric) return false;
        // Tab from the second line thus opens the next lyric on its second line.
        m_verse = EditorCaretLine();
        // The key counts as used even if there is no further place, so Tab does not move the
        // keyboard focus. Qt reports Shift + Tab as Key_Backtab, hence both tests.
        MoveToLyric(view, lyric, (modifiers & Qt::ShiftModifier) || key == Qt::Key_Backtab, true);
        return true;
    }
    if (key == Qt::Key_Minus && (modifiers & Qt::ControlModifier)) {
        InsertHyphenBreak();
        return true;
    }
    return CTextTool::OnEditorKey(view, key, modifiers);
}

bool CLyricTool::OnKeyDown(CCantrixView* view, int key, bool /*autoRepeat*/, bool shift, bool ctrl) {
    if (IsPlaying()) return false;
    // Tested before the selection, so that the hyphen tip appears even when nothing is selected.
    if (key == Qt::Key_Minus && ctrl) {
        InsertHyphenBreak();
        return true;
    }
    if (SelectionCount() == 0) return false;
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Read first, because EndTextEntry closes the editor. The first Escape or Enter only ends
        // the typing; a second one clears the selection and returns to the notes.
        const bool editing = ActiveEditor() != nullptr;
        EndTextEntry();
        if (editing) return true;
        if (KE::CScore* score = Score()) score->ClearSelection(false);
        // Back to the notes' palette.
        if (CPaletteMgr* palette = Frame()->PaletteManager()) palette->SwitchCommand(CPaletteMgr::kNoteTool);
        if (view) view->update();
        return true;
    }
    KE::CLyric* lyric = FirstSelectedLyric();
    // A selected lyric on a page other than the current one does not take the keys below.
    if (!view || !lyric || lyric->FindPage() != view->GetCurrentPage()) return false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        MoveToLyric(view, lyric, shift || key == Qt::Key_Backtab, true);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = key == Qt::Key_Right;
        // A plain arrow selects the neighbouring lyric without opening it, unlike Tab. Shift moves
        // the selected syllables, and Shift + Ctrl also those that follow.
        if (!shift)
            MoveToLyric(view, lyric, !right, false);
        else if (ctrl)
            ShiftFollowingLyrics(right);
        else
            ShiftSelectedLyrics(right);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        ChangeVerse(key == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}

bool CLyricTool::IsIdleWithSelection() const { return SelectionCount() > 0 && !IsPlaying(); }

bool CLyricTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::LyricDelete:
        DeleteSelection();
        return true;
    case CommandId::LyricNext:
    case CommandId::LyricPrevious:
        // Next opens the editor on its target, Previous only selects it. The command counts as
        // handled even without a selected lyric.
        if (KE::CLyric* lyric = FirstSelectedLyric())
            MoveToLyric(ActiveView(), lyric, id == CommandId::LyricPrevious, id == CommandId::LyricNext);
        return true;
    case CommandId::TextFontProperties:
        EditFontOfSelection(&KE::CLyric::classCLyric, kLyricPurpose, GetFontCaption());
        return true;
    case CommandId::LyricShiftLeft:
    case CommandId::LyricShiftRight:
        ShiftSelectedLyrics(id == CommandId::LyricShiftRight);
        return true;
    case CommandId::LyricShiftFollowingLeft:
    case CommandId::LyricShiftFollowingRight:
        ShiftFollowingLyrics(id == CommandId::LyricShiftFollowingRight);
        return true;
    case CommandId::LyricSpaceTip:
        ShowSpaceTip();
        return true;
    case CommandId::LyricHyphenBreak:
        InsertHyphenBreak();
        return true;
    case CommandId::LyricPageBreakSlash:
        InsertPageBreakSlash();
        return true;
    case CommandId::LyricLineBreakSlash:
        InsertLineBreakSlash();
        return true;
    case CommandId::LyricRevealHidden:
        ToggleRevealHidden();
        return true;
    case CommandId::LyricHideSelected:
        ToggleHideSelected();
        return true;
    case CommandId::LyricAlignWithNotes:
        AlignWithNotes();
        return true;
    case CommandId::LyricNewVerse:
    case CommandId::LyricNextVerse:
    case CommandId::LyricPreviousVerse:
    case CommandId::LyricStartOfVerse:
    case CommandId::LyricEndOfVerse:
        // These only name keys.
        return true;
    default:
        return CTextTool::OnToolCommand(id);
    }
}

// Returns true once a command's state has been settled here. The check mark is set only for the
// two commands that switch something.
bool CLyricTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::LyricDelete:
    case CommandId::TextFontProperties:
    case CommandId::LyricShiftLeft:
    case CommandId::LyricShiftRight:
    case CommandId::LyricShiftFollowingLeft:
    case CommandId::LyricShiftFollowingRight:
    case CommandId::LyricNewVerse:
    case CommandId::LyricNextVerse:
    case CommandId::LyricPreviousVerse:
    case CommandId::LyricStartOfVerse:
    case CommandId::LyricEndOfVerse:
        enabled = IsIdleWithSelection();
        return true;
    case CommandId::LyricNext:
    case CommandId::LyricPrevious:
        // Stricter than IsIdleWithSelection: these commands start from a lyric, so the first
        // selected object has to be one.
        enabled = FirstSelectedLyric() != nullptr && !IsPlaying();
        return true;
    case CommandId::LyricSpaceTip:
    case CommandId::LyricHyphenBreak:
    case CommandId::LyricPageBreakSlash:
    case CommandId::LyricLineBreakSlash:
    case CommandId::LyricAlignWithNotes:
        // These need no selection: the first four can fall back on a tip, and aligning works on
        // all the staves' tracks.
        enabled = true;
        return true;
    case CommandId::LyricRevealHidden: {
        enabled = true;
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        // No song or arrangement shows as unchecked.
        checked = part && part->GetHiddenTypes().m_RevealHiddenLyrics ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    }
    case CommandId::LyricHideSelected: {
        enabled = true;
        const int state = GetHiddenState();
        checked = state == 1 ? CToolMenu::kChecked : state == 2 ? CToolMenu::kIndeterminate : CToolMenu::kUnchecked;
        return true;
    }
    default:
        return CTextTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
