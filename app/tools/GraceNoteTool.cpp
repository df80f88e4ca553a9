/*
 * Enters grace notes in add mode and turns selected notes into grace notes in select mode. Entry
 * itself is done by the note tool: clicks, moves and entry keys are passed to it, and it takes
 * duration, tuplet, side, slur, stem and slash from GetGraceEntrySettings. The feedback shown here
 * is the note tool's too, measured and painted through it after each forwarded event. With a
 * selection in select mode, the side, stem, slash and slur commands edit the score through
 * signtool::RunStep; otherwise they only change the settings for the next entry. UpdateCmdUI makes
 * the same split, so a change to a command in OnToolCommand usually needs its counterpart there.
 */
#include "app/tools/GraceNoteTool.h"

#include <algorithm>

#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/OrnamentTool.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMenu.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/GraceConversionCheck.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SelectionRegion.h"
#include "scrivel/score/SelectionRegionList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace CX {

namespace {

// Group kinds of the engine: before the beat borrows from the note on the left.
constexpr int kBeforeBeat = 0, kOnBeat = 1;

// Several selected objects can belong to one chord, so the search before the push keeps each chord
// once, in the order of selection: two heads of one grace chord plus a head of another give two
// chords. Chords of normal size and those whose m_voice is 2 are dropped, so the result may be
// empty although something is selected.
std::vector<KE::CChord*> SelectedGraceChords(const CTool& tool) {
    std::vector<KE::CChord*> chords;
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (KE::CChord* chord = KE::CChord::GetChordOf(o, false))
            if (chord->IsSmall() && chord->m_voice != 2 &&
                std::find(chords.begin(), chords.end(), chord) == chords.end())
                chords.push_back(chord);
    return chords;
}

// Null without a song or when the song has no active manager; the callers test the result before
// they edit.
KE::CUndoManager* UndoOf(const CTool& tool) { return tool.Song() ? tool.Song()->GetActiveUndoManager() : nullptr; }

// The engine's stem code of a grace stem setting (3 automatic).
long StemCode(int direction) { return direction == 3 ? KE::kStemNone : direction; }

}  // namespace

// The entry settings live in members of this tool, so they outlast a change of mode and are there
// when the next grace note is entered.
CGraceNoteTool::CGraceNoteTool(CToolMgr& manager) : CTool(manager) {}

// Fills in all six fields, so the caller need not preset any. The side comes from entryConversion
// alone: only GraceBorrowRight sets borrowRight, and the choices that slur from the left count as
// borrowing from the left. The slur field follows the slur toggle, not entryConversion.
bool CGraceNoteTool::GetGraceEntrySettings(SGraceEntrySettings& settings) const {
    settings.duration = duration;
    settings.tuplet = tuplet;
    settings.borrowRight = entryConversion == CommandId::GraceBorrowRight;
    settings.slur = slur != 0;
    settings.stem = stemDirection;
    settings.slash = slash;
    return true;
}

// Null when the manager's note tool is not a CNoteTool or is this very object. The second test
// keeps the forwarding methods below from calling themselves without end. Each caller needs its
// own path for null.
CNoteTool* CGraceNoteTool::EntryTool() const {
    auto* note = dynamic_cast<CNoteTool*>(Manager().NoteTool());
    return note && static_cast<CTool*>(note) != this ? note : nullptr;
}

// Call this after each event passed to the note tool, since that event may have moved, shown or
// cleared its rectangle. An empty rectangle means there is nothing to show, so the feedback here
// is hidden as well.
void CGraceNoteTool::FollowEntryFeedback(CCantrixView* view) {
    CNoteTool* note = EntryTool();
    if (!view || !note || note->FeedbackRect().isEmpty())
        HideFeedback(view);
    else
        ShowFeedback(view, QPoint());
}

// Two feedbacks have to go: the one the note tool keeps for itself and the one this tool shows in
// its name. Hiding just one would leave the other tool believing its ghost is still on screen.
void CGraceNoteTool::HideEntryFeedback() {
    CCantrixView* view = ActiveView();
    if (CNoteTool* note = EntryTool()) note->HideFeedback(view);
    HideFeedback(view);
}

// An empty rectangle is the answer when there is no separate note tool, which matches the hide
// case of FollowEntryFeedback.
QRect CGraceNoteTool::MeasureFeedback(CCantrixView* /*view*/, QPoint /*point*/) {
    // Measured by the note tool as it followed the mouse or the keys.
    CNoteTool* note = EntryTool();
    return note ? note->FeedbackRect() : QRect();
}

void CGraceNoteTool::PaintFeedback(CCantrixView* view, QPainter& painter) {
    if (CNoteTool* note = EntryTool()) note->PaintFeedback(view, painter);
}

