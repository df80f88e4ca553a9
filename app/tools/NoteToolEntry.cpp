/*
 * Turns a click or a key press into a new note on a staff, or into a cut of the notes sounding
 * there, as one undo step. A click goes through HitTest, which fills an SHit with track, snapped
 * time and pitch; AddNoteAt then cuts or hands the hit to AddNoteStep, which opens the edit and
 * lets InsertNote pick normal, sequential or grace entry. The keyboard reaches the same
 * AddNoteStep from the stored insertion point, which each insertion that succeeds also moves. The
 * insert functions expect an open edit: they return false or throw, and the caller rolls back
 * everything done so far.
 */
#include "app/tools/NoteToolEntry.h"

#include <QCursor>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/view/CantrixView.h"
#include "app/view/DisplayCommands.h"
#include "app/view/EditCycle.h"
#include "app/view/ViewEditLink.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace CX {

namespace {

// Longest step of the ruler, in ticks. The default interval of 480 is above it, so with the
// default set the pointer still moves in steps of 240.
constexpr long kMaxStep = 240;
constexpr long kRulerDefault = 480;

}  // namespace

CNoteToolEntry::CNoteToolEntry(CCantrixView& view) : m_view(&view) {}

// Returns a reference to one static value, so a voice chosen in one view holds for all note tools,
// and callers set it by assigning to the call.
int& CNoteToolEntry::CurrentVoice() {
    static int voice = 0;
    return voice;
}

void CNoteToolEntry::Status(const QString& text) const {
    if (showStatus) showStatus(text, true);
}

// With a tuplet set, the step is one undotted tuplet note and the ruler interval has no effect.
// Otherwise it is the ruler interval, capped: 60 stays 60, 480 becomes 240. HitTest loops by this
// value, so it must stay above zero.
long CNoteToolEntry::StepLength() const {
    if (tuplet > 1) return KE::DurationFromValue(noteValue, 0, tuplet);
    return std::min<long>(rulerInterval, kMaxStep);
}

long CNoteToolEntry::EntryDuration(int& tupletKind) const {
    tupletKind = tuplet;
    return KE::DurationFromValue(noteValue, dots, tuplet);
}

// This list is the gate of OnEntryCommand, whose switch takes an id it doesn't name for a note
// value. An id added here without its own case there would end up in noteValue.
bool CNoteToolEntry::IsEntryCommand(int id) {
    switch (id) {
    case CommandId::NoteValueWhole:
    case CommandId::NoteValueHalf:
    case CommandId::NoteValueQuarter:
    case CommandId::NoteValueEighth:
    case CommandId::NoteValueSixteenth:
    case CommandId::NoteValueThirtySecond:
    case CommandId::NoteValueSixtyFourth:
    case CommandId::NoteNoDot:
    case CommandId::NoteOneDot:
    case CommandId::NoteTwoDots:
    case CommandId::NoteNoTuplet:
    case CommandId::NoteTriplet:
    case CommandId::NoteQuintuplet:
    case CommandId::NoteTripletDoubleFirst:
    case CommandId::NoteSingleVoice:
    case CommandId::NoteUpperVoice:
    case CommandId::NoteLowerVoice:
    case CommandId::NoteRulerEighth:
    case CommandId::NoteRulerSixteenth:
    case CommandId::NoteRulerThirtySecond:
    case CommandId::NoteRulerSixtyFourth:
    case CommandId::NoteRulerNoTuplets:
    case CommandId::NoteRulerTriplets:
    case CommandId::NoteRulerQuintuplets:
    case CommandId::NoteSequential:
    case CommandId::NoteCut:
        return true;
    default:
        return false;
    }
}

