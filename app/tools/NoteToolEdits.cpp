/*
 * Carries out edits on the score's selection: pitch and spelling, written rhythm, ties, tuplets,
 * voices and staves, performed timing and velocity. Many of them hand a small per-note function to
 * ApplyToSelectedNotes, which collects the heads, reads their times, opens an undo step with
 * BeginStep, runs the function and closes the step with EndStep; a failing note takes the whole
 * step back. Edits that need other objects or one call for the whole selection open and close a
 * step themselves, in the same order. Velocity edits go through ApplyVelocities. The number from
 * UndoCommandId lets a repeat on an unchanged selection continue the last step.
 */
#include "app/tools/NoteToolEdits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/view/CantrixView.h"
#include "app/view/EditCycle.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/RangeSelectionEngine.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/NoteDurationSelection.h"
#include "scrivel/symbols/NoteHead.h"
#include "undo/UndoManager.h"
#include "undo/UndoTransaction.h"

namespace CX {

namespace {

constexpr int kMaxVelocity = 127;
// A velocity of 0 is a note-off: a note would vanish from a saved file.
constexpr int kMinVelocity = 1;
constexpr int kLetters = 7;

// Cuts a computed velocity to 1..127, so 150 gives 127 and -3 gives 1. Velocity formulas can add
// or scale freely and leave the range to this.
int ClampVelocity(long v) { return int(std::clamp<long>(v, kMinVelocity, kMaxVelocity)); }

// One line leaves no staff position to tell pitches apart, so StepPitch refuses such a track and
// SetAccidental takes the track's drum key. A null track counts as no drum staff.
bool IsOneLineDrumStaff(const KE::CTrack* track) {
    return track && track->IsDrumTrack() && track->GetStaffLineCount() == 1;
}

// Letter 0 C .. 6 B of a staff step under a clef.
long LetterOfStaffStep(long step, long clef) {
    char letter = 'C';
    LONG octave = 0, semitone = 0;
    KE::GetPitchAtStaffPosition(step, clef, letter, octave, semitone);
    static const std::string letters = "CDEFGAB";
    const auto at = letters.find(letter);
    // An unexpected letter falls back to 0, so the result lies in 0..6 and StepEnharmonic can
    // count on from it.
    return at == std::string::npos ? 0 : long(at);
}

// Adds what the tied series has before and after this head to the head's own length, so a note
// split by a barline is measured as one: pieces of 480 and 240 give 720.
long TiedTotalLength(const KE::CNoteHead& head) {
    LONG length = 0, before = 0, after = 0;
    head.GetLengths(true, length, &before, &after);
    return length + before + after;
}

// Small chords and members of an ornament group both count. A null chord counts as neither.
bool IsGraceOrOrnamentChord(const KE::CChord* chord) {
    return chord && (chord->IsSmall() || chord->m_ornamentGroup != nullptr);
}

}  // namespace

// The view is held as a bare pointer, so it must outlive this object. Score and Song fetch from it
// afresh, and both can be null.
CNoteToolEdits::CNoteToolEdits(CCantrixView& view) : m_view(&view) {}

const QString& CNoteToolEdits::GraceTimingMessage() {
    static const QString text = QStringLiteral(
        "The as-notated attack and duration of a grace note or ornament\nnote cannot be directly edited. The grace "
        "note instead must be\ndeleted and then added again at its new location.");
    return text;
}

KE::CScore* CNoteToolEdits::Score() const { return m_view->GetScore(); }
KE::CSong* CNoteToolEdits::Song() const { return m_view->GetSong(); }

// Packs the command into the low 13 bits and the selection's change counter above them, so the
// same command gets a new number once the selection changes. Base 5 with counter 3 gives 5 + 3 *
// 8192 = 24581. The base must stay below 8192, or the two parts run into each other. Without a
// score or selection the counter counts as 0.
unsigned CNoteToolEdits::UndoCommandId(int base) const {
    const KE::CScore* score = Score();
    const long counter = score && score->GetSelection() ? score->GetSelection()->GetChangeCounter() : 0;
    // The notes a move re-selected are still the selection the user chose.
    if (m_carried.base == base && m_carried.counter == counter) return m_carried.commandId;
    return unsigned(base) | (unsigned(counter) << 13);
}

// Lists the heads in selection order and passes over rests, chords and other objects. The result
// is a snapshot: its pointers hold until an edit deletes or replaces the heads, so it is taken
// afresh per command.
std::vector<KE::CNoteHead*> CNoteToolEdits::SelectedNoteHeads() const {
    std::vector<KE::CNoteHead*> heads;
    KE::CScore* score = Score();
    if (!score) return heads;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) heads.push_back(head);
    return heads;
}

// Gives attack and release in ticks, as written and as performed. The written pair spans the whole
// tied series, from the first head to the end of the last piece, so the heads of one tied note
// agree on it. Without a conductor the written pair keeps the defaults of STimes.
CNoteToolEdits::STimes CNoteToolEdits::TimesOf(const KE::CNoteHead& head) const {
    STimes t;
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (conductor) {
        const KE::CNoteHead* first = head.GetFirstOfSeries();
        KE::CLocation end = head.GetSeriesEndLocation();
        // The song's note decides the release: where the note overlaps a
        // later note of its voice, its drawn piece there shows that note's length.
        if (KE::CEngraveNoteLink* last = (first ? first : &head)->GetEngraveNote()) {
            while (last->GetNextPiece()) last = last->GetNextPiece();
            end = last->GetEndLocation();
        }
        t.writtenAttack = conductor->GetTickOfLocation((first ? first : &head)->GetNotesStartLocation());
        t.writtenRelease = conductor->GetTickOfLocation(end);
    }
    t.performedAttack = head.GetPerformedAttackTick();
    t.performedRelease = head.GetPerformedReleaseTick();
    return t;
}

void CNoteToolEdits::Status(const QString& text, bool timed) const {
    if (showStatus) showStatus(text, timed);
}

// An edit that failed without an engine message shows nothing here. StepPitch and AddTie give
// their own reason through Status before they return false.
void CNoteToolEdits::ShowEngineError() const {
    std::string message;
    KE::GetLastEngineError(&message, nullptr);
    if (!message.empty()) Status(QString::fromStdString(message), true);
}