// Only add mode hands the click on; in select mode the base class treats it as a selection click.
bool CGraceNoteTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    CNoteTool* note = EntryTool();
    if (!note || !IsAddMode()) return CTool::OnLButtonDown(view, flags, point);
    // The note tool's entry sees the grace palette and adds a grace note.
    const bool handled = note->OnLButtonDown(view, flags, point);
    // Done after the note tool has handled the click, because its rectangle may only then be up to
    // date.
    FollowEntryFeedback(view);
    return handled;
}

// Asks for a running pitch drag rather than for add mode: the release has to reach the tool that
// holds the drag, even if the mode has changed since the button went down.
bool CGraceNoteTool::OnLButtonUp(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    CNoteTool* note = EntryTool();
    if (!note || !note->IsPitchDragActive()) return CTool::OnLButtonUp(view, flags, point);
    const bool handled = note->OnLButtonUp(view, flags, point);
    FollowEntryFeedback(view);
    return handled;
}

// Two cases go to the note tool: add mode, where the ghost follows the mouse, and a pitch drag
// still running outside add mode. Plain moves in select mode stay with the base class.
bool CGraceNoteTool::OnMouseMove(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) {
    CNoteTool* note = EntryTool();
    if (!note || (!IsAddMode() && !note->IsPitchDragActive())) return CTool::OnMouseMove(view, flags, point);
    const bool handled = note->OnMouseMove(view, flags, point);
    FollowEntryFeedback(view);
    return handled;
}

// The note tool owns the pitch drag, so it also sets the limits of the drag; without it the point
// is left as it is.
void CGraceNoteTool::ConstrainDragPoint(QPoint& point) {
    if (CNoteTool* note = EntryTool()) note->ConstrainDragPoint(point);
}

QString CGraceNoteTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Grace Note") : QStringLiteral("Grace");
}

// Chords and note heads are offered only while the grace filter is on and the tool is in select
// mode. The ornament signs are offered in either mode and under any filter.
bool CGraceNoteTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    if (Manager().NoteSelectionFilter() == CToolMgr::kFilterGrace && IsSelectMode()) {
        classes.push_back(&KE::CChord::classCChord);
        classes.push_back(&KE::CNoteHead::classCNoteHead);
    }
    // Collected in a list of their own, so that the erase below can remove only what the ornament
    // tool added, not the chord and head classes pushed above or entries the caller already had.
    std::vector<const CRuntimeClass*> signs;
    if (auto* ornament = Manager().Tool(CToolMgr::kOrnament); ornament && ornament != this) {
        // The ornament signs, as the ornament tool lists them last.
        ornament->AddSelectableClasses(signs);
        // The ornament tool may list chords and note heads as well. Left in, they would make notes
        // selectable even when the filter test above has kept them out.
        signs.erase(std::remove_if(signs.begin(), signs.end(),
                                   [](const CRuntimeClass* c) {
                                       return c == &KE::CChord::classCChord || c == &KE::CNoteHead::classCNoteHead;
                                   }),
                    signs.end());
    }
    classes.insert(classes.end(), signs.begin(), signs.end());
    return false;
}

// The ghost is hidden first, while this tool is still the active one, and the base class finishes
// the change last.
void CGraceNoteTool::Deactivate(CTool* newTool, bool keepStatus) {
    HideEntryFeedback();
    signtool::ReturnChoiceToNotes(*this);
    CTool::Deactivate(newTool, keepStatus);
}

// The filter set here is what AddSelectableClasses and AcceptsSelection test, so without it a
// choice from the palette would leave the grace chords unselectable.
bool CGraceNoteTool::OnChosenFromPalette(int&, int&, int, int) {
    Manager().SetFilterMode(CToolMgr::kFilterGrace);
    return true;
}

// Objects that belong to no chord are passed over. The first one that does ends the search with
// null if the filter is not the grace one. Under the grace filter the search goes on past chords
// that are too long, and a full-size chord passes when its written length is at most 80. The
// result is the selected object itself, which may be a note head, not its chord.
KE::COndrel* CGraceNoteTool::AcceptsSelection(int /*paletteCommand*/) {
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        KE::CChord* chord = KE::CChord::GetChordOf(o, false);
        if (!chord) continue;
        if (Manager().NoteSelectionFilter() != CToolMgr::kFilterGrace) return nullptr;
        if (chord->IsSmall() || chord->GetWrittenLength() <= 80) return o;
    }
    return nullptr;
}

void CGraceNoteTool::OnLeaveAddMode() {
    // The note tool's entry leaves grace entry with its ghost.
    if (CNoteTool* note = EntryTool()) note->OnLeaveAddMode();
    HideEntryFeedback();
    if (CCantrixView* view = ActiveView()) view->update();
}