bool CNoteToolEntry::OnEntryCommand(int id) {
    if (!IsEntryCommand(id)) return false;
    // Nothing changes while playing.
    if (m_view->IsPlaying()) return true;
    switch (id) {
    case CommandId::NoteNoDot:
    case CommandId::NoteOneDot:
    case CommandId::NoteTwoDots:
        dots = id == CommandId::NoteNoDot ? 0 : id == CommandId::NoteOneDot ? 1 : 2;
        doubleFirst = false;
        break;
    case CommandId::NoteNoTuplet:
    case CommandId::NoteTriplet:
    case CommandId::NoteQuintuplet:
    case CommandId::NoteTripletDoubleFirst:
        // The double-first command is a triplet as well, so it yields 3 here and differs from the
        // plain triplet in the flag set next. Dots are dropped, as the new tuplet starts from the
        // plain value.
        tuplet = id == CommandId::NoteNoTuplet ? 0 : id == CommandId::NoteQuintuplet ? 5 : 3;
        doubleFirst = id == CommandId::NoteTripletDoubleFirst;
        dots = 0;
        break;
    case CommandId::NoteSingleVoice:
    case CommandId::NoteUpperVoice:
    case CommandId::NoteLowerVoice:
        // Relies on the three voice ids being consecutive in the order single, upper, lower, which
        // gives 0, 1 and 2.
        CurrentVoice() = id - CommandId::NoteSingleVoice;
        break;
    case CommandId::NoteRulerEighth:
    case CommandId::NoteRulerSixteenth:
    case CommandId::NoteRulerThirtySecond:
    case CommandId::NoteRulerSixtyFourth:
    case CommandId::NoteRulerNoTuplets:
    case CommandId::NoteRulerTriplets:
    case CommandId::NoteRulerQuintuplets: {
        // The ruler interval can be changed while the ruler is shown or in sequential entry; at
        // other times the command is taken without effect.
        if (!rulerShown && entryMode != kSequential) return true;
        // Indexed by the distance from the eighth command, so the four ids must follow each other
        // from eighth to sixty-fourth, with the tuplet ruler ids above them. Those choose the
        // default interval. Example: the sixteenth command sets 120, and given again it finds 120
        // already set and goes back to 480.
        static const int kIntervals[] = {240, 120, 60, 30};
        const int interval = id <= CommandId::NoteRulerSixtyFourth ? kIntervals[id - CommandId::NoteRulerEighth]
                                                                   : int(kRulerDefault);
        // Choosing the interval already set returns to the default.
        rulerInterval = interval == rulerInterval ? int(kRulerDefault) : interval;
        break;
    }
    case CommandId::NoteSequential:
        // From cut entry this goes to sequential, since any mode other than sequential does.
        entryMode = entryMode == kSequential ? kNormal : kSequential;
        break;
    case CommandId::NoteCut:
        if (entryMode == kCut) {
            // Giving the cut command a second time leads to normal entry, whatever mode was active
            // before the cut.
            entryMode = kNormal;
        } else {
            // AddNoteAt reads this after a cut to decide whether to go back to sequential entry.
            modeBeforeCut = entryMode;
            entryMode = kCut;
        }
        break;
    default:
        // The value ids are the base plus the note's ticks, so the subtraction gives the length
        // directly. A new value starts without dots or tuplet.
        noteValue = id - CommandId::NoteValueBase;
        dots = 0;
        tuplet = 0;
        doubleFirst = false;
        break;
    }
    m_view->update();
    return true;
}

