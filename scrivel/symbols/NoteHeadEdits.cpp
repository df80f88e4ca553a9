// CNoteHead: the edits of one note through its drawn head. They change the
// song only (engraved notes and note events), mark the touched measures for
// re-engraving and keep the selection following the note; the next engraving
// pass rebuilds the drawn objects.
#include <algorithm>
#include <memory>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveArticulationLink.h"
#include "scrivel/symbols/EngraveDynamicLink.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/UndoEdit.h"

namespace KE {

namespace {

// Pitches stay inside MIDI's range; an edit that would leave it is refused.
constexpr std::int32_t kPitchRangeError = 18229;

// Both ends, 0 and 127, pass. Callers run this after adding any transposition, so the number
// tested is the one that would be stored.
void CheckPitch(int pitch) {
    if (pitch < 0 || pitch > 127)
        RaiseEngineError(kPitchRangeError, "The new pitch would lie outside the range of MIDI notes (0 to 127).");
}

// Walks back from the head through the tied heads before it and returns the first engraved note it
// meets, starting with the head's own. The result can therefore belong to an earlier piece, in an
// earlier measure, than the head the user picked. A null head, or a series without an engraved
// note, gives null, which callers must test.
CEngraveNoteLink* OwnOrSeriesNote(const CNoteHead* head) {
    for (const CNoteHead* h = head; h; h = h->GetPreviousTied())
        if (CEngraveNoteLink* note = h->GetEngraveNote()) return note;
    return nullptr;
}

// Marks the track's measures from the head's measure to its engraved note's.
void MarkHeadDirty(const CNoteHead* head, CEngraveNoteLink* note) {
    // A head without a chord or track marks nothing and raises nothing, so callers need no test of
    // their own.
    CChord* chord = head->GetChord();
    CTrack* track = chord ? chord->GetTrack() : nullptr;
    if (!track) return;
    LONG first = chord->GetChordMeasureIndex(), last = first;
    CLocation at;
    // The note may come from an earlier piece. With the head in measure 7 and the note in measure
    // 5, measures 5 to 7 are marked; without a slice location only the head's own measure is.
    if (note && note->GetSliceLocation(at)) last = at.m_measure;
    track->MarkMeasuresDirty(std::min(first, last), std::max(first, last));
}

// The written length of the note's whole tied series as the song holds it.
// The drawn chords do not tell it: where the note overlaps a later note of
// its voice, its piece there joins that note's chord and shows its length.
LONG SeriesWrittenLength(CEngraveNoteLink& note, CConductor& conductor, LONG drawn) {
    // The note passed in may be any piece, so both ends of the chain are looked up first. Pieces
    // covering ticks 480 to 960 and 960 to 1200 give 1200 - 480 = 720, whichever piece was passed.
    CEngraveNoteLink* first = &note;
    while (first->GetPreviousPiece()) first = first->GetPreviousPiece();
    CEngraveNoteLink* last = &note;
    while (last->GetNextPiece()) last = last->GetNextPiece();
    CLocation start;
    // The drawn length is the fallback, both for a first piece that has no location and for a
    // difference that is zero or negative.
    if (!first->GetSliceLocation(start)) return drawn;
    const LONG length = conductor.GetTickOfLocation(last->GetEndLocation()) - conductor.GetTickOfLocation(start);
    return length > 0 ? length : drawn;
}

}  // namespace

// Does the work of ChangePitch without an undo edit or a catch of its own: an engine error goes up
// to the caller, who has to deal with it.
void CNoteHead::SetPitch(CUndoManager* undo, int pitch, bool addTransposition) {
    CTrack* track = m_chord ? m_chord->GetTrack() : nullptr;
    // The transposition goes in before the range check: 126 on a track transposed by 3 is tested
    // as 129 and refused, before the song or the selection has changed.
    if (addTransposition && track) pitch += track->GetTransposition();
    CheckPitch(pitch);
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    if (!note) return;
    const int old = GetPitch();
    // The selection's entry is found by the old pitch, before it changes.
    CScore* score = FindScore();
    auto* handle = score ? dynamic_cast<CNoteHeadPtr*>(score->FindSelectedPtr(this)) : nullptr;
    // A head with an ornament is edited through the ornament, which is told the head's location
    // and old pitch to pick out the note; that is a second reason to read the old pitch first.
    if (CEngraveOrnamentLink* ornament = GetOrnament())
        ornament->SetNotePitch(undo, GetHeadLocation(), old, pitch);
    else
        note->SetPitch(undo, pitch);
    // The entry must take the new pitch too, or it would go on naming the old one and lose the
    // head.
    if (handle) handle->m_pitch = pitch;
    MarkHeadDirty(this, note);
}

bool CNoteHead::ChangePitch(int pitch, bool addTransposition) {
    // The pattern shared by the edits that return bool: open an undo edit, change the song, then
    // call End. End is reached only when nothing was raised; an exception leaves the scope without
    // it and turns into false.
    CUndoEdit edit(GetSongUndoManager(), "Change Pitch");
    try {
        SetPitch(GetSongUndoManager(), pitch, addTransposition);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

CScore* CNoteHead::SetVoice(int voice) {
    // Unlike the edits around it, this opens no undo edit and catches nothing, so an engine error
    // passes straight to the caller.
    if (CEngraveNoteLink* note = OwnOrSeriesNote(this)) note->SetVoiceInZone(GetSongUndoManager(), voice);
    return FindScore();
}

bool CNoteHead::SetAsPerformedAttack(LONG tick) {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    // Tested before the undo edit is opened, so a head without a note leaves the undo manager
    // alone.
    if (!note) return false;
    CUndoEdit edit(GetSongUndoManager(), "SetAsPerformedAttack");
    try {
        note->SetAttackTime(GetSongUndoManager(), tick);
        MarkHeadDirty(this, note);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

bool CNoteHead::SetAsPerformedRelease(LONG tick) {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    if (!note) return false;
    CUndoEdit edit(GetSongUndoManager(), "SetAsPerformedRelease");
    try {
        // Only the release is set here; the attack and the written length are left to their own
        // edits.
        note->SetReleaseTime(GetSongUndoManager(), tick);
        MarkHeadDirty(this, note);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

// Returns true or raises an engine error; it never returns false. Callers must therefore wrap it
// in a try block and cannot learn of a refusal from the result.
bool CNoteHead::CanChangeTiming() const {
    // A head without a chord counts as kind 0 and passes all the tests below.
    const LONG kind = m_chord ? m_chord->m_ornamentKind : 0;
    if (kind == 3 || kind == 4)
        RaiseEngineError(kind == 3 ? 2402 : 2403, "Cannot change the attack or duration of a grace note");
    // These kinds are accepted before the ornament group is looked at, so a group's own ban does
    // not apply to them.
    if (kind == 1 || kind == 2 || kind == 5) return true;
    if (CEngraveOrnamentLink* ornament = m_chord ? m_chord->m_ornamentGroup : nullptr) {
        if (!ornament->AllowsTimingChanges())
            RaiseEngineError(2404, "Remove " + ornament->GetOrnamentTypeName() +
                                       " first before changing attack or duration of notes.");
        return true;
    }
    // Either sign is enough: the chord's performance kind, or a second chord linked to it as the
    // other half of the tremolo.
    if (m_chord && (m_chord->m_performanceKind == 11 || m_chord->m_secondTremoloChord))
        RaiseEngineError(2405, "Remove double tremelo before changing attack or duration of notes.");
    return true;
}

bool CNoteHead::ChangeDuration(LONG length, LONG mode, bool fromChord) {
    // A length counted from the chord is turned into one counted from the start offset: 480 with
    // an offset of 120 becomes 600. This has to come before the test for zero, which judges the
    // final length.
    if (fromChord && m_chord) length += m_chord->m_startOffset;
    try {
        CanChangeTiming();
    } catch (const COndrelException&) {
        return false;
    }
    // Negative lengths are refused here too, for instance -200 with a start offset of 120, which
    // gives -80.
    if (length <= 0) {
        // Refused without an edit; the message stays with the engine's last error.
        const std::string message = "Cannot change note length to zero for note " + GetDescription();
        SetLastEngineError(10100, message.c_str(), nullptr);
        return false;
    }
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    if (!note) return false;
    CUndoEdit edit(GetSongUndoManager(), "Change Duration");
    try {
        note->SetWrittenLength(GetSongUndoManager(), length, mode);
        MarkHeadDirty(this, note);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

bool CNoteHead::MoveNoteAttack(LONG ticks, bool shiftPerformed, bool performedToPosition, bool moveArticulation,
                               bool moveDynamics) {
    // Moves the start and leaves the end: the written length shrinks by the shift, and the zero
    // release shift keeps the performed release where it was.
    return MoveNote(ticks, shiftPerformed, performedToPosition, moveArticulation, moveDynamics, false, 0, false);
}

bool CNoteHead::MoveWholeNote(LONG ticks, LONG releaseShift, bool shiftPerformed, bool performedToPosition,
                              bool keepLength, bool moveArticulation, bool moveDynamics) {
    // The release shift counts only when the length is not kept; with keepLength the release is
    // worked out anew from the written length.
    return MoveNote(ticks, shiftPerformed, performedToPosition, moveArticulation, moveDynamics, true, releaseShift,
                    keepLength);
}

// Moves a note by removing it and writing a new one at the shifted place. The order matters:
// check, read everything from the old note, look up its attachments and selection entry, remove,
// add, then move attachments and selection.
bool CNoteHead::MoveNote(LONG t, bool shiftPerformed, bool performedToPosition, bool moveArticulation,
                         bool moveDynamics, bool wholeNote, LONG releaseShift, bool keepLength) {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    if (!note || !m_chord) return false;
    try {
        CanChangeTiming();
    } catch (const COndrelException&) {
        return false;
    }
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CTrack* track = m_chord->GetTrack();
    if (!conductor || !track) return false;
    CUndoManager* undo = GetSongUndoManager();
    CUndoEdit edit(undo, "Move Note");
    try {
        CEngraveServices& services = CEngraveServices::Require();
        // Only a whole-note move that keeps its length has no end shift. In the other moves t
        // comes off the written length: 480 moved by 120 becomes 360, and moved by -120 becomes
        // 600.
        const LONG endShift = wholeNote && keepLength ? 0 : t;
        LONG length = 0, before = 0, after = 0;
        // These drawn lengths serve only as the fallback for SeriesWrittenLength.
        GetLengths(true, length, &before, &after);
        const LONG newLength = SeriesWrittenLength(*note, *conductor, length + before + after) - endShift;
        // At least one tick must remain: a note of 480 can move its attack by 479 but not by 480.
        if (newLength < 1)
            RaiseEngineError(10100,
                             "The written attack cannot be moved past the "
                             "written release; shift the whole "
                             "note to move it instead.");
        const CLocation location = GetHeadLocation();
        const int voice = GetVoice(), pitch = GetPitch();
        const int velocity = note->GetVelocity(), releaseVelocity = note->GetReleaseVelocity();
        const LONG attack = note->GetAttackTime();
        // A note without a note-off is given a release one tick after its attack, so that the new
        // note always has both times.
        const LONG release = note->HasNoteOff() ? note->GetReleaseTime() : attack + 1;
        // Made while the head still exists; it is the key by which the selection entry is found
        // both before and after the removal.
        std::unique_ptr<CNoteHeadPtr> handle(new CNoteHeadPtr(this));
        if (!m_chord->GetVerticalMeasure()) KE_INTERNAL_ERROR();
        CLocation from = location;
        // The head's location is only the starting value. The note's own slice replaces it where
        // there is one, since the note may belong to an earlier piece than the head.
        note->GetSliceLocation(from);
        // The shift is added in ticks and turned back into a location, so a move across a barline
        // needs no special case.
        const CLocation to = conductor->GetLocationOfTick(conductor->GetTickOfLocation(from) + t);

        CNewNoteValues values;
        values.location = to;
        values.length = newLength;
        values.voice = voice;
        values.pitch = pitch;
        values.velocity = velocity;
        values.releaseVelocity = releaseVelocity;
        // With the new place at tick 1200, a shift of 240 and an old attack of 950, the result is
        // 1200 for performedToPosition, 1190 for shiftPerformed alone and 950 for neither.
        values.attack = performedToPosition ? conductor->GetTickOfLocation(to) : attack + (shiftPerformed ? t : 0);
        if (wholeNote && keepLength)
            values.release = values.attack + services.GetPerformedLength(track, newLength);
        else
            values.release = release + (shiftPerformed ? releaseShift : 0);
        values.tupletNumber = services.GetTupletNumberAt(track, to, voice);

        // Both attachments are looked up at the old place before the note is removed from it.
        CEngraveArticulationLink* articulation = moveArticulation
                                                     ? services.FindArticulation(track, from, voice, undo, false)
                                                     : nullptr;
        CEngraveDynamicLink* dynamic = moveDynamics ? services.FindDynamic(track, from, undo, false) : nullptr;
        // Removing the head deselects its entry: whether it was selected is
        // taken first, while the entry still resolves.
        CSelectedOndrelList* selection = score->GetSelection();
        const COndrelPtr* entry = selection ? selection->FindEntry(handle.get()) : nullptr;
        // An entry can be present without being selected, so finding one is not enough.
        const bool wasSelected = entry && entry->m_selected;
        const LONG partIndex = entry ? entry->m_partIndex : 0;

        // From here on the method uses only locals filled earlier. A new step added below must not
        // read this head or its chord, which have just been removed.
        OnRemoved();
        if (!services.AddNote(undo, track, values))
            RaiseEngineError(10101, "The note cannot be written at its new place.");
        // An articulation already at the new place wins, and the moved one then stays where it
        // was. The copy comes before the deletion because it is made from the old link. Dynamics
        // follow the same rule.
        if (articulation && !services.FindArticulation(track, to, voice, undo, false)) {
            services.CopyArticulation(undo, articulation, track, to, voice);
            articulation->DeleteFromSong(undo, true);
        }
        if (dynamic && !services.FindDynamic(track, to, undo, false)) {
            services.CopyDynamic(undo, dynamic, track, to);
            dynamic->DeleteFromSong(undo, true);
        }
        // The selection follows the note to its new place: the entry keeps
        // its place in the selection's order and takes the new key.
        if (wasSelected) {
            // Looked up again, since the removal may have changed the list. If the entry is gone,
            // a copy of the handle takes its place.
            auto* moved = dynamic_cast<CNoteHeadPtr*>(selection->FindEntry(handle.get()));
            CNoteHeadPtr fresh(*handle);
            if (!moved) moved = &fresh;
            moved->m_measure = to.m_measure;
            moved->m_slice = to.m_slice;
            moved->m_writtenAttack = conductor->GetTickOfLocation(to);
            moved->m_attack = values.attack;
            moved->m_release = values.release;
            // The entry may still hold the removed head, so that link is dropped and the entry has
            // to be resolved again from its new key.
            moved->ForgetResolvedObject();
            selection->SelectPtr(moved, partIndex, false);
        }
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

// Writes a copy of this one piece into the target track and returns its link. It raises when the
// note cannot be added, so the result is never null, and the caller supplies the undo edit and the
// catch.
CEngraveNoteLink* CNoteHead::CopyPieceToTrack(CUndoManager* undo, CTrack* target, int voice) {
    CEngraveNoteLink* n = OwnOrSeriesNote(this);
    CTrack* own = m_chord ? m_chord->GetTrack() : nullptr;
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    CEngraveServices& services = CEngraveServices::Require();
    CNewNoteValues values;
    values.location = GetHeadLocation();
    // The length is that of this head's chord, not of the tied series, because MoveToTrack copies
    // piece by piece.
    values.length = m_chord ? m_chord->GetWrittenLength() : 0;
    values.voice = voice;
    values.pitch = GetPitch();
    // Without an engraved note the copy gets defaults: both velocities 64, the attack on the
    // written position and the release one tick later.
    values.velocity = n ? n->GetVelocity() : 64;
    values.releaseVelocity = n ? n->GetReleaseVelocity() : 64;
    values.attack = n ? n->GetAttackTime() : (conductor ? conductor->GetTickOfLocation(values.location) : 0);
    values.release = n && n->HasNoteOff() ? n->GetReleaseTime() : values.attack + 1;
    // Looked up with the old track and the old voice, where the piece still stands, not with the
    // voice it is going to.
    values.tupletNumber = own ? services.GetTupletNumberAt(own, values.location, GetVoice()) : 0;
    CEngraveNoteLink* copy = services.AddNote(undo, target, values);
    if (!copy) RaiseEngineError(10101, "The note cannot be written at its new place.");
    target->MarkMeasuresDirty(values.location.m_measure, values.location.m_measure);
    return copy;
}

bool CNoteHead::MoveToTrack(CTrack* target, int voice) {
    // This range is wider than the one in CanChangeTiming: kind 5 may change its timing but may
    // not change track.
    if (m_chord && (m_chord->m_ornamentKind >= 3 && m_chord->m_ornamentKind <= 5)) {
        // Raised and caught on the spot, so the caller gets false as with the other refusals.
        try {
            RaiseEngineError(2410, "Limitation: cannot move a grace note to another track.");
        } catch (const COndrelException&) {
            return false;
        }
    }
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    CTrack* own = m_chord ? m_chord->GetTrack() : nullptr;
    if (!note || !target || target == own) return false;
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return false;
    CUndoManager* undo = GetSongUndoManager();
    CUndoEdit edit(undo, "Move Note to Another Track");
    try {
        CEngraveServices::Require();  // before anything changes
        // Whichever piece was picked, the whole tied series moves, starting from its first head.
        CNoteHead* first = GetFirstOfSeries();
        const LONG firstMeasure = first->GetHeadLocation().m_measure;
        LONG lastMeasure = firstMeasure;
        // Every piece of the series, copied from the last back to the first.
        std::vector<CNoteHead*> series;
        for (CNoteHead* h = first; h; h = h->GetNextTied()) series.push_back(h);
        std::vector<CEngraveNoteLink*> copies(series.size(), nullptr);
        // The index is unsigned, so it is tested before it is decremented: three pieces are
        // visited as 2, 1, 0 and the loop ends without wrapping.
        for (size_t i = series.size(); i-- > 0;) {
            copies[i] = series[i]->CopyPieceToTrack(undo, target, voice);
            lastMeasure = std::max(lastMeasure, series[i]->GetHeadLocation().m_measure);
        }
        // The copies keep the ties of the series.
        for (size_t i = 0; i + 1 < copies.size(); ++i) copies[i]->JoinTiedPiece(undo, copies[i + 1]);
        std::unique_ptr<CNoteHeadPtr> handle(new CNoteHeadPtr(this));
        POSITION pos = nullptr;
        for (COndrelPtr* p = score->GetFirstSelectedPtr(pos); p; p = score->GetNextSelectedPtr(pos)) {
            auto* h = dynamic_cast<CNoteHeadPtr*>(p);
            // The entries are redirected while they still equal the handle, before the removal
            // below. Each match then names the note in its new track and voice.
            if (h && h->IsEqual(*handle)) h->m_track = target, h->m_voice = voice;
        }
        handle.reset();
        // The old series goes only after every piece has been copied, since the copies read from
        // its heads. What follows uses locals alone.
        OnRemoved();
        target->MarkMeasuresDirty(firstMeasure, lastMeasure);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

// Here other is the earlier note: the tie runs from the end of its series to this head's note.
void CNoteHead::AddTieTo(CNoteHead* other, bool) {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    CEngraveNoteLink* earlier = other ? OwnOrSeriesNote(other->GetLastOfSeries()) : nullptr;
    if (!note || !earlier || !m_chord) return;
    CUndoManager* undo = GetSongUndoManager();
    while (earlier->GetNextPiece()) earlier = earlier->GetNextPiece();
    earlier->JoinTiedPiece(undo, note);
    CScore* score = FindScore();
    if (!score) return;
    score->SetMinimumMeasureCount(m_chord->GetChordMeasureIndex());
    const CLocation at = GetHeadLocation();
    // The handle is built from position, voice and pitch, so it can name the tie before one has
    // been drawn.
    CTiePtr tie(score, m_chord->GetTrack(), at.m_measure, at.m_slice, GetVoice(), GetPitch());
    // The two notes lose their selection only if the tie could take it; otherwise the selection
    // stays as it was.
    if (score->SelectPtrIfAllowed(&tie)) {
        score->Deselect(this);
        score->Deselect(other);
    }
}

bool CNoteHead::SetFingerPosition(LONG first, LONG second) {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    if (!note) return false;
    CUndoEdit edit(GetSongUndoManager(), "Set Finger Position");
    try {
        note->SetFingerPosition(GetSongUndoManager(), first, second);
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

bool CNoteHead::GetFingerPosition(LONG& first, LONG& second) const {
    CEngraveNoteLink* note = OwnOrSeriesNote(this);
    // Read into locals first, so the caller's variables keep their values when there is no
    // position to report.
    LONG a = 0, b = 0;
    if (!note || !note->GetFingerPosition(a, b)) return false;
    // Only the low eight bits are handed out: a stored 259 (0x103) is returned as 3. The second
    // value is passed on whole.
    first = a & 0xFF;
    second = b;
    return true;
}

}  // namespace KE