// Opens the undo step. Edits may start once it returns true, and EndStep must then follow, or the
// transaction stays open. The order of choices matters: the beginStep hook replaces all that comes
// after it, then the last step may be reopened, then a new step goes through the view's link, and
// without a link straight to the score.
bool CNoteToolEdits::BeginStep(const QString& name, unsigned commandId, bool refuseWhilePlaying) {
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    if (!score || !song) return false;
    // The last error is read after the edit to decide whether it worked, so one left over from an
    // earlier command would make this one fail.
    KE::SetLastEngineError(0, nullptr, nullptr);
    if (beginStep) return beginStep(name, commandId, refuseWhilePlaying);
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    KE::CUndoTransaction* last = undo ? undo->GetLastCompletedTransaction() : nullptr;
    // The same command on the same selection continues its step.
    // After an undo (a redo is possible) a repeat starts a new step.
    if (commandId != 0 && !(commandId & kAlwaysNewStep) && last && last->GetCommandId() == int(commandId) &&
        !undo->IsTransactionOpen() && !undo->GetRedoPosition()) {
        if (refuseWhilePlaying && m_view->IsPlaying()) return false;
        // Reopening lets several presses of a pitch key on one selection undo as one step. Id 0
        // does not get here, so edits with that id are undone one by one.
        return score->ReopenEdit(last) != 0;
    }
    if (CViewEditLink* link = m_view->EditLink())
        return link->Cycle().BeginEdit(name.toStdString(), commandId, refuseWhilePlaying) != 0;
    if (refuseWhilePlaying && m_view->IsPlaying()) return false;
    return score->BeginEdit(name.toStdString(), commandId, false) != 0;
}

// Closes what BeginStep opened: through the endStep hook if set, else the view's link, else the
// score. With commit false the edits are taken back. The view repaints in both cases; without a
// score nothing happens.
void CNoteToolEdits::EndStep(bool commit) {
    KE::CScore* score = Score();
    if (!score) return;
    CViewEditLink* link = m_view->EditLink();
    if (endStep) {
        endStep(commit);
    } else if (commit) {
        const int kept = link ? link->Cycle().EndEdit(-1, true) : score->EndEdit(-1, true);
        // The song's update names no changed measure for edits of single
        // notes: the measures they marked are engraved here.
        if (kept) m_view->EngraveAndLayout(m_view->GetCurrentPageMeasure(), true);
    } else if (link) {
        link->Cycle().AbortEdit();
    } else {
        score->AbortEdit(-1);
    }
    m_view->update();
}

// Runs one function over the selected heads as a single undo step. The function returns true for a
// changed note and also for one it leaves alone, false to fail. A false result, an engine error or
// an engine exception stops the loop and takes back the notes already changed. Base id 0 makes the
// edit a step of its own. With no heads selected it returns false and opens no step.
bool CNoteToolEdits::ApplyToSelectedNotes(const FNoteEdit& edit, int baseId, const QString& name,
                                          bool refuseWhilePlaying) {
    const std::vector<KE::CNoteHead*> heads = SelectedNoteHeads();
    if (heads.empty()) return false;
    // Times are read before anything changes: the edits re-engrave the heads.
    std::vector<STimes> times;
    for (KE::CNoteHead* head : heads) times.push_back(TimesOf(*head));
    const unsigned commandId = baseId ? UndoCommandId(baseId) : 0;
    if (!BeginStep(name, commandId, refuseWhilePlaying)) return false;
    bool ok = true;
    try {
        for (std::size_t i = 0; ok && i < heads.size(); ++i) {
            ok = edit(*heads[i], times[i]);
            // An engine call can record an error and still return success, so the error is checked
            // after the head is edited and before the next one is touched.
            if (ok && KE::GetLastEngineError(nullptr, nullptr) != 0) ok = false;
        }
    } catch (const KE::COndrelException&) {
        // Caught here so that EndStep still runs; an exception passing through would leave the
        // transaction open.
        ok = false;
    }
    if (!ok) {
        ShowEngineError();
        EndStep(false);
        return false;
    }
    EndStep(true);
    return true;
}

// ---- pitch ----

bool CNoteToolEdits::StepPitch(int semitones) {
    // A step of 0 would change no pitch and still open an undo step, so it is turned away with the
    // missing score.
    KE::CScore* score = Score();
    if (!score || semitones == 0) return false;
    const bool ok = ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            KE::CChord* chord = head.GetChord();
            KE::CTrack* track = chord ? chord->GetTrack() : nullptr;
            // One such head fails the edit for the entire selection, so notes on other staves that
            // have already moved go back too.
            if (IsOneLineDrumStaff(track)) {
                Status(QStringLiteral("Cannot change pitch of drum instrument on single line staff."), true);
                return false;
            }
            int pitch = head.GetPitch();
            // Past the chord's other notes, unless they move along.
            for (;;) {
                // With 60 selected in a chord that also holds 62, a step of +2 tries 62, finds it
                // taken and lands on 64. If 62 is selected as well, 60 stops at 62, because that
                // note is due to move itself.
                pitch += semitones;
                // At either end of the MIDI range the note stays where it is. Returning true lets
                // the other notes go on moving.
                if (pitch < 0 || pitch > 127) return true;
                KE::CNoteHead* other = chord ? chord->FindNoteHeadByPitch(pitch) : nullptr;
                if (!other || other == &head || score->GetSelection()->IsSelected(other)) break;
            }
            LONG spelling = 0;
            bool isExplicit = false;
            // Read before ChangePitch, since the old spelling may be gone afterwards. Steps of 12
            // or 24 qualify, upward or downward, and only a spelling that was set explicitly is
            // carried over.
            const bool keepSpelling = semitones % 12 == 0 && head.GetSpelling(spelling, isExplicit) && isExplicit;
            if (!head.ChangePitch(pitch, false)) return false;
            // An octave keeps the note's own spelling.
            if (keepSpelling) head.SetSpelling(spelling);
            return true;
        },
        kUndoPitch, QStringLiteral("Change Pitch"));
    if (ok) PlaySelectedNotes();
    return ok;
}

// Gives the heads the pitch that their staff step has with the chosen accidental. Code 4, the
// flat, has an undo id and a step name of its own; the other codes share those of StepPitch. A
// result outside 0..127 leaves the note unchanged.
bool CNoteToolEdits::SetAccidental(int code) {
    const int base = code == 4 ? kUndoFlat : kUndoPitch;
    const QString name = code == 4 ? QStringLiteral("Add Flat") : QStringLiteral("Change Pitch");
    const bool ok = ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            KE::CChord* chord = head.GetChord();
            KE::CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
            KE::CTrack* track = chord ? chord->GetTrack() : nullptr;
            if (!measure || !track) return true;
            const KE::CSlice slice = chord->GetSlice();
            long pitch = 0;
            if (IsOneLineDrumStaff(track)) {
                pitch = track->GetDrumKey();
            } else {
                // Remove counts as natural.
                const long accidental = code == int(KE::kAccidentalNone) ? 3 : code;
                pitch = measure->GetPitchWithAccidental(slice, head.m_step, accidental);
                if (measure->ShowsConcertPitch()) pitch += track->GetTransposition();
            }
            if (pitch < 0 || pitch > 127) return true;
            if (pitch != head.GetPitch() && !head.ChangePitch(int(pitch), false)) return false;
            // Stored even when the pitch was already right: one key can be written as C sharp or D
            // flat, and the letter decides which, so the note keeps the letter of its staff step.
            head.SetSpelling(LetterOfStaffStep(head.m_step, measure->GetClefAt(slice)));
            return true;
        },
        base, name);
    if (ok) PlaySelectedNotes();
    return ok;
}