// The table is static, so the pointer handed out stays valid and the list is built once. Values
// and tuplets typed here carry the note tool's ids while the menu rows carry the grace ids;
// OnToolCommand accepts both, so "33" and the triplet row have the same effect.
const std::vector<STypedCommand>* CGraceNoteTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"tgn", CommandId::GraceTranscribe},      {"4", CommandId::NoteValueQuarter},
        {"8", CommandId::NoteValueEighth},        {"16", CommandId::NoteValueSixteenth},
        {"32", CommandId::NoteValueThirtySecond}, {"64", CommandId::NoteValueSixtyFourth},
        {"00", CommandId::NoteNoTuplet},          {"33", CommandId::NoteTriplet},
        {"55", CommandId::NoteQuintuplet},        {"gr", CommandId::GraceBorrowRight},
        {"gl", CommandId::GraceBorrowLeft},       {"g/", CommandId::GraceSlash},
        {"gn/", CommandId::GraceNoSlash},         {"gsa", CommandId::GraceStemAuto},
        {"gsu", CommandId::GraceStemUp},          {"gsd", CommandId::GraceStemDown},
        {"sl", CommandId::GraceSlurToggle},
    };
    return &table;
}

// The order of the rows is the order of the menu, and a row of 0 and null separates groups. The
// list is built in two parts because AppendPitchMenuRows adds its rows at the end of what is
// there: they land between the accidental dialog and the voice submenu.
std::vector<SToolMenuItem> CGraceNoteTool::GetMenuItems() const {
    std::vector<SToolMenuItem> items = {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::GraceSixteenth, "&sixteenth\t16"},
        {CommandId::GraceThirtySecond, "t&hirty-second\t32"},
        {CommandId::GraceSixtyFourth, "sixty-&fourth note\t64"},
        {CommandId::GraceNoTuplet, "&no tuplet\t00"},
        {CommandId::GraceTriplet, "&triplet\t&33"},
        {CommandId::GraceQuintuplet, "&quintuplet\t&55"},
        {0, nullptr},
        {CommandId::GraceBorrowLeft, "Grace note, borrowing time from left\tgnl"},
        {CommandId::GraceSlurLeft, "Grace note with slur from note at left\tgnsl"},
        {CommandId::GraceBorrowRight, "Grace note, borrowing time from right\tgnr"},
        {0, nullptr},
        {CommandId::GraceStemAuto, "Automatic\tgnsa"},
        {CommandId::GraceStemUp, "Up\tgnsu"},
        {CommandId::GraceStemDown, "Down\tgnsd"},
        {CommandId::GraceSlash, "Slash in grace note stem\tgn/"},
        {CommandId::GraceNoSlash, "No slash in grace note stem\tgnn/"},
        {CommandId::GraceSlurToggle, "Draw slur from grace note to next note (sl)"},
        {0, nullptr},
        {CommandId::OrnamentToNormalNotes, "&Convert ornament to written-out performance\tBackspace"},
        {CommandId::GraceToNormal, "&Convert grace note to normal note\tBackspace"},
        {CommandId::OrnamentDeletePerformance, "&Delete ornament performance\tDel"},
        {CommandId::NoteDeleteGraceNote, "&Delete grace note\tDel"},
        {CommandId::GraceTranscribe, "&Transcribe grace notes\ttgn"},
        {0, nullptr},
        {CommandId::OrnamentAccidentalDialog, "Edit accidental for trill, turn, or mordent (ac)"},
    };
    CNoteTool::AppendPitchMenuRows(items);
    // Each kSubmenuStart needs its own kSubmenuEnd further down; a missing end would draw the rows
    // after it into the submenu.
    const std::vector<SToolMenuItem> afterPitch = {
        {CToolMenu::kSubmenuStart, "&Voice"},
        {CommandId::NoteSingleVoice, "Single voice\tsv"},
        {CommandId::NoteUpperVoice, "Upper voice\tuv"},
        {CommandId::NoteLowerVoice, "Lower voice\tlv"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::NoteAddTie, "Add t&ie to selected note\tti or ="},
        {CToolMenu::kSubmenuStart, "&Loudness"},
        {CommandId::ViewShowLoudness, "Show loudness (note velocity)\tqsv"},
        {CommandId::NoteLouder, "Increase loudness\tl + Up Arrow"},
        {CommandId::NoteSofter, "Decrease loudness\tl + Down Arrow"},
        {CommandId::NoteCrescendo, "Crescendo across selected notes\tl + Right Arrow"},
        {CommandId::NoteDiminuendo, "Diminuendo across selected notes\tl + Left Arrow"},
        {CommandId::NoteContrastUp, "Increase contrast of loudness among notes\tc + Up Arrow"},
        {CommandId::NoteContrastDown, "Decrease contrast of loudness among notes\tc + Down Arrow"},
        {CommandId::NoteAverage, "Set loudness to average\tla"},
        {CommandId::NoteConstantVelocity, "Set loudness for new notes\tls"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CToolMenu::kSubmenuStart, "Piano &roll"},
        {CommandId::PianoRollNone, "Do not display piano roll\tnpr"},
        {CommandId::PianoRollEditBoth, "Edit both as-notated and as-performed\tpn, or np"},
        {CommandId::PianoRollEditAsWritten, "Edit as-notated note attacks and durations\ten"},
        {CommandId::PianoRollEditAsPerformed, "Edit as-performed note attacks and durations\tep"},
        {CToolMenu::kSubmenuEnd, nullptr},
        {CommandId::ViewShowOrnaments, "&Show ornaments"},
        {0, nullptr},
        {CommandId::PaletteAddNotes, "Add notes\tShift + N"},
    };
    items.insert(items.end(), afterPitch.begin(), afterPitch.end());
    return items;
}