// Const for callers, yet it rebuilds the mutable frame whenever the track, measure or step differs
// from the last hit. Hovering and clicking therefore share the same places. The hit may be partly
// filled when the result is false.
bool CNoteToolEntry::HitTest(QPoint devicePoint, SHit& hit) const {
    auto* page = dynamic_cast<KE::CPage*>(m_view->GetCurrentPage());
    KE::CSong* song = m_view->GetSong();
    if (!page || !song) return false;
    auto dc = m_view->ClientContextForRegion();
    const QPoint p = m_view->DeviceToPage(devicePoint);
    KE::CFindLocationRequest request;
    request.root = page;
    request.x = p.x();
    request.y = p.y();
    request.dc = dc.get();
    request.mode = KE::kFindBetween;
    request.voiceSelector = CurrentVoice();
    KE::CFindLocation find(request);
    // A point that finds no track or no staff measure is refused here, so later code can use
    // hit.track after a successful test.
    if (!find.Find() || !find.m_track || !find.m_staffMeasure) return false;
    hit.track = find.m_track;
    hit.measure = find.m_staffMeasure;
    hit.staffStep = find.m_staffStep;
    hit.pitch = int(find.m_pitch);
    // Grace notes go where the click is: FindGraceNoteLocation places them.
    if (graceEntry) {
        hit.location = KE::CLocation(find.m_measureNumber, find.m_slice);
        hit.normalSlice = true;
        return true;
    }
    // The time is the step or column drawn nearest the point. Measured on
    // the page rather than between the columns, so that a measure with few
    // columns (an empty one has one) still offers every step, up to its
    // barline.
    KE::CConductor* conductor = song->GetConductor();
    const long step = StepLength();
    const long length = conductor->GetMeasureLengthSlice(int(find.m_measureNumber)).ToTicks();
    KE::CVerticalMeasure* vm = find.m_verticalMeasure;
    if (!vm) return false;
    // Each note entered re-spaces its measure, most often wider. The places
    // stay those the measure had when the mouse came into it, so that the
    // next click means the time it meant before the last one, and the ghost
    // moves with the music.
    SEntryFrame& frame = m_frame;
    // The step is part of the key because the ruler places depend on it: a new ruler interval or
    // tuplet rebuilds them even with the mouse still in the same measure.
    if (frame.track != find.m_track || frame.measure != find.m_measureNumber || frame.step != step) {
        frame = SEntryFrame();
        frame.track = find.m_track;
        frame.measure = find.m_measureNumber;
        frame.step = step;
        const auto add = [&](long ticks) {
            // The barline belongs to the next measure. With a length of 1920 and a step of 240 the
            // places run from 0 to 1680, and 1920 is left out.
            if (ticks < 0 || ticks >= length) return;
            frame.places.push_back({vm->GetAbsoluteLeft() + vm->GetXOfPosition(KE::CSlice::FromTicks(ticks)), ticks});
        };
        for (long t = 0; t < length; t += step) add(t);
        // Columns already drawn are added too, so a chord off the ruler grid can still be hit
        // exactly. A time that is on the grid as well appears twice, which doesn't change the
        // result.
        for (const KE::CLocationHit& column : find.m_hits) add(column.position);
    }
    const long x = p.x();
    long snapped = 0;
    long nearest = std::numeric_limits<long>::max();
    // The comparison is strict, so of two places equally near the one added first wins, and a
    // ruler step goes before a column.
    for (const auto& [placeX, ticks] : frame.places)
        if (std::abs(placeX - x) < nearest) {
            nearest = std::abs(placeX - x);
            snapped = ticks;
        }
    hit.location = KE::CLocation(find.m_measureNumber, KE::CSlice::FromTicks(snapped));
    hit.normalSlice = true;
    return true;
}

void CNoteToolEntry::SetInsertionFromHit(const SHit& hit) { insertion = hit; }