// Moves the spelling one letter round the ring of seven and leaves the pitch alone. Up from 6 (B)
// gives 7 % 7 = 0 (C). Down adds 6 instead of taking 1 away, so 0 goes to 6 with no negative
// remainder.
bool CNoteToolEdits::StepEnharmonic(bool up) {
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            LONG value = 0;
            bool isExplicit = false;
            // A note with no explicit spelling starts from the letter it is drawn on, so the first
            // step moves away from what the user sees. Without a measure it starts from C.
            if (!head.GetSpelling(value, isExplicit) || !isExplicit) {
                KE::CChord* chord = head.GetChord();
                KE::CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
                value = measure ? LetterOfStaffStep(head.m_step, measure->GetClefAt(chord->GetSlice())) : 0;
            }
            value = (value + (up ? 1 : kLetters - 1)) % kLetters;
            head.SetSpelling(value);
            return true;
        },
        kUndoEnharmonic, QStringLiteral("Change Enharmonic Spelling"));
}

// The id is 0, so turning the accidental on and then off makes two undo steps.
bool CNoteToolEdits::SetCourtesyAccidental(bool on) {
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            head.SetCourtesyAccidental(on);
            return true;
        },
        0, on ? QStringLiteral("Add Courtesy Accidental") : QStringLiteral("Remove Courtesy Accidental"));
}

// Drops the letters that SetAccidental and StepEnharmonic store, which leaves the spelling to the
// engine again.
bool CNoteToolEdits::RespellAccidentals() {
    return ApplyToSelectedNotes(
        [](KE::CNoteHead& head, const STimes&) {
            head.ClearSpelling();
            return true;
        },
        0, QStringLiteral("Respell Accidentals"));
}

// A selected chord counts with all its heads, which ApplyToSelectedNotes would pass over, so the
// list is built here. A head listed twice, through its chord and by itself, just gets the same
// shape again.
bool CNoteToolEdits::SetNoteHeadShape(int shape) {
    KE::CScore* score = Score();
    if (!score || score->GetSelectionCount() == 0) return false;
    std::vector<KE::CNoteHead*> heads;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) heads.push_back(head);
        if (auto* chord = dynamic_cast<KE::CChord*>(o))
            for (KE::CNoteHead* h : chord->GetNoteHeads()) heads.push_back(h);
    }
    if (heads.empty() || !BeginStep(QStringLiteral("Set Notehead Shape"), 0, false)) return false;
    for (KE::CNoteHead* head : heads) head->SetHeadShape(shape);
    EndStep(true);
    return true;
}

// Collects the distinct values found in the selection, from which CheckStateOf derives check
// marks. Lengths are those of whole tied series, so a tied note is listed by its full value. A
// selected chord or rest, or a head without a chord, sets otherObjects and adds nothing to the
// sets.
CNoteToolEdits::SSelectionAnalysis CNoteToolEdits::AnalyseSelection() const {
    SSelectionAnalysis analysis;
    KE::CScore* score = Score();
    if (!score) return analysis;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        auto* head = dynamic_cast<KE::CNoteHead*>(o);
        if (!head || !head->GetChord()) {
            analysis.otherObjects = true;
            continue;
        }
        ++analysis.noteHeads;
        int value = 0, dots = 0, tuplet = 0;
        SplitNoteLength(TiedTotalLength(*head), value, dots, tuplet);
        analysis.values.insert(value);
        analysis.dots.insert(dots);
        analysis.tuplets.insert(tuplet);
        analysis.voices.insert(head->GetVoice());
        const KE::CEngraveNoteLink* note = head->GetEngraveNote();
        // A head without a shape of its own is a normal one.
        const long shape = note ? note->GetHeadShape() : KE::CEngraveNoteLink::kNoHeadShape;
        analysis.shapes.insert(shape == KE::CEngraveNoteLink::kNoHeadShape ? kNormalHeadShape : int(shape));
    }
    return analysis;
}

// Returns 0 when the value is absent, 1 when it is the sole one and 2 when it is one of several.
// With {240, 480} found, 480 gives 2 and 960 gives 0; with {480} alone, 480 gives 1. An empty set
// gives 0.
int CNoteToolEdits::CheckStateOf(const std::set<int>& found, int value) {
    if (!found.count(value)) return 0;
    return found.size() == 1 ? 1 : 2;
}

// Sounds the notes at the earliest start together, not the entire selection in turn. Without the
// audition hook it does nothing.
void CNoteToolEdits::PlaySelectedNotes() {
    if (!audition) return;
    KE::CScore* score = Score();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!score || !conductor) return;
    long earliest = 0;
    std::vector<KE::CNoteHead*> heads;
    auto take = [&](KE::CNoteHead* head) {
        KE::CChord* chord = head->GetChord();
        if (!chord) return;
        const long tick = conductor->GetTickOfLocation(chord->GetChordLocation());
        // An earlier note throws out what was collected: ticks 960, 480, 480 end with the two at
        // 480. The empty check lets the first note set the mark, since earliest begins at 0 and
        // could not be undercut.
        if (heads.empty() || tick < earliest) {
            heads.clear();
            earliest = tick;
        }
        if (tick == earliest) heads.push_back(head);
    };
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) take(head);
        if (auto* chord = dynamic_cast<KE::CChord*>(o))
            for (KE::CNoteHead* h : chord->GetNoteHeads()) take(h);
    }
    if (!heads.empty()) audition(heads);
}

// ---- written rhythm ----

void CNoteToolEdits::SplitNoteLength(long ticks, int& value, int& dots, int& tuplet) {
    // These defaults are the answer for a length of 0 or less: the shortest value, 15 ticks, with
    // no dots and no tuplet.
    value = 15, dots = 0, tuplet = 0;
    if (ticks <= 0) return;
    long length = ticks;
    // Plain values are 15 doubled some number of times, so they divide by 3 and by 5. A remainder
    // by 3 marks a triplet: 320 becomes 320 * 3 / 2 = 480. A remainder by 5 alone marks a
    // quintuplet: 384 becomes 384 * 5 / 4 = 480.
    if (length % 3 != 0) {
        tuplet = 3;
        length = length * 3 / 2;
    } else if (length % 5 != 0) {
        tuplet = 5;
        length = length * 5 / 4;
    }
    // Doubling finds the largest plain value that fits in the length, so 720 gives a base of 480.
    long base = 15;
    while (base * 2 <= length) base *= 2;
    value = int(base);
    const long rest = length - base;
    // Two dots add three quarters of the base and one dot adds half: 840 is 480 + 360, so two
    // dots, and 720 is 480 + 240, so one. Another remainder is dropped and the note counts as
    // undotted.
    if (rest * 4 == base * 3)
        dots = 2;
    else if (rest * 2 == base)
        dots = 1;
}