// The note tool's commands the grace-note menu lists act on grace notes as
// they do on notes.
bool CGraceNoteTool::IsNoteToolCommand(int id) {
    // Both OnToolCommand and UpdateCmdUI ask this list, so an id added here gets its action and
    // its menu state from the note tool together. Ids that either method handles earlier never get
    // this far, which is why note values, tuplets and the deletion of grace notes are not listed.
    switch (id) {
    case CommandId::NoteAddCourtesy:
    case CommandId::NoteRemoveCourtesy:
    case CommandId::NoteRaise:
    case CommandId::NoteLower:
    case CommandId::NoteOctaveUp:
    case CommandId::NoteOctaveDown:
    case CommandId::NoteRespell:
    case CommandId::NoteEnharmonicUp:
    case CommandId::NoteEnharmonicDown:
    case CommandId::NoteSingleVoice:
    case CommandId::NoteUpperVoice:
    case CommandId::NoteLowerVoice:
    case CommandId::NoteAddTie:
    case CommandId::NoteLouder:
    case CommandId::NoteSofter:
    case CommandId::NoteCrescendo:
    case CommandId::NoteDiminuendo:
    case CommandId::NoteContrastUp:
    case CommandId::NoteContrastDown:
    case CommandId::NoteAverage:
    case CommandId::NoteConstantVelocity:
    case CommandId::PianoRollNone:
    case CommandId::PianoRollEditBoth:
    case CommandId::PianoRollEditAsWritten:
    case CommandId::PianoRollEditAsPerformed:
        return true;
    default:
        return false;
    }
}

// Backspace comes first and converts in either mode, so it never reaches the note tool from here.
bool CGraceNoteTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    if (key == Qt::Key_Backspace) {
        COrnamentTool::ConvertToNormalNotes(*this);
        return true;
    }
    // Add mode: Insert adds a grace note at the insertion point, the arrows move it.
    const bool entryKey = key == Qt::Key_Insert || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                          key == Qt::Key_Down;
    // The entry keys move or fill the insertion point only if nothing is selected. With a
    // selection, or in select mode, the same arrows take the general route at the end, which acts
    // on notes rather than on the entry ghost.
    if (CNoteTool* note = EntryTool(); note && entryKey && IsAddMode() && SelectionCount() == 0) {
        const bool handled = note->OnKeyDown(view, key, autoRepeat, shift, ctrl);
        FollowEntryFeedback(view);
        return handled;
    }
    return signtool::ForwardKeyToNoteTool(*this, view, key, autoRepeat, shift, ctrl);
}

// Grace notes are removed by the note tool's own deletion. If the manager has no note tool, or it
// is this one, nothing happens; the second test also prevents endless recursion.
void CGraceNoteTool::DeleteSelection() {
    CTool* note = Manager().NoteTool();
    if (note && note != this) note->DeleteSelection();
}

// The selection decides what the command means. If it contains grace note groups, those change
// sides; if not, the selected notes become grace notes. Every command other than GraceBorrowRight
// counts as borrowing from the left, and GraceAccentSlurLeft sets both the slur and the accent
// flag.
bool CGraceNoteTool::Convert(int command) {
    const bool right = command == CommandId::GraceBorrowRight;
    const bool slurred = command == CommandId::GraceSlurLeft || command == CommandId::GraceAccentSlurLeft;
    const bool accented = command == CommandId::GraceAccentSlurLeft;
    std::vector<CObject*> groups;
    KE::CScore* score = Score();
    if (score && score->GetSelection() && score->GetSelection()->CollectGraceNoteGroups(groups) && !groups.empty())
        return ChangeGroupSide(right, slurred, accented);
    return ConvertNotesToGrace(right, slurred, accented);
}