// Grace entry is tested first and so overrides sequential entry. The note goes in through the
// track of the hit, and the insertion point moves there once it has been added.
bool CNoteToolEntry::InsertNote(const SHit& hit) {
    if (graceEntry) return InsertGraceNote(hit);
    if (entryMode == kSequential) return InsertSequentialNote(hit);
    KE::CSong* song = m_view->GetSong();
    if (!song || !hit.track) return false;
    KE::CConductor* conductor = song->GetConductor();
    int kind = 0;
    const long length = EntryDuration(kind);
    KE::CNoteDurationAdjustmentTable* table = song->GetNoteDurationTable();
    const long attack = conductor->GetTickOfLocation(hit.location);
    KE::SNewNote note;
    note.start = hit.location;
    note.length = length;
    note.voice = CurrentVoice();
    note.pitch = hit.pitch;
    note.velocity = song->GetDefaultVelocity();
    note.releaseVelocity = 64;
    note.attack = attack;
    // Attack and release are the performed times. The song's table shifts the release by an offset
    // looked up from the written length; without a table the note sounds for its full length.
    note.release = attack + length + (table ? table->GetOffset(std::int32_t(length)) : 0);
    if (kind > 1) {
        note.tuplet.memberCount = kind;
        note.tuplet.zoneStart = hit.location;
        // The zone covers the whole tuplet, not just this note. With a length of 320 and kind 3 it
        // is 960; with doubleFirst the entered note counts as two members, so one member is 160
        // and the zone 480.
        note.tuplet.zoneLength = (doubleFirst ? length / 2 : length) * kind;
    }
    if (!KE::CTrackNoteEditing::AddNoteToTrack(*hit.track, note, false)) return false;
    insertion = hit;
    return true;
}

// Works in a fixed order: find the place, prepare the group, end the notes sounding there, add the
// note, then attach a new group. The later steps use the place and length left by the earlier
// ones, and a failure in between relies on AddNoteStep to undo the edits already made.
bool CNoteToolEntry::InsertGraceNote(const SHit& hit) {
    KE::CSong* song = m_view->GetSong();
    KE::CScore* score = m_view->GetScore();
    if (!song || !score || !hit.track) return false;
    KE::CConductor* conductor = song->GetConductor();
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    KE::CTrack& track = *hit.track;
    // In front of the note after the click, by the grace note's own length.
    KE::CLocation at = hit.location;
    KE::SGraceNoteClick click;
    click.tickOffset = KE::DurationFromValue(grace.duration, 0, grace.tuplet);
    bool onTheBeat = false;
    auto dc = m_view->ClientContextForRegion();
    if (!KE::CTrackGraceNotes::FindGraceNoteLocation(*score, &KE::GetScrivelDC(dc.get()), track, at, click, onTheBeat))
        return false;
    // The palette's borrowRight setting forces an on-beat grace note; without it the location
    // search decides through onTheBeat.
    const int kind = grace.borrowRight || onTheBeat ? KE::kGraceOnBeat : KE::kGraceBeforeBeat;
    LONG length = click.tickOffset;
    bool newGroup = false;
    KE::CLocation mainNote;
    if (!KE::CTrackGraceNotes::PrepareNewGraceNoteOrAppoggiatura(undo, track, at, length, kind, newGroup, mainNote))
        return false;
    // The note sounding into the grace note ends where it starts.
    const int voice = CurrentVoice();
    LONG shortest = 0;
    // Done before the new note is added, so the note itself isn't among those ended.
    track.EndNotesAt(undo, at, voice, true, shortest);
    if (shortest > 0) lastCutGap = shortest;
    KE::CNoteDurationAdjustmentTable* table = song->GetNoteDurationTable();
    const long attack = conductor->GetTickOfLocation(at);
    KE::SNewNote note;
    note.start = at;
    note.length = length;
    note.voice = voice;
    note.pitch = hit.pitch;
    note.velocity = song->GetDefaultVelocity();
    note.releaseVelocity = 64;
    note.attack = attack;
    note.release = attack + length + (table ? table->GetOffset(std::int32_t(length)) : 0);
    if (!KE::CTrackNoteEditing::AddNoteToTrack(track, note, false)) return false;
    // The group is built around the note just added, so it comes last. When the note joins an
    // existing group, newGroup stays false and that group's stem and slash settings are left
    // alone.
    if (newGroup && !KE::CTrackGraceNotes::AddGraceNoteGroup(undo, track, at, mainNote, kind, grace.stem, grace.slash))
        return false;
    SHit placed = hit;
    // The insertion point takes the place found for the grace note, not the place clicked.
    placed.location = at;
    insertion = placed;
    // Set after all engine work has succeeded, so AddNoteStep doesn't ask for a slur on a note
    // that was never placed.
    if (grace.slur) {
        m_pendingGraceSlur.track = &track;
        m_pendingGraceSlur.at = at;
        m_pendingGraceSlur.ticks = length;
    }
    return true;
}