// Changes just the parts that are given: a value of 0 or less, or negative dots or tuplet, keeps
// what the note has. A 320-tick note given one dot and nothing else is read as 480, 0, 3 and goes
// to DurationFromValue as 480, 1, 3.
bool CNoteToolEdits::SetNoteDuration(int value, int dots, int tuplet) {
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            int v = 0, d = 0, t = 0;
            SplitNoteLength(TiedTotalLength(head), v, d, t);
            if (value > 0) v = value;
            if (dots >= 0) d = dots;
            if (tuplet >= 0) t = tuplet;
            const long length = KE::DurationFromValue(v, d, t);
            return head.ChangeDuration(length, 1, false);
        },
        kUndoNoteDuration, QStringLiteral("Set Note Duration"));
}

// The engine converts the selection in one call, so the per-note frame of ApplyToSelectedNotes
// does not fit. Kind 0 turns tuplets back into plain notes; another kind is passed on as the
// tuplet to make. Refused while the song plays.
bool CNoteToolEdits::ConvertToTuplet(int kind, bool performedOnly) {
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    if (!score || !song || score->GetSelectionCount() == 0) return false;
    KE::CSelectedOndrelList* selection = score->GetSelection();
    selection->SwapChordsAndNoteHeads(false);
    const QString name = kind ? QStringLiteral("Convert to Tuplet") : QStringLiteral("Convert to Non-Tuplet");
    if (!BeginStep(name, 0, true)) return false;
    bool changed = false;
    try {
        changed = kind ? selection->ConvertToTuplet(song->GetActiveUndoManager(), kind, performedOnly)
                       : selection->ConvertToNonTuplet(song->GetActiveUndoManager(), performedOnly);
    } catch (const KE::COndrelException&) {
        changed = false;
    }
    if (!changed) {
        ShowEngineError();
        EndStep(false);
        return false;
    }
    CViewEditLink* link = m_view->EditLink();
    // Closed here and not by EndStep because the result is needed: the engine can decline the edit
    // at its close, and the command has then failed although the conversion itself went through.
    const int kept = link ? link->Cycle().EndEdit(-1, true) : score->EndEdit(-1, true);
    if (kept) m_view->EngraveAndLayout(m_view->GetCurrentPageMeasure(), true);
    m_view->update();
    if (!kept) {
        if (KE::GetLastEngineError(nullptr, nullptr) == 10700)
            Status(QStringLiteral("This would incorrectly move two notes with same pitch to same location."), true);
        return false;
    }
    return true;
}

// Finds the zone that holds the first selected object and looks no further into the selection.
// Null means no chord or rest, no track, no measure or no zone. measureOut is written once the
// measure is found, even if the zone then turns out to be null.
KE::CTrackMeasureZone* CNoteToolEdits::SelectedTupletGroup(KE::CTrackMeasure** measureOut) const {
    KE::CScore* score = Score();
    KE::COndrel* first = nullptr;
    if (score) {
        KE::POSITION pos = nullptr;
        first = score->GetFirstSelected(pos);
    }
    // A note head's chord, or a rest's.
    auto* head = dynamic_cast<KE::CNoteHead*>(first);
    KE::CChord* chord = head ? head->GetChord() : KE::CChord::GetChordOf(first, true);
    KE::CTrack* track = chord ? chord->GetTrack() : nullptr;
    if (!track) return nullptr;
    const KE::CLocation at = chord->GetChordLocation();
    // The Can queries come through here too, so a missing measure must not be created just by
    // asking.
    KE::CTrackMeasure* measure = track->GetMeasure(int(at.m_measure), nullptr, KE::CreateMissing::No);
    if (!measure) return nullptr;
    if (measureOut) *measureOut = measure;
    const int voice = head ? head->GetVoice() : chord->m_voice;
    // A voice outside 0..2 is looked up as voice 0.
    return measure->FindZoneAt(voice >= 0 && voice <= 2 ? voice : 0, at.m_slice);
}

bool CNoteToolEdits::CanDivideTuplet() const {
    const KE::CTrackMeasureZone* zone = SelectedTupletGroup(nullptr);
    return zone && zone->IsTuplet();
}

bool CNoteToolEdits::CanJoinTuplets() const {
    const KE::CTrackMeasureZone* zone = SelectedTupletGroup(nullptr);
    return zone && zone->IsTuplet() && zone->FindNextOfGroup(false);
}

// Frame for the two tuplet edits. Unlike ApplyToSelectedNotes it runs the edit once and hands it
// the undo manager, since a zone is changed and not single heads. It does not start while the song
// plays.
bool CNoteToolEdits::EditTupletGroup(const QString& name, const std::function<void(KE::CUndoManager*)>& edit) {
    KE::CSong* song = Song();
    if (!song || !BeginStep(name, 0, true)) return false;
    bool ok = true;
    try {
        edit(song->GetActiveUndoManager());
        ok = KE::GetLastEngineError(nullptr, nullptr) == 0;
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) ShowEngineError();
    EndStep(ok);
    return ok;
}

// Looks the zone up again instead of relying on an earlier CanDivideTuplet, as the selection may
// have changed in between.
bool CNoteToolEdits::DivideTuplet() {
    KE::CTrackMeasureZone* zone = SelectedTupletGroup(nullptr);
    if (!zone || !zone->IsTuplet()) return false;
    return EditTupletGroup(QStringLiteral("Divide Tuplet in Two"),
                           [zone](KE::CUndoManager* undo) { zone->SplitInHalf(undo); });
}

// Both zones and their measure are found before the step opens, so a missing neighbour leaves no
// empty step behind.
bool CNoteToolEdits::JoinTuplets() {
    KE::CTrackMeasure* measure = nullptr;
    KE::CTrackMeasureZone* zone = SelectedTupletGroup(&measure);
    KE::CTrackMeasureZone* next = zone && zone->IsTuplet() ? zone->FindNextOfGroup(false) : nullptr;
    if (!next) return false;
    return EditTupletGroup(QStringLiteral("Combine Two Tuplets into One"),
                           [=](KE::CUndoManager* undo) { measure->CombineTuplets(undo, zone, next); });
}