// Works in two passes. The first reads regions and anchor notes from the selection, the second
// edits the score inside RunStep. Whatever the edit needs is therefore stored as locations
// beforehand and does not depend on chords that the conversion changes.
bool CGraceNoteTool::ConvertNotesToGrace(bool right, bool slurred, bool accented) {
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoOf(*this);
    if (!score || !undo || !score->GetSelection() || SelectionCount() == 0) return false;
    KE::CSelectionRegionList regions;
    regions.BuildFromSelection(*score->GetSelection(), true, true, true, false);
    if (regions.IsEmpty()) return false;
    // One stretch of notes to convert, held by track and location. The anchor is valid only if
    // hasAnchor is true.
    struct SRegion {
        KE::CTrack* track;
        KE::CLocation start, end;
        // The note before in the measure, which a slur from the left starts at.
        KE::CLocation anchor;
        bool hasAnchor = false;
    };
    std::vector<SRegion> list;
    for (KE::CSelectionRegion* r : regions) {
        // Regions without a track and those on the conductor track have no notes to convert.
        if (!r->m_track || r->m_track->IsConductor()) continue;
        SRegion s{r->m_track, r->m_start, r->m_end, {}, false};
        // The anchor is looked up only when borrowing from the left, and only a neighbour in the
        // same measure counts. If the region begins with the first note of its measure, the
        // neighbour lies before the barline, hasAnchor stays false and no slur is drawn later.
        KE::CChord* chord = KE::FindSoundingChordAt(*score, s.track, s.start.m_measure, s.start.m_slice, 1);
        if (!right && chord && chord->m_voice != 2 && chord->GetFirstNoteHead())
            if (auto* previous = dynamic_cast<KE::CChord*>(
                    score->FindNeighbourChord(chord->GetFirstNoteHead(), false, true));
                previous && previous->GetChordMeasureIndex() == s.start.m_measure) {
                s.anchor = previous->GetChordLocation();
                s.hasAnchor = true;
            }
        list.push_back(s);
        // Measures are marked before the step runs, as in the other editing methods of this tool.
        MarkChangedMeasure(s.start.m_measure);
    }
    // Gives this conversion a number of its own, which goes to RunStep below together with the
    // edit.
    transactionCounter += 0x10000;
    const int kind = right ? kOnBeat : kBeforeBeat;
    bool refused = false;
    // Held in this function so that it outlives the step, since the slur code is given only the
    // bare pointer.
    auto dc = ActiveView()->ClientContextForRegion();
    const bool ok = signtool::RunStep(
        *this, QStringLiteral("Convert Notes to Grace Notes"),
        [&] {
            // Becomes true as soon as one region is converted. If the engine declines them all,
            // the step reports that nothing was done.
            bool any = false;
            for (const SRegion& r : list) {
                // A copy, so that the trimming below leaves the stored region alone. For a region
                // from measure 3 into measure 5 the end becomes the start of measure 4, so just
                // the notes of measure 3 are converted.
                KE::CLocation end = r.end;
                // A region reaching into the next measure stops at the barline.
                if (end.m_measure > r.start.m_measure) end.InitAtMeasureStart(r.start.m_measure + 1);
                // The notes converted stand in their slices yet: the note lending
                // time from the left is the one before them.
                const bool fits = right ? KE::CTrackGraceNotes::CheckGraceNoteRange(undo, *r.track, kind, r.start, end)
                                        : KE::CheckGraceConversionFromLeft(*r.track, r.start, end);
                // A region that does not fit ends the whole step with false and the regions after
                // it are not tried. That is stricter than a group the engine declines further
                // down, which is merely skipped.
                if (!fits) {
                    refused = true;
                    return false;
                }
                // Before the beat a group cannot start on a beat: the engine declines it.
                if (!KE::CTrackGraceNotes::AddGraceNoteGroup(undo, *r.track, r.start, end, kind,
                                                             int(StemCode(stemDirection)), slash))
                    continue;
                any = true;
                // The chord is looked up afresh at the start of the region, after the group has
                // been made, and may be absent.
                if (accented)
                    if (KE::CChord* c = KE::FindSoundingChordAt(*score, r.track, r.start.m_measure, r.start.m_slice, 1))
                        c->AddArticulationMark(3, false);
                // From the left, the slur runs from the anchor to the first converted note. A
                // region without an anchor is still converted, just without a slur.
                if (slurred && (right || r.hasAnchor))
                    KE::AddSlurBetweenLocations(*score, r.track, right ? r.start : r.anchor, right ? end : r.start,
                                                KE::ESlurPlacement::Automatic, dc.get());
            }
            return any;
        },
        -1, transactionCounter);
    (void)refused;
    // The new grace notes are small chords, so the filter moves to them; AddSelectableClasses
    // offers chords and heads only under this filter.
    Manager().SetFilterMode(CToolMgr::kFilterGrace);
    return ok;
}