// The written length comes from the gap up to the next attack of the voice; the note value, dots
// and tuplet settings aren't read.
bool CNoteToolEntry::InsertSequentialNote(const SHit& hit) {
    KE::CSong* song = m_view->GetSong();
    KE::CConductor* conductor = song ? song->GetConductor() : nullptr;
    if (!conductor || !hit.track) return false;
    const int voice = CurrentVoice();
    // Looked for no further than the start of the measure two measures on.
    const KE::CLocation limit(hit.location.m_measure + 2, KE::CSlice());
    const KE::CLocation next = hit.track->FindNextAttack(hit.location, false, limit, voice);
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // The voice is emptied over the range first, so that the new note doesn't share the time with
    // what was there.
    KE::CTrackNoteEditing::ClearVoiceRange(undo, *hit.track, hit.location, next, voice);
    const long attack = conductor->GetTickOfLocation(hit.location);
    const long end = conductor->GetTickOfLocation(next);
    // An attack at 480 and a next attack at 1440 give 960. A gap of zero or less is refused, and
    // the caller's rollback then restores the range just cleared.
    long length = end - attack;
    if (length <= 0) return false;
    if (doubleFirst) length /= 2;
    KE::CNoteDurationAdjustmentTable* table = song->GetNoteDurationTable();
    KE::SNewNote note;
    note.start = hit.location;
    note.length = length;
    note.voice = voice;
    note.pitch = hit.pitch;
    note.velocity = song->GetDefaultVelocity();
    note.releaseVelocity = 64;
    note.attack = attack;
    note.release = end + (table ? table->GetOffset(std::int32_t(length)) : 0);
    if (!KE::CTrackNoteEditing::AddNoteToTrack(*hit.track, note, false)) return false;
    insertion = hit;
    return true;
}

// Clears the same range as sequential entry but adds nothing in its place.
bool CNoteToolEntry::CutAt(const SHit& hit) {
    KE::CSong* song = m_view->GetSong();
    if (!song) return false;
    const int voice = CurrentVoice();
    const KE::CLocation limit(hit.location.m_measure + 2, KE::CSlice());
    const KE::CLocation next = hit.track->FindNextAttack(hit.location, false, limit, voice);
    KE::CTrackNoteEditing::ClearVoiceRange(song->GetActiveUndoManager(), *hit.track, hit.location, next, voice);
    return true;
}

namespace {

// Opens and closes an edit through the view's edit link, or on the score itself when there is no
// link. It has no destructor that closes the edit, so each successful Begin needs exactly one End
// on every path, exceptions included.
struct SEditScope {
    CCantrixView& view;
    bool Begin(const QString& name, unsigned commandId = 0) {
        if (CViewEditLink* link = view.EditLink())
            return link->Cycle().BeginEdit(name.toStdString(), commandId, true) != 0;
        if (view.IsPlaying() || !view.GetScore()) return false;
        return view.GetScore()->BeginEdit(name.toStdString(), commandId, false) != 0;
    }
    // True means that a committed step was kept. An abort leaves kept at zero, so End(false)
    // returns false and skips engraving, but the view is redrawn in both cases.
    bool End(bool commit) {
        int kept = 0;
        if (CViewEditLink* link = view.EditLink()) {
            if (commit)
                kept = link->Cycle().EndEdit(-1, true);
            else
                link->Cycle().AbortEdit();
        } else if (KE::CScore* score = view.GetScore()) {
            if (commit)
                kept = score->EndEdit(-1, true);
            else
                score->AbortEdit(-1);
        }
        // The song's update names no changed measure for a new note: the
        // measures it marked are engraved here.
        if (kept) view.EngraveAndLayout(view.GetCurrentPageMeasure(), true);
        view.update();
        return kept != 0;
    }
};

}  // namespace