// Neighbours must meet to the tick: one of the same pitch with a gap or an overlap is not tied. A
// head without a partner fails the whole edit, and ties already made in it are taken back.
bool CNoteToolEdits::AddTie() {
    KE::CScore* score = Score();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!score || !conductor) return false;
    // The partner: a note of the same pitch starting where this one ends,
    // else one ending where this one starts.
    auto partnerOf = [&](KE::CNoteHead& head, bool& later) -> KE::CNoteHead* {
        KE::CChord* chord = head.GetChord();
        if (!chord) return nullptr;
        // Measured from the end of the tied series, so a note that is already tied looks for its
        // partner after its last piece and not in its middle.
        const long end = conductor->GetTickOfLocation(head.GetLastOfSeries()->GetSeriesEndLocation());
        auto* next = dynamic_cast<KE::CChord*>(score->FindNeighbourChord(head.GetLastOfSeries(), true, true));
        if (next && conductor->GetTickOfLocation(next->GetChordLocation()) == end)
            if (KE::CNoteHead* h = next->FindNoteHeadByPitch(head.GetPitch()); h && !h->GetTieIn()) {
                later = true;
                return h;
            }
        KE::CNoteHead* first = head.GetFirstOfSeries();
        auto* previous = dynamic_cast<KE::CChord*>(score->FindNeighbourChord(first, false, true));
        if (previous) {
            KE::CNoteHead* h = previous->FindNoteHeadByPitch(head.GetPitch());
            // A head that already has a tie out is no partner, just as the following note is
            // passed over when it has a tie in.
            if (h && !h->GetTieOut() &&
                conductor->GetTickOfLocation(h->GetSeriesEndLocation()) ==
                    conductor->GetTickOfLocation(first->GetNotesStartLocation())) {
                later = false;
                return h;
            }
        }
        return nullptr;
    };
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            bool later = false;
            KE::CNoteHead* partner = partnerOf(head, later);
            if (!partner) {
                Status(QStringLiteral("There is not an adjacent note of same pitch for tie."), true);
                return false;
            }
            // Either way AddTieTo is called on the later note, with the earlier one as its
            // argument.
            if (later)
                partner->AddTieTo(&head, true);
            else
                head.AddTieTo(partner, true);
            return true;
        },
        0, QStringLiteral("Add Tie"));
}

// A toggle for the whole selection, where a positive GetDurationWithOrnaments marks a collapsed
// chord. If one or more chords are collapsed, those are opened and the others left alone;
// otherwise all are collapsed.
bool CNoteToolEdits::CollapseTies() {
    const std::vector<KE::CNoteHead*> heads = SelectedNoteHeads();
    if (heads.empty()) return false;
    bool tied = false, collapsed = false;
    std::vector<KE::CChord*> chords;
    for (KE::CNoteHead* head : heads) {
        tied = tied || head->GetTieIn() || head->GetTieOut();
        // The state sits on the chord that starts the tied series, so a head picked further along
        // leads to the same chord.
        KE::CChord* chord = head->GetFirstOfSeries()->GetChord();
        if (!chord) continue;
        collapsed = collapsed || chord->GetDurationWithOrnaments() > 0;
        // Several selected heads can share a chord, and it must be handled once.
        if (std::find(chords.begin(), chords.end(), chord) == chords.end()) chords.push_back(chord);
    }
    if (!BeginStep(tied ? QStringLiteral("Collapse Tie") : QStringLiteral("Uncollapse Tie"), 0, true)) return false;
    bool ok = true;
    for (KE::CChord* chord : chords) {
        // CollapseTies stands before ok, so the remaining chords are still tried after one has
        // failed. The step is then taken back as a whole.
        if (!collapsed)
            ok = chord->CollapseTies() && ok;
        else if (chord->GetDurationWithOrnaments() > 0)
            chord->ClearCollapsedTies();
    }
    if (!ok) ShowEngineError();
    EndStep(ok);
    return ok;
}

bool CNoteToolEdits::ChangeVoice(int voice) {
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            head.SetVoice(voice);
            return true;
        },
        0, QStringLiteral("Change Voice"));
}

bool CNoteToolEdits::HasGraceOrOrnamentSelected() const {
    for (KE::CNoteHead* head : SelectedNoteHeads())
        if (IsGraceOrOrnamentChord(head->GetChord())) return true;
    return false;
}

// True means the edit must stop. Callers ask before they open a step, so a refusal leaves nothing
// in the undo list.
bool CNoteToolEdits::RefuseGraceTiming() const {
    if (!HasGraceOrOrnamentSelected()) return false;
    if (showMessage) showMessage(GraceTimingMessage());
    return true;
}

// Moves the heads to the neighbouring staff of the current arrangement. A head with no staff on
// that side, or with the conductor there, stays put while the others move. Grace and ornament
// notes stop the command before it starts.
bool CNoteToolEdits::MoveToStaff(bool up, int voiceChoice) {
    if (RefuseGraceTiming()) return false;
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!part) return false;
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes&) {
            KE::CTrack* track = head.GetChord() ? head.GetChord()->GetTrack() : nullptr;
            KE::CTrack* target = track ? part->FindAdjacentTrack(track, !up, true, false) : nullptr;
            if (!target || target->IsConductor()) return true;
            // Choice -1 gives voice 1, choice 1 gives voice 2 and choice 2 gives voice 0. Another
            // choice keeps the voice the note has.
            const int voice = voiceChoice == -1 ? 1 : voiceChoice == 1 ? 2 : voiceChoice == 2 ? 0 : head.GetVoice();
            return head.MoveToTrack(target, voice);
        },
        kUndoStaff, QStringLiteral("Move Note to Another Staff"));
}

// Replaces the selected notes by new ones with a common start and length: the old ones are copied,
// deleted and added again. Track, pitch, velocities and performed times are kept per note; the
// voice becomes that of the first head.
bool CNoteToolEdits::CombineIntoChord() {
    if (RefuseGraceTiming()) return false;
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    const std::vector<KE::CNoteHead*> heads = SelectedNoteHeads();
    if (!score || !conductor || heads.empty()) return false;
    struct SNote {
        KE::CTrack* track;
        int pitch, velocity, releaseVelocity;
        long attack, release;
        KE::CEngraveNote* note;
    };
    KE::CChord* firstChord = heads.front()->GetChord();
    if (!firstChord) return false;
    KE::CLocation start = firstChord->GetChordLocation();
    KE::CLocation end = start;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        // A chord without heads is a rest. A selected rest ahead of the notes moves the start back
        // to its own place.
        auto* rest = dynamic_cast<KE::CChord*>(o);
        if (rest && rest->GetNoteHeadCount() == 0 && rest->GetChordLocation() < start) start = rest->GetChordLocation();
    }
    std::vector<SNote> notes;
    bool allTogether = true;
    for (KE::CNoteHead* head : heads) {
        KE::CChord* chord = head->GetChord();
        if (!chord) continue;
        const KE::CLocation at = chord->GetChordLocation();
        if (end < at) end = at;
        if (!(at == firstChord->GetChordLocation())) allTogether = false;
        // Kept as plain values, because the heads cannot be asked any more once their notes are
        // deleted below.
        notes.push_back({chord->GetTrack(), head->GetPitch(), head->GetVelocity(), head->GetReleaseVelocity(),
                         head->GetPerformedAttackTick(), head->GetPerformedReleaseTick(),
                         dynamic_cast<KE::CEngraveNote*>(head->GetEngraveNote())});
    }
    // Notes that already start together are one chord already.
    if (allTogether) {
        Status(QStringLiteral("The selected notes already start together."), true);
        return false;
    }
    // The chord runs from the start to the start of the latest note: notes at 0, 480 and 960 give
    // a chord at 0 that lasts 960. A length of 0 or less is refused before a step opens.
    const long length = conductor->GetTickOfLocation(end) - conductor->GetTickOfLocation(start);
    KE::CTrack* firstTrack = firstChord->GetTrack();
    const int voice = heads.front()->GetVoice();
    if (length <= 0 || !BeginStep(QStringLiteral("Make Chord"), 0, true)) return false;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    bool ok = true;
    try {
        // Emptied before the deletion, so that the selection holds no heads of deleted notes.
        score->ClearSelection(false);
        for (const SNote& n : notes)
            if (n.note) n.note->DeleteNote(undo);
        bool first = true;
        for (const SNote& n : notes) {
            KE::SNewNote add;
            add.start = start;
            add.length = length;
            add.voice = voice;
            add.pitch = n.pitch;
            add.velocity = n.velocity;
            add.releaseVelocity = n.releaseVelocity;
            add.attack = n.attack;
            add.release = n.release;
            if (!KE::CTrackNoteEditing::AddNoteToTrack(*n.track, add, !first)) {
                ok = false;
                break;
            }
            first = false;
        }
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) {
        ShowEngineError();
        EndStep(false);
        return false;
    }
    EndStep(true);
    (void)firstTrack;
    return true;
}