// Changes the kind of existing groups and leaves their notes in place, unlike ConvertNotesToGrace,
// which makes new groups.
bool CGraceNoteTool::ChangeGroupSide(bool right, bool /*slurred*/, bool accented) {
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoOf(*this);
    std::vector<CObject*> objects;
    if (!score || !undo || !score->GetSelection()->CollectGraceNoteGroups(objects)) return false;
    // The selection returns plain objects; the cast keeps only real grace note groups.
    std::vector<KE::CEngraveGraceNoteGroup*> groups;
    for (CObject* o : objects)
        if (auto* g = dynamic_cast<KE::CEngraveGraceNoteGroup*>(o)) groups.push_back(g);
    const int kind = right ? kOnBeat : kBeforeBeat;
    // Groups that already have the wanted kind are left out, so SetKind is called only where
    // something changes. If one of two groups is on the beat and GraceBorrowRight is chosen, only
    // the other one is converted.
    std::vector<KE::CEngraveGraceNoteGroup*> changing;
    for (KE::CEngraveGraceNoteGroup* g : groups)
        if (g->GetGraceKind() != kind) changing.push_back(g);
    if (changing.empty() && !accented) return false;
    MarkChangedMeasure(0);
    transactionCounter += 0x10000;
    return signtool::RunStep(
        *this, QStringLiteral("Convert Grace Note Type"),
        [&] {
            for (KE::CEngraveGraceNoteGroup* g : changing) g->SetKind(undo, kind, score->GetSelection());
            return true;
        },
        -1, transactionCounter);
}

// Returns -1 if no chord is selected, 0 if none has a slur, 1 if all have one and 2 if they are
// mixed. Full-size chords count as having none: a slurred grace note selected with a normal note
// gives 2. A chord with several heads selected is counted more than once, which does no harm, as
// only zero or not zero matters.
int CGraceNoteTool::SlurState() const {
    KE::CScore* score = Score();
    int with = 0, without = 0;
    for (KE::COndrel* o : signtool::SelectedObjects(*this))
        if (KE::CChord* chord = KE::CChord::GetChordOf(o, false)) {
            const bool slurred = chord->IsSmall() && score &&
                                 KE::FindSlurAt(*score, chord->GetTrack(), chord->GetChordMeasureIndex(),
                                                chord->GetSlice(), 0);
            (slurred ? with : without)++;
        }
    if (!with && !without) return -1;
    return with && without ? 2 : with ? 1 : 0;
}

// The state is read once, before any edit, and sets the direction for all the chords. Slurs are
// added only from state 0; in the mixed state 2 the existing ones are removed, so a second toggle
// then adds a slur to each grace note. SlurState looks at every selected chord, but only grace
// chords are edited.
bool CGraceNoteTool::ToggleSlurs() {
    KE::CScore* score = Score();
    KE::CUndoManager* undo = UndoOf(*this);
    const int state = SlurState();
    std::vector<KE::CChord*> chords = SelectedGraceChords(*this);
    if (!score || !undo || state < 0 || chords.empty()) return false;
    for (KE::CChord* chord : chords) MarkChangedMeasure(chord->GetChordMeasureIndex());
    auto dc = ActiveView()->ClientContextForRegion();
    return signtool::RunStep(
        *this, state == 0 ? QStringLiteral("Add Slur to Grace Note") : QStringLiteral("Remove Slur from Grace Note"),
        [&] {
            bool any = false;
            for (KE::CChord* chord : chords) {
                // Looked up per chord, because in a mixed selection some chords have no slur to
                // remove.
                KE::CSlur* existing = KE::FindSlurAt(*score, chord->GetTrack(), chord->GetChordMeasureIndex(),
                                                     chord->GetSlice(), 0);
                // The call stands to the left of the "or" on purpose: with "any" first, the first
                // success would cut off the call for the chords that follow.
                if (state == 0 && !existing) {
                    // From the grace note to the note it leads to.
                    any = KE::AddSlurToNextNote(*score, chord->GetTrack(), chord->GetChordLocation(), true, dc.get()) ||
                          any;
                } else if (state != 0 && existing && existing->GetEngrave()) {
                    existing->GetEngrave()->DeleteFromSong(undo, false);
                    any = true;
                }
            }
            return any;
        });
}

// Handles both pairs of settings for a selection. Anything that is neither a slash command nor
// stem up or down falls to the automatic stem, so callers must pass only the five stem and slash
// ids. False means no grace chord was selected and no step was run.
bool CGraceNoteTool::SetStemOrSlash(int command) {
    std::vector<KE::CChord*> chords = SelectedGraceChords(*this);
    if (chords.empty()) return false;
    const QString name = command == CommandId::GraceSlash     ? QStringLiteral("Add Slash to Grace Note")
                         : command == CommandId::GraceNoSlash ? QStringLiteral("Remove Slash from Grace Note")
                                                              : QStringLiteral("Set Grace Note Stem Direction");
    for (KE::CChord* chord : chords) MarkChangedMeasure(chord->GetChordMeasureIndex());
    return signtool::RunStep(*this, name, [&] {
        for (KE::CChord* chord : chords) {
            if (command == CommandId::GraceSlash || command == CommandId::GraceNoSlash)
                chord->SetGraceSlash(command == CommandId::GraceSlash);
            else
                chord->SetStemDirection(command == CommandId::GraceStemUp     ? KE::kStemUp
                                        : command == CommandId::GraceStemDown ? KE::kStemDown
                                                                              : KE::kStemNone);
        }
        return true;
    });
}