bool CNoteToolEntry::AddNoteAt(QPoint devicePoint) {
    SHit hit;
    if (!HitTest(devicePoint, hit) || !hit.normalSlice) return false;
    keyboardInsertion = false;
    SEditScope edit{*m_view};
    if (entryMode == kCut) {
        if (!edit.Begin(QStringLiteral("Cut Note Duration"))) return false;
        // An engine exception is turned into a plain failure here, so that End still runs and
        // aborts the open edit.
        bool ok = false;
        try {
            ok = CutAt(hit);
        } catch (const KE::COndrelException&) {
            ok = false;
        }
        if (!edit.End(ok)) return false;
        // Cut entered from sequential entry serves one click.
        if (modeBeforeCut == kSequential) entryMode = kSequential;
        return true;
    }
    if (!AddNoteStep(hit)) return false;
    // Played after the step has closed, so a refused note isn't heard.
    if (audition) audition(hit.track, hit.location, hit.pitch);
    return true;
}

bool CNoteToolEntry::AddNoteStep(const SHit& hit) {
    SEditScope edit{*m_view};
    const bool slurred = graceEntry && grace.slur;
    const QString name = slurred                    ? QStringLiteral("Add Grace Note and Slur")
                         : graceEntry               ? QStringLiteral("Add Grace Note")
                         : entryMode == kSequential ? QStringLiteral("Add Sequential Note")
                                                    : QStringLiteral("Add Note");
    // The slur needs the new chords laid out, so the view adds it after this
    // step closes; the step's id lets it continue the step rather than make one.
    const unsigned stepId = slurred ? unsigned(CommandId::ToolGraceNote) : 0u;
    // Cleared before the insertion, so a request left by an earlier grace note can't be posted for
    // this one.
    m_pendingGraceSlur = SPendingSlur();
    if (!edit.Begin(name, stepId)) return false;
    if (KE::CScore* score = m_view->GetScore()) score->ClearSelection(false);
    bool ok = false;
    try {
        ok = InsertNote(hit);
    } catch (const KE::COndrelException&) {
        ok = false;
    }
    if (!ok) {
        std::string message;
        KE::GetLastEngineError(&message, nullptr);
        // A failure without an engine message is rolled back silently.
        if (!message.empty()) Status(QString::fromStdString(message));
        edit.End(false);
        return false;
    }
    if (!edit.End(true)) return false;
    if (slurred && m_pendingGraceSlur.track) {
        auto record = std::make_unique<SGraceNoteRecord>();
        record->track = m_pendingGraceSlur.track;
        record->measure = m_pendingGraceSlur.at.m_measure;
        record->slice = m_pendingGraceSlur.at.m_slice;
        record->voice = 0;
        record->toolCommand = stepId;
        // Posted once the edit has closed and the measures are engraved. The record is moved into
        // the call, so it can't be used here afterwards.
        CDisplayCommands::PostGraceNoteMessage(*m_view, CDisplayCommands::kMsgAddSlurToGraceNote,
                                               int(m_pendingGraceSlur.ticks), std::move(record));
    }
    m_pendingGraceSlur = SPendingSlur();
    return true;
}

// Brings a stored hit up to date from its track, location and staff step. The measure is looked up
// again because the stored pointer may date from before an edit, and the pitch is read anew
// because the same staff step can mean another pitch at another place.
bool CNoteToolEntry::Refresh(SHit& hit) const {
    if (!hit.track) return false;
    KE::CScore* score = m_view->GetScore();
    if (!score) return false;
    KE::COndrel* staff = nullptr;
    KE::COndrel* staffMeasure = nullptr;
    if (!score->FindTrackMeasure(hit.location.m_measure, hit.track, staff, staffMeasure)) return false;
    hit.measure = dynamic_cast<KE::CMeasure*>(staffMeasure);
    if (!hit.measure) return false;
    hit.pitch = int(hit.measure->GetPitchAtPosition(hit.location.m_slice, hit.staffStep, false));
    return true;
}