// Deletes the notes behind the selected heads and behind the heads of selected chords. If the
// selection holds rests or other objects but no notes, it returns false and opens no step.
bool CNoteToolEdits::DeleteSelection() {
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    if (!score || !song) return false;
    std::vector<KE::CEngraveNote*> ornamentNotes, notes;
    auto take = [&](KE::CNoteHead* head) {
        auto* note = dynamic_cast<KE::CEngraveNote*>(head->GetEngraveNote());
        if (!note) return;
        // Notes of chords with ornament kind 2 go into a list of their own, which is deleted ahead
        // of the ordinary notes.
        auto& list = head->GetChord() && head->GetChord()->m_ornamentKind == 2 ? ornamentNotes : notes;
        // A chord and one of its heads can both be selected. The note is listed once, since a
        // second DeleteNote would work on a note that is already gone.
        if (std::find(list.begin(), list.end(), note) == list.end()) list.push_back(note);
    };
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        if (auto* head = dynamic_cast<KE::CNoteHead*>(o)) take(head);
        if (auto* chord = dynamic_cast<KE::CChord*>(o))
            for (KE::CNoteHead* h : chord->GetNoteHeads()) take(h);
    }
    if (ornamentNotes.empty() && notes.empty()) return false;
    if (!BeginStep(QStringLiteral("Delete Note"), 0, true)) return false;
    bool ok = true;
    try {
        score->ClearSelection(false);
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        for (KE::CEngraveNote* note : ornamentNotes) note->DeleteNote(undo);
        for (KE::CEngraveNote* note : notes) note->DeleteNote(undo);
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) ShowEngineError();
    EndStep(ok);
    return ok;
}

// ---- as-performed timing ----

long CNoteToolEdits::EditGranularity() const {
    // The shortest selected note sets the step, so that a step fits the smallest value in the
    // selection. Starting at 1920 caps longer notes at that length.
    long shortest = 1920;
    for (KE::CNoteHead* head : SelectedNoteHeads()) shortest = std::min(shortest, TiedTotalLength(*head));
    LONG level = 0, dots = 0, tuplet = 0;
    KE::FactorTupletRatio(shortest, level, dots, tuplet);
    // Levels up to 1 share a step of 120. Above that the step halves per level: 480 >> 3 = 60 at
    // level 2, 30 at level 3, 15 at level 4, and it stays at 15 from there on.
    if (level <= 1) return 120;
    return std::max(15L, long(480 >> (level + 1)));
}

bool CNoteToolEdits::EditTiming(ETimingEdit edit, int mode, int step) {
    // A performed-only edit moves by step itself. The other modes take just its sign and move by
    // EditGranularity: with a granularity of 60, a step of -1 or -15 both move by -60.
    if (step == 0) return false;
    if (mode != kPerformedOnly && RefuseGraceTiming()) return false;
    static const int kBases[3][3] = {{kUndoWrittenAttack, kUndoPerformedAttack, kUndoBothAttack},
                                     {kUndoWrittenDuration, kUndoPerformedDuration, kUndoBothDuration},
                                     {kUndoWrittenShift, kUndoPerformedShift, kUndoBothShift}};
    static const char* const kNames[3][3] = {
        {"Move as-notated attack", "Move as-performed attack", "Move as-notated and as-performed attack"},
        {"Change as-notated duration", "Change as-performed duration", "Change as-notated and as-performed duration"},
        {"Shift attack and release, as-notated only", "Shift attack and release, as-performed only",
         "Shift attack and release, as-notated and as-performed"}};
    mode = std::clamp(mode, 0, 2);
    const long g = EditGranularity();
    const long written = step > 0 ? g : -g;
    // Taken before the edit, because moving notes can select them again and change the counter.
    // After a success m_carried ties the new counter to this number, so UndoCommandId still
    // returns it for the next repeat.
    const unsigned commandId = UndoCommandId(kBases[edit][mode]);
    const bool ok = ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes& t) {
            if (mode == kPerformedOnly) {
                // A release never reaches its attack, and no tick goes below 0.
                switch (edit) {
                // With attack 100 and release 110, a step of +15 would put the attack at 115,
                // behind the release, so that note is left as it is and the others still move.
                case kMoveAttack:
                    if (t.performedAttack + step < t.performedRelease && t.performedAttack + step >= 0)
                        return head.SetAsPerformedAttack(t.performedAttack + step);
                    return true;
                case kChangeDuration:
                    if (t.performedAttack < t.performedRelease + step)
                        return head.SetAsPerformedRelease(t.performedRelease + step);
                    return true;
                case kShiftNote:
                    if (t.performedAttack + step < 0) return true;
                    // The order keeps the attack before the release at every moment.
                    if (step > 0)
                        return head.SetAsPerformedRelease(t.performedRelease + step) &&
                               head.SetAsPerformedAttack(t.performedAttack + step);
                    // Moving 100 to 110 back by 15 sets the attack to 85 first; with the release
                    // first it would be at 95 while the attack is still at 100. A forward move
                    // needs the opposite order.
                    return head.SetAsPerformedAttack(t.performedAttack + step) &&
                           head.SetAsPerformedRelease(t.performedRelease + step);
                }
                return true;
            }
            const bool both = mode == kWrittenAndPerformed;
            switch (edit) {
            case kMoveAttack:
                // The written attack may not go below tick 0 or reach the release. Such a note is
                // skipped without failing the step.
                if (t.writtenAttack + written < 0 || t.writtenAttack + written >= t.writtenRelease) return true;
                return head.MoveNoteAttack(written, both, false, true, true);
            case kChangeDuration: {
                const long length = t.writtenRelease + written - t.writtenAttack;
                if (length <= 0) return true;
                return head.ChangeDuration(length, both ? 1 : 0, false);
            }
            case kShiftNote:
                if (t.writtenAttack + written < 0) return true;
                return head.MoveWholeNote(written, 0, both, false, true, true, true);
            }
            return true;
        },
        kBases[edit][mode], QString::fromLatin1(kNames[edit][mode]));
    // Repeats on the re-selected notes continue this step.
    if (ok && mode != kPerformedOnly && Score() && Score()->GetSelection())
        m_carried = {kBases[edit][mode], Score()->GetSelection()->GetChangeCounter(), commandId};
    return ok;
}