// The tests go from this tool's own ids to the shared ones, and the first match wins. Values and
// tuplets always set up the next entry, whatever is selected; side, stem, slash and slur act on
// the selection if there is one.
bool CGraceNoteTool::OnToolCommand(int id) {
    const bool select = IsSelectMode() && SelectionCount() > 0;
    if (id == CommandId::GraceSixteenth || id == CommandId::GraceThirtySecond || id == CommandId::GraceSixtyFourth ||
        id == CommandId::NoteValueQuarter || id == CommandId::NoteValueEighth || id == CommandId::NoteValueSixteenth ||
        id == CommandId::NoteValueThirtySecond || id == CommandId::NoteValueSixtyFourth) {
        // The id carries the value: it is a base plus the duration in ticks, so GraceValueBase +
        // 60 gives 60. The comparison tells the two families apart, which works only as long as
        // the note tool's value ids stay below GraceValueBase and the grace ones do not.
        duration = id >= CommandId::GraceValueBase ? id - CommandId::GraceValueBase : id - CommandId::NoteValueBase;
        return true;
    }
    // A range test, so the tuplet ids must stay together with GraceNoTuplet lowest and
    // GraceQuintuplet highest. The note tool's ids below run the other way, from NoteTriplet up to
    // NoteNoTuplet. Whatever is not a triplet or quintuplet means no tuplet, stored as 0.
    if (id >= CommandId::GraceNoTuplet && id <= CommandId::GraceQuintuplet) {
        tuplet = id == CommandId::GraceTriplet ? 3 : id == CommandId::GraceQuintuplet ? 5 : 0;
        return true;
    }
    if (id >= CommandId::NoteTriplet && id <= CommandId::NoteNoTuplet) {
        tuplet = id == CommandId::NoteTriplet ? 3 : id == CommandId::NoteQuintuplet ? 5 : 0;
        return true;
    }
    if (id >= CommandId::GraceBorrowLeft && id <= CommandId::GraceBorrowRight) {
        // The command counts as handled even if nothing could be converted, so it does not travel
        // on to the base class. The stem, slash and slur branches below do the same.
        if (select) return Convert(id) || true;
        entryConversion = id;
        return true;
    }
    if (id == CommandId::GraceStemAuto || id == CommandId::GraceStemUp || id == CommandId::GraceStemDown) {
        if (select) return SetStemOrSlash(id) || true;
        // Stored as 1, 2 or 3, the codes of SGraceEntrySettings; StemCode translates them where
        // the engine's code is needed.
        stemDirection = id == CommandId::GraceStemUp ? 1 : id == CommandId::GraceStemDown ? 2 : 3;
        return true;
    }
    if (id == CommandId::GraceSlash || id == CommandId::GraceNoSlash) {
        if (select) return SetStemOrSlash(id) || true;
        slash = id == CommandId::GraceSlash ? 1 : 0;
        return true;
    }
    if (id == CommandId::GraceSlurToggle) {
        if (select) return ToggleSlurs() || true;
        slur = slur ? 0 : 1;
        return true;
    }
    // A code of zero means the id is no accidental command, and the search goes on.
    if (const int code = COrnamentTool::AccidentalCodeOf(id))
        return COrnamentTool::SetAccidentalOfSelection(*this, code) || true;
    switch (id) {
    case CommandId::OrnamentAccidentalDialog:
        COrnamentTool::EditAccidentalsOfSelection(*this, true);
        return true;
    case CommandId::GraceTranscribe:
        COrnamentTool::TranscribeGraceNotes(*this);
        return true;
    case CommandId::OrnamentToNormalNotes:
    case CommandId::GraceToNormal:
        COrnamentTool::ConvertToNormalNotes(*this);
        return true;
    case CommandId::OrnamentDeletePerformance:
    case CommandId::NoteDeleteGraceNote:
        DeleteSelection();
        return true;
    default:
        // Reached only by ids that none of the branches above has taken. Testing for a different
        // tool keeps the call from coming back here.
        if (CTool* note = Manager().NoteTool(); note && note != this && IsNoteToolCommand(id))
            return note->OnToolCommand(id);
        return CTool::OnToolCommand(id);
    }
}