bool CNoteToolEntry::AddNoteAtInsertionPoint() {
    // A copy, so that a failed refresh leaves the stored point as it was. The point doesn't
    // advance after the note: the arrow moves do that.
    SHit hit = insertion;
    if (!Refresh(hit)) return false;
    if (!AddNoteStep(hit)) return false;
    keyboardInsertion = true;
    return true;
}

// Needs exactly one selected object, and it must be a note head whose chord has a track. Once that
// holds the insertion point is replaced, so callers have a track to go on with even if the final
// refresh fails.
bool CNoteToolEntry::StartFromSelectedNote() {
    KE::CScore* score = m_view->GetScore();
    if (!score || score->GetSelectionCount() != 1) return false;
    KE::POSITION pos = nullptr;
    auto* head = dynamic_cast<KE::CNoteHead*>(score->GetFirstSelected(pos));
    KE::CChord* chord = head ? head->GetChord() : nullptr;
    if (!chord || !chord->GetTrack()) return false;
    // The note hands its place over to the keyboard's point.
    insertion = SHit();
    insertion.track = chord->GetTrack();
    insertion.location = chord->GetChordLocation();
    insertion.staffStep = head->m_step;
    insertion.normalSlice = true;
    score->ClearSelection(false);
    return Refresh(insertion);
}

bool CNoteToolEntry::StartFromMouse() {
    const QPoint at = m_view->mapFromGlobal(QCursor::pos());
    SHit hit;
    if (!m_view->rect().contains(at) || !HitTest(at, hit)) return false;
    insertion = hit;
    return true;
}

bool CNoteToolEntry::MoveInsertionPointHorizontally(bool forward) {
    KE::CSong* song = m_view->GetSong();
    if (!song) return false;
    // The order sets the priority: a single selected note, then the point already stored, then the
    // place under the mouse. The move is refused when none of them gives a track.
    if (!StartFromSelectedNote() && !insertion.track && !StartFromMouse()) return false;
    KE::CConductor* conductor = song->GetConductor();
    const long from = conductor->GetTickOfLocation(insertion.location);
    const long target = forward ? from + StepLength() : from - StepLength();
    if (target < 0) return false;
    KE::CLocation to = conductor->GetLocationOfTick(target);
    // Measures count from 0, so the measure count itself is already past the end.
    if (to.m_measure >= conductor->GetMeasureCount()) return false;
    // A chord of the voice between the two stops the step.
    const int voice = CurrentVoice();
    if (forward) {
        const KE::CLocation next = insertion.track->FindNextAttack(insertion.location, false, to, voice);
        // The nearer of the two wins. Moving from 480 by 240 aims at 720, but a chord of the voice
        // at 600 holds the point there; the backward branch does the same with the later of its
        // two.
        if (next < to) to = next;
    } else {
        const KE::CLocation previous = insertion.track->FindPreviousAttack(insertion.location, false, to, voice);
        if (to < previous) to = previous;
    }
    insertion.location = to;
    keyboardInsertion = true;
    Refresh(insertion);
    m_view->update();
    return true;
}

bool CNoteToolEntry::MoveInsertionPointVertically(bool up) {
    if (!StartFromSelectedNote() && !insertion.track && !StartFromMouse()) return false;
    // Staff steps count down the staff.
    insertion.staffStep += up ? -1 : 1;
    keyboardInsertion = true;
    // The staff step has changed, so the pitch must be read again before the next note is entered.
    Refresh(insertion);
    m_view->update();
    return true;
}

}  // namespace CX