// Counts the new release from the written attack, not the performed one: written at 960, performed
// at 970 and given 240 ticks, the note is released at 1200 and sounds for 230. A release at or
// before the performed attack leaves the note unchanged.
bool CNoteToolEdits::SetPerformedDuration(int ticks) {
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes& t) {
            const long release = t.writtenAttack + ticks;
            if (release <= t.performedAttack) return true;
            return head.SetAsPerformedRelease(release);
        },
        kUndoSetPerformedDuration, QStringLiteral("Set As-Performed Duration"));
}

// Scales the sounding length and keeps the attack: 480 ticks at 75 percent become 360. The
// percentage is held to 10..500. The division drops fractions, so a 5-tick note at 10 percent
// would get length 0 and is left alone.
bool CNoteToolEdits::SetPerformedPercent(int percent) {
    percent = std::clamp(percent, 10, 500);
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes& t) {
            const long release = t.performedAttack + (t.performedRelease - t.performedAttack) * percent / 100;
            if (release <= t.performedAttack) return true;
            return head.SetAsPerformedRelease(release);
        },
        kUndoPerformedPercent, QStringLiteral("Set As-Performed Duration"));
}

// Brings performed times back to the written ones. The release is corrected by the song's table
// for the written length: written from 0 to 480 with an offset of -20, the note is released at
// 460. Without a table the offset is 0.
bool CNoteToolEdits::Snap(ESnap snap) {
    KE::CSong* song = Song();
    KE::CNoteDurationAdjustmentTable* table = song ? song->GetNoteDurationTable() : nullptr;
    auto adjustment = [table](long length) { return table ? long(table->GetOffset(std::int32_t(length))) : 0L; };
    static const int kBases[3] = {kUndoSnapAttack, kUndoSnapRelease, kUndoSnapBoth};
    static const char* const kNames[3] = {"Snap Attack", "Snap Release", "Snap attack and release"};
    return ApplyToSelectedNotes(
        [&](KE::CNoteHead& head, const STimes& t) {
            const long writtenRelease = t.writtenRelease + adjustment(t.writtenRelease - t.writtenAttack);
            switch (snap) {
            case kSnapAttack:
                // A note released at or before its written attack first gets a release 15 ticks
                // after that attack, or the attack would land behind it. Performed from 900 to 950
                // and written at 960, it becomes 960 to 975.
                if (t.writtenAttack >= t.performedRelease && !head.SetAsPerformedRelease(t.writtenAttack + 15))
                    return false;
                return head.SetAsPerformedAttack(t.writtenAttack);
            case kSnapRelease:
                // The performed attack stays in this case, so a release that would fall on it or
                // before it is not set.
                if (t.performedAttack >= writtenRelease) return true;
                return head.SetAsPerformedRelease(writtenRelease);
            case kSnapAttackAndRelease:
                // An offset that uses up the whole written length leaves nothing to sound, so the
                // note is skipped.
                if (writtenRelease <= t.writtenAttack) return true;
                return head.SetAsPerformedRelease(writtenRelease) && head.SetAsPerformedAttack(t.writtenAttack);
            }
            return true;
        },
        kBases[snap], QString::fromLatin1(kNames[snap]));
}

// Runs the action on the selection or, when nothing is selected, on the notes of a completed
// range, which are selected just for the call. It returns false while the song plays and when the
// range holds no notes.
bool CNoteToolEdits::WithSelectionOrRange(const std::function<bool()>& action) {
    KE::CScore* score = Score();
    if (!score || !score->GetSelection() || m_view->IsPlaying()) return false;
    if (score->GetSelectionCount() > 0) return action();
    KE::CRangeSelectionEngine& range = m_view->Region();
    if (range.State != KE::CRangeSelectionEngine::kComplete) return false;
    range.SelectObjectsInRange(*score->GetSelection(), &KE::CNoteHead::classCNoteHead);
    if (score->GetSelectionCount() == 0) return false;
    const bool ok = action();
    // The range stays what the user chose.
    score->ClearSelection(false);
    m_view->update();
    return ok;
}

// Teaches the song's table from the notes. The notes are read and not edited here, so no undo step
// is opened.
bool CNoteToolEdits::SaveDurationAdjustments() {
    KE::CSong* song = Song();
    KE::CNoteDurationAdjustmentTable* table = song ? song->GetNoteDurationTable() : nullptr;
    if (!table) return false;
    return WithSelectionOrRange([&] {
        KE::CNoteDurationSelection::LearnFromSelection(*table, *Score());
        return true;
    });
}

// Puts the table's offsets on the notes in one engine call. The step opens inside the action, once
// the range's notes are selected, so an empty range leaves no step behind.
bool CNoteToolEdits::ApplyDurationAdjustments() {
    KE::CSong* song = Song();
    const KE::CNoteDurationAdjustmentTable* table = song ? song->GetNoteDurationTable() : nullptr;
    if (!table) return false;
    return WithSelectionOrRange([&] {
        if (!BeginStep(QStringLiteral("Apply Attack and/or Release Offsets"), kUndoApplyAdjustments, true))
            return false;
        bool ok = true;
        try {
            KE::CNoteDurationSelection::ApplyToSelection(*table, song->GetActiveUndoManager(), *Score());
            ok = KE::GetLastEngineError(nullptr, nullptr) == 0;
        } catch (const KE::COndrelException&) {
            ok = false;
        }
        if (!ok) ShowEngineError();
        EndStep(ok);
        return ok;
    });
}

// One note is described by its own times, several by averages over their offsets. The text is
// empty when no heads are selected.
QString CNoteToolEdits::PianoRollStatus() const {
    const std::vector<KE::CNoteHead*> heads = SelectedNoteHeads();
    if (heads.empty()) return QString();
    KE::CSong* song = Song();
    if (heads.size() == 1 && song) {
        const STimes t = TimesOf(*heads.front());
        KE::CConductor* conductor = song->GetConductor();
        auto text = [&](long tick) {
            std::string out;
            KE::CMeasureNumbering::FormatLocationText(*song, out, conductor->GetLocationOfTick(tick));
            return QString::fromStdString(out);
        };
        return QStringLiteral("Attack: %1 (%2)  Duration: %3  Release: %4 (%5)")
            .arg(text(t.performedAttack))
            .arg(QString::asprintf("%+ld", t.performedAttack - t.writtenAttack))
            .arg(t.performedRelease - t.performedAttack)
            .arg(text(t.writtenRelease))
            .arg(QString::asprintf("%+ld", t.performedRelease - t.writtenRelease));
    }
    long attack = 0, duration = 0, release = 0;
    for (KE::CNoteHead* head : heads) {
        const STimes t = TimesOf(*head);
        attack += t.performedAttack - t.writtenAttack;
        duration += t.performedRelease - t.performedAttack;
        release += t.performedRelease - t.writtenRelease;
    }
    // Whole-number division cuts toward zero: attack offsets of +10 and -5 add up to 5 and are
    // shown as +2.
    const long n = long(heads.size());
    return QString::asprintf("Offset Attack: %+ld  Duration: %ld  Offset Release: %+ld  for %ld notes", attack / n,
                             duration / n, release / n, n);
}