// Writes enabled and checked only as far as a branch has something to say, so what the caller put
// in may remain. A checked value of 2 stands for a mixed selection.
bool CGraceNoteTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    const bool select = IsSelectMode() && SelectionCount() > 0;
    if ((command >= CommandId::GraceSixtyFourth && command <= CommandId::GraceSixteenth) ||
        (command >= CommandId::GraceNoTuplet && command <= CommandId::GraceQuintuplet)) {
        // Greyed out with a selection, because these commands only prepare the next entry and
        // would leave the selected notes unchanged.
        enabled = !select;
        // For values the tick is found by undoing the id: with a duration of 60, the row
        // GraceValueBase + 60 is ticked. For tuplets the id is turned into 3, 5 or 0 and compared
        // with the setting. Only the grace ids shown in the menu are handled here, not the typed
        // note ids.
        checked = command >= CommandId::GraceNoTuplet ? tuplet == (command == CommandId::GraceTriplet      ? 3
                                                                   : command == CommandId::GraceQuintuplet ? 5
                                                                                                           : 0)
                                                      : command - CommandId::GraceValueBase == duration;
        return true;
    }
    if (command >= CommandId::GraceBorrowLeft && command <= CommandId::GraceBorrowRight) {
        enabled = !playing;
        // With a selection the rows are actions rather than a setting, so no tick is set.
        if (!select) checked = command == entryConversion;
        return true;
    }
    if (command == CommandId::GraceStemAuto || command == CommandId::GraceStemUp ||
        command == CommandId::GraceStemDown || command == CommandId::GraceSlash || command == CommandId::GraceNoSlash) {
        const std::vector<KE::CChord*> chords = SelectedGraceChords(*this);
        // Without a selection the rows choose the entry setting and are available. With one, there
        // must be at least one grace chord for SetStemOrSlash to work on.
        enabled = !playing && (!select || !chords.empty());
        if (!select) {
            if (command == CommandId::GraceSlash || command == CommandId::GraceNoSlash)
                checked = (command == CommandId::GraceSlash) == (slash != 0);
            else
                checked = stemDirection == (command == CommandId::GraceStemUp     ? 1
                                            : command == CommandId::GraceStemDown ? 2
                                                                                  : 3);
            return true;
        }
        // With a selection the tick shows the chords, not the entry setting. If one of two grace
        // chords has a slash, both slash rows show 2. Without grace chords both counts stay zero,
        // which gives 0 in a disabled row.
        int with = 0, without = 0;
        for (KE::CChord* chord : chords) {
            bool has = false;
            if (command == CommandId::GraceSlash)
                has = chord->HasGraceSlash();
            else if (command == CommandId::GraceNoSlash)
                has = !chord->HasGraceSlash();
            else
                has = chord->GetGraceStemDirection() == StemCode(command == CommandId::GraceStemUp     ? 1
                                                                 : command == CommandId::GraceStemDown ? 2
                                                                                                       : 3);
            (has ? with : without)++;
        }
        checked = with && without ? 2 : with ? 1 : 0;
        return true;
    }
    if (command == CommandId::GraceSlurToggle) {
        enabled = !playing;
        // SlurState gives -1 when no chord is selected, which is no valid tick, so it is raised to
        // 0. The mixed state 2 passes through.
        checked = select ? std::max(SlurState(), 0) : slur != 0;
        return true;
    }
    if (command == CommandId::GraceToNormal || command == CommandId::OrnamentToNormalNotes) {
        // Only an ornament sign, a grace note or a written-out ornament turns into normal notes.
        KE::COndrel* first = FirstSelected();
        KE::CChord* chord = first ? KE::CChord::GetChordOf(first, false) : nullptr;
        const bool sign = dynamic_cast<KE::CTrill*>(first) || dynamic_cast<KE::CTurn*>(first) ||
                          dynamic_cast<KE::CMordent*>(first) || dynamic_cast<KE::CArpeggio*>(first);
        enabled = !playing && IsSelectMode() && first &&
                  (sign || (chord && chord->m_voice != 2 && (chord->IsSmall() || chord->m_ornamentGroup)));
        return true;
    }
    if (COrnamentTool::AccidentalCodeOf(command) || command == CommandId::OrnamentAccidentalDialog ||
        command == CommandId::GraceTranscribe) {
        enabled = !playing;
        return true;
    }
    // These rows stay enabled during playback and with nothing selected.
    if (command == CommandId::NoteDeleteGraceNote || command == CommandId::OrnamentDeletePerformance ||
        command == CommandId::PaletteAddNotes) {
        enabled = true;
        return true;
    }
    // The counterpart of the forwarding in OnToolCommand: whoever carries out the command also
    // reports its state.
    if (const CTool* note = Manager().NoteTool(); note && note != this && IsNoteToolCommand(command))
        return note->UpdateCmdUI(command, enabled, checked);
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