// ---- loudness ----

bool CNoteToolEdits::ComputeLoudness(CNoteLoudnessStats& stats) const {
    // Time is the written attack, so performed shifts do not bend the crescendo figures. False
    // comes from Compute and stops the commands that need the figures before they open a step.
    std::vector<CNoteLoudnessStats::SNote> notes;
    for (KE::CNoteHead* head : SelectedNoteHeads())
        notes.push_back({TimesOf(*head).writtenAttack, head->GetVelocity(), head->GetVelocity()});
    return stats.Compute(std::move(notes));
}

QString CNoteToolEdits::VelocityStatus() const {
    CNoteLoudnessStats stats;
    if (!ComputeLoudness(stats)) return QString();
    return stats.StatusText();
}

// Frame for the velocity edits. Values are worked out and clamped for all heads before the step
// opens, so no formula sees a velocity that this edit has already changed. After a success the
// status line shows the new figures.
bool CNoteToolEdits::ApplyVelocities(const QString& name, unsigned commandId,
                                     const std::function<int(KE::CNoteHead&)>& value, bool refuseWhilePlaying) {
    const std::vector<KE::CNoteHead*> heads = SelectedNoteHeads();
    if (heads.empty()) return false;
    std::vector<int> values;
    for (KE::CNoteHead* head : heads) values.push_back(ClampVelocity(value(*head)));
    // Velocity edits go on while the song plays, unless asked otherwise.
    if (!BeginStep(name, commandId, refuseWhilePlaying)) return false;
    bool ok = true;
    try {
        // A velocity that stays the same is not set again, so the step touches just the notes that
        // differ.
        for (std::size_t i = 0; i < heads.size(); ++i)
            if (heads[i]->GetVelocity() != values[i]) heads[i]->SetVelocity(values[i]);
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) ShowEngineError();
    EndStep(ok);
    if (ok) Status(VelocityStatus(), false);
    return ok;
}

// Notes are clamped one by one, so differences shrink at the limits: 120 and 126 raised by 5
// become 125 and 127, and lowering them again does not bring the old distance back.
bool CNoteToolEdits::ChangeVelocityBy(int delta) {
    return ApplyVelocities(QStringLiteral("Change Velocity Average"), UndoCommandId(kUndoVelocityAverage),
                           [delta](KE::CNoteHead& head) { return head.GetVelocity() + delta; });
}

bool CNoteToolEdits::SetVelocityToAverage() {
    if (!ComputeLoudness(m_loudness)) return false;
    const int average = m_loudness.average;
    return ApplyVelocities(QStringLiteral("Set Loudness to Avg"), kUndoVelocityAverage,
                           [average](KE::CNoteHead&) { return average; });
}

// Tilts the velocities along time: the earliest note keeps its own, the latest moves by 2 and
// those between by their share. Over 960 ticks an upward nudge adds lround(480 * 2 / 960) = 1 in
// the middle and 2 at the end.
bool CNoteToolEdits::NudgeCrescendo(bool up) {
    if (!ComputeLoudness(m_loudness)) return false;
    const CNoteLoudnessStats stats = m_loudness;
    // All at one time: nothing to spread a crescendo over.
    if (stats.latest == stats.earliest) return false;
    const int target = stats.crescendo + (up ? 2 : -2);
    // Cannot be 0, since equal times were turned away above; the formula divides by it.
    const double span = double(stats.latest - stats.earliest);
    return ApplyVelocities(QStringLiteral("Change Velocity Cresc"), kUndoCrescendo, [&](KE::CNoteHead& head) {
        const long tick = TimesOf(head).writtenAttack;
        return int(head.GetVelocity() +
                   std::lround(double(tick - stats.earliest) * double(target - stats.crescendo) / span));
    });
}

// With three or more notes, scales their distance from the loudness line, which is intercept plus
// tick times slope, so that crescendo and average level stay roughly as they are. Fewer than two
// different start times are refused, as they give no line over time.
bool CNoteToolEdits::NudgeContrast(bool up) {
    if (!ComputeLoudness(m_loudness)) return false;
    const CNoteLoudnessStats start = m_loudness;
    if (start.distinctTicks < 2) return false;
    const std::size_t count = SelectedNoteHeads().size();
    bool any = false;
    // Velocities are whole numbers, so one round may leave the contrast as it was. Up to five
    // rounds run, and the first that changes it ends the loop.
    for (int round = 0; round < 5; ++round) {
        const CNoteLoudnessStats stats = m_loudness;
        const int target = up ? stats.contrast + 1 : stats.contrast - 1;
        if (!up && stats.contrast <= 0) break;
        // Scaling a contrast of 0 would divide by it.
        if (count != 2 && stats.contrast == 0) break;
        const bool ok = ApplyVelocities(QStringLiteral("Change Loudness Contrast"), kUndoContrast,
                                        [&](KE::CNoteHead& head) {
                                            const int v = head.GetVelocity();
                                            if (count == 2) return v < stats.average ? v - 1 : v + 1;
                                            const long tick = TimesOf(head).writtenAttack;
                                            // The distance from the line is scaled by target over
                                            // contrast. From 10 to 11, a note 20 above the line
                                            // gets 20 * 0.1 = 2 more, while one 4 above gets 0.4,
                                            // which rounds to 0.
                                            const double off = v - stats.intercept - double(tick) * stats.slope;
                                            return int(v + std::lround(off * (double(target) / stats.contrast - 1)));
                                        });
        if (!ok) break;
        any = true;
        // The fresh figures show whether this round moved the contrast, and the next round works
        // from them.
        ComputeLoudness(m_loudness);
        if (m_loudness.contrast != stats.contrast) break;
    }
    return any;
}

bool CNoteToolEdits::SetVelocity(int value) {
    return ApplyVelocities(QStringLiteral("Set Velocity"), 0, [value](KE::CNoteHead&) { return value; });
}

// Differs from SetVelocity in the step's name and in the last argument, which refuses the edit
// while the song plays.
bool CNoteToolEdits::SetConstantVelocity(int value) {
    return ApplyVelocities(
        QStringLiteral("Set Note Velocity"), 0, [value](KE::CNoteHead&) { return value; }, true);
}

// Multiplies before dividing, so 80 at 150 percent gives 120. The clamp then cuts 100 at 150
// percent to 127, and 0 percent leaves a velocity of 1.
bool CNoteToolEdits::SetVelocityPercent(int percent) {
    return ApplyVelocities(QStringLiteral("Change Velocity by Percentage"), 0,
                           [percent](KE::CNoteHead& head) { return long(head.GetVelocity()) * percent / 100; });
}

}  // namespace CX
