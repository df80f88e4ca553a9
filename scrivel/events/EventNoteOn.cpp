/*
 * Implements the start of a note, which owns the pitch and velocity and leads to both its note-off
 * and its engraved pieces. Deleting, timing and playing a note start here and reach the note-off
 * through m_pNoteOff, which may be null until the two are paired. The event list shows and edits
 * the note through GetColumnText and SetColumnText, whose column numbers must agree. Changes to a
 * note's own fields call PrepareModify first, except in Pair and the loading code.
 */
#include "scrivel/events/EventNoteOn.h"

#include <algorithm>
#include <cstdio>

#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventLocationText.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PitchName.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CEventNoteOn, CEventOneToManyEngrave, VERSIONABLE_SCHEMA | 600)

void* CWorkNote::operator new(std::size_t size) { return CEventPool::AllocateObject(size); }

// Memory from AllocateObject must go back to the same pool with the same size, so the two
// operators belong together.
void CWorkNote::operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

CEventNoteOn::CEventNoteOn() = default;

// The note starts without a note-off; the constructor of CEventNoteOff or Pair links one later.
// Pitch and velocity are cut to a byte without a range check.
CEventNoteOn::CEventNoteOn(CUndoManager* undo, CEventStream* stream, CEventEngraving* firstPiece, CTrack* track,
                           int pitch, std::int32_t tick, int velocity, bool fromTail)
    : CEventOneToManyEngrave(undo, tick, firstPiece), m_pTrack(track) {
    pitchByte() = BYTE(pitch);
    velocityByte() = BYTE(velocity);
    InsertNew(undo, stream, fromTail);
}

CEventNoteOn::~CEventNoteOn() = default;

// The base's seven words, the first piece, track, note-off and work record:
// an import makes one per note.
static_assert(sizeof(CEventNoteOn) == 88, "a note-on is eleven words");

void CEventNoteOn::Serialize(CArchive& ar) {
    // The schema is taken before the base class reads its part, because the pitch and velocity
    // layout below depends on it.
    const UINT schema = ar.IsLoading() ? PeekSchema(ar) : 600;
    CEventOneToManyEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pTrack);
        ar.WriteObject(m_pNoteOff);
        ar << pitchByte() << velocityByte();
        return;
    }
    m_pTrack = ar.ReadObjectAs<CTrack>();
    m_pNoteOff = ar.ReadObjectAs<CEventNoteOff>();
    pitchByte() = ar.ReadByte();
    // Files with a schema below 453 have two more bytes between pitch and velocity, which must be
    // skipped to keep the reading in step.
    if (schema < 453) ar.Skip(2);
    velocityByte() = ar.ReadByte();
}

// Only the pitch counts, not velocity, track or length. CEventNoteOff::IsSameValue builds on this
// comparison.
bool CEventNoteOn::IsSameValue(const CMidiEvent* other) const {
    return other && other->IsNoteOn() && static_cast<const CEventNoteOn*>(other)->pitchByte() == pitchByte();
}

CMidiEvent* CEventNoteOn::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    return cloneNear(undo, stream, tickOffset, nullptr);
}

CMidiEvent* CEventNoteOn::cloneNear(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset,
                                    CMidiEvent* hint) const {
    // The copy belongs to the track of the target stream, not to this note's track, and has none
    // when there is no stream.
    CTrack* track = stream ? stream->GetOwner() : nullptr;
    int pitch = pitchByte();
    // On a drum staff with one line the copy takes the key of that track: a note of pitch 38
    // becomes 42 if the drum key is 42.
    if (track && track->IsDrumTrack() && track->GetStaffLineCount() == 1) pitch = track->GetDrumKey();
    // The copy gets no pieces and no note-off, so whoever copies a note must add or pair them.
    auto* copy = new CEventNoteOn(undo, nullptr, nullptr, track, pitch, GetTick() + tickOffset, velocityByte(), true);
    InsertClone(undo, stream, copy, hint);
    return copy;
}

CMidiEvent* CEventNoteOn::CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                                   bool* replacedSelf) {
    if (replacedSelf) *replacedSelf = false;
    return cloneNear(undo, stream, tickOffset, hint);
}

void CEventNoteOn::Delete(CUndoManager* undo) {
    if (m_pNoteOff) {
        // Deleting the note-off clears m_pNoteOff through its own Delete, hence the local pointer.
        // It does not delete the note-on in return, so there is no loop.
        CEventNoteOff* off = m_pNoteOff;
        off->Delete(undo);  // also forgets this note-on's link to it
    }
    DeletePieces(undo);
    CMidiEvent::Delete(undo);
}

// Unlike Delete, this leaves the note-off and the pieces alone. Only this side of the pair is
// cleared; Unpair clears both.
void CEventNoteOn::DeleteUnlinked(CUndoManager* undo) {
    if (m_pNoteOff) {
        PrepareModify(undo);
        m_pNoteOff = nullptr;
    }
    CMidiEvent::DeleteUnlinked(undo);
}

// Returns null for a note without pieces. A first piece must be an engraved note, since the
// callers use it as one.
CEventEngraving* CEventNoteOn::GetEngraveNote() const {
    CEventEngraving* piece = GetFirstPiece();
    if (piece) KE_CHECK(piece->IsEngraveNote());
    return piece;
}

COndrel* CEventNoteOn::GetDrawnObject() const {
    CEventEngraving* note = GetEngraveNote();
    return note ? note->GetDrawnObject() : nullptr;
}

// Only the first piece is asked, so a measure that holds just a later piece of the note does not
// count.
bool CEventNoteOn::IsWrittenInMeasure(int measureIndex) const {
    CEventEngraving* note = GetEngraveNote();
    return note && note->GetStartMeasureIndex() == measureIndex;
}

bool CEventNoteOn::PassesFilter(const CEventListFilter& filter) const { return filter.Shows(CEventListFilter::kNotes); }

void CEventNoteOn::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    file.WriteNoteOn(GetTick(), channel, pitchByte(), velocityByte());
}

// ---------------------------------------------------------------------------
// pairing and times

void CEventNoteOn::SetNoteTime(CUndoManager* undo, std::int32_t tick, bool move) {
    if (move)
        MoveToTime(undo, tick);
    else
        SetTime(undo, tick, false);
}

void CEventNoteOn::SetNoteOffTime(CUndoManager* undo, std::int32_t tick, bool reorder) {
    KE_CHECK(m_pNoteOff);
    m_pNoteOff->SetTime(undo, tick, reorder);
}

// An unpaired note counts as one tick long, so at tick 480 it ends at 481. GetDuration instead
// requires a note-off, and GetDurationOrZero gives 0.
std::int32_t CEventNoteOn::GetEndTime() const { return m_pNoteOff ? m_pNoteOff->GetTick() : GetTick() + 1; }

std::int32_t CEventNoteOn::GetNoteOffTime() const {
    KE_CHECK(m_pNoteOff);
    return m_pNoteOff->GetTick();
}

std::int32_t CEventNoteOn::GetDuration() const {
    KE_CHECK(m_pNoteOff);
    return m_pNoteOff->GetTick() - GetTick();
}

std::int32_t CEventNoteOn::GetDurationOrZero() const { return m_pNoteOff ? m_pNoteOff->GetTick() - GetTick() : 0; }

void CEventNoteOn::SetOffVelocity(CUndoManager* undo, int velocity) {
    KE_CHECK(m_pNoteOff);
    m_pNoteOff->SetReleaseVelocity(undo, velocity);
}

// 64 is also the release velocity of a default-constructed note-off.
int CEventNoteOn::GetOffVelocity() const { return m_pNoteOff ? m_pNoteOff->GetReleaseVelocity() : 64; }

void CEventNoteOn::SetPitch(CUndoManager* undo, int pitch) {
    PrepareModify(undo);
    pitchByte() = BYTE(pitch);
}

void CEventNoteOn::SetVelocity(CUndoManager* undo, int velocity) {
    PrepareModify(undo);
    velocityByte() = BYTE(velocity);
}

// Links both sides without preparing undo, and does not release an earlier partner. Null clears
// this side only.
void CEventNoteOn::Pair(CEventNoteOff* noteOff) {
    m_pNoteOff = noteOff;
    if (noteOff) noteOff->m_pNoteOn = this;
}

void CEventNoteOn::Unpair(CUndoManager* undo) {
    if (!m_pNoteOff) return;
    CEventNoteOff* off = m_pNoteOff;
    PrepareModify(undo);
    // Both events are prepared before either pointer changes, so that undo can bring back the
    // whole pair.
    off->PrepareModify(undo);
    m_pNoteOff = nullptr;
    if (off->m_pNoteOn == this) off->m_pNoteOn = nullptr;
}

// Takes ownership: the record is copied and the passed object deleted. It must therefore come from
// new, and the caller must not use it afterwards.
void CEventNoteOn::SetWorkNote(CWorkNote* note) {
    if (!note) {
        ClearWorkNote();
        return;
    }
    m_workNote = *note;
    delete note;
}

// ---------------------------------------------------------------------------
// event list

bool CEventNoteOn::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    const bool hex = cell.Hex();
    cell.colour = cell.rowFlag ? 0xFFD9C4 : 0xFFF8E0;
    switch (column) {
    case 4:
        text = "Note";
        return true;
    case 5:
        text = hex ? "Pitch (mid-C=3Ch)" : "Pitch (mid-C=60) ";
        return true;
    case 6:
        text = FormatListNumber(hex ? "%Xh" : "%i", pitchByte()) + " (" + FormatPitchName(pitchByte(), false) + ")";
        return true;
    case 7:
        text = hex ? "Vel On,Off (0-7Fh) " : "Vel On,Off (0-127) ";
        return true;
    case 8:
        // Velocities 100 and 64 show as "100, 64", or as "64h, 40h" in hexadecimal.
        text = FormatListNumbers(hex ? "%Xh, %Xh" : "%i, %i", velocityByte(), GetOffVelocity());
        return true;
    case 9:
        text = "Note Off ";
        return true;
    case 10:
        if (!m_pNoteOff) return false;
        return FormatEventLocation(GetTrack(), m_pNoteOff->GetTick(), text);
    default:
        return CEventOneToManyEngrave::GetColumnText(column, cell, text);
    }
}

// Returns false only with an error text for the user. True also covers input that changes nothing,
// such as an unreadable location or a pitch out of range.
bool CEventNoteOn::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                 const std::string& text, std::string& error) {
    const bool hex = cell.Hex();
    switch (column) {
    case 4:
        if (text.empty()) return true;
        error =
            "The event type of a note cannot be changed.  You can insert a new event at the same location as the "
            "note by clicking the Ins button.";
        return false;
    case 6: {
        int pitch = pitchByte();
        if (!ParsePitchField(text, pitchByte(), hex, pitch, error)) return false;
        if (pitch < 0 || pitch > 127 || pitch == pitchByte()) return true;
        RunEdit(undo, "Set Pitch", [&] {
            // With an engraved note the change goes through its pieces, so the written note is
            // part of the edit; otherwise only the event is changed.
            if (CEventEngraving* note = GetEngraveNote())
                note->SetPitchOfPieces(undo, pitch);
            else
                SetPitch(undo, pitch);
        });
        return true;
    }
    case 8: {
        int on = -1, off = -1;
        bool read;
        if (hex) {
            unsigned a = 0, b = 0;
            // "64h, 40h" becomes "64, 40" and reads as 100 and 64. The limits are checked while
            // the values are unsigned, so a huge number cannot turn into a valid int.
            read = std::sscanf(WithoutHexMarks(text).c_str(), "%x,%x", &a, &b) == 2;
            on = read && a <= 127 ? int(a) : -1;
            off = read && b <= 127 ? int(b) : -1;
        } else {
            // Each number is read from its own side of the comma: in "100, 64" the second read
            // starts just after position 3.
            size_t comma = text.find(',');
            read = comma != std::string::npos && std::sscanf(text.c_str(), "%i", &on) == 1 &&
                   std::sscanf(text.c_str() + comma + 1, "%i", &off) == 1;
        }
        if (!read || on < 0 || on > 127 || off < 0 || off > 127) {
            error =
                "Execting: 'velocity,velocity' for the note-on and note-off velocities (loudness), separate by a "
                "comma.  The velocity values must be between 0 and 127.";
            return false;
        }
        RunEdit(undo, "Set Note Velocity", [&] {
            SetVelocity(undo, on);
            // SetOffVelocity requires a note-off, so for an unpaired note the second number is
            // checked but not used.
            if (m_pNoteOff) SetOffVelocity(undo, off);
        });
        return true;
    }
    case 10: {
        if (!m_pNoteOff) return true;
        std::int32_t tick = 0;
        switch (ParseEventLocation(GetTrack(), text, tick)) {
        case EEventLocationParse::unreadable:
            return true;
        case EEventLocationParse::pastEnd:
            error = "Cannot move event past end of song.";
            return false;
        case EEventLocationParse::ok:
            break;
        }
        // A note must last at least one tick: for a start at 480, an end at 480 is refused and 481
        // is accepted.
        if (tick <= GetTick()) {
            error = "Cannot move end of note before beginning of note.";
            return false;
        }
        RunEdit(undo, "Move Note-Off", [&] { m_pNoteOff->SetTime(undo, tick, true); });
        return true;
    }
    default:
        return CEventOneToManyEngrave::SetColumnText(song, undo, column, cell, text, error);
    }
}

// ---------------------------------------------------------------------------
// playback

void CEventNoteOn::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    // Velocity 0 counts as silent, so neither messages nor highlights are queued.
    if (velocityByte() == 0) return;
    CEventEngraving* note = GetEngraveNote();
    const int source = note ? note->GetChannelSelector() : 0;
    // Packed like the note-off message: channel nibble 0, pitch 60 and velocity 100 make 0x643C90.
    queue.QueueChannelMessage(
        track, GetTick() + tickOffset, this,
        DWORD(0x90 | ChannelNibble(channel)) | DWORD(pitchByte()) << 8 | DWORD(velocityByte()) << 16, source);
    // A sounding note must be paired by now, because its end is queued together with its start.
    KE_CHECK(m_pNoteOff);
    m_pNoteOff->QueueNoteOff(track, tickOffset, queue, channel, pitchByte(), source);
    CTrackPlaybackState* state = queue.GetTrackState(track);
    // Highlights need an engraved note. A track without a playback state still gets them; one with
    // a state can turn them off.
    if (!note || (state && !state->showHighlights)) return;
    COndrel* head = note->GetDrawnObject();
    if (!head) return;
    std::int32_t start = GetTick();
    std::int32_t end = GetEndTime();
    // The range starts as the played ticks, and a false result leaves the note without a
    // highlight.
    if (!note->GetHighlightRange(start, end)) return;
    queue.QueueHighlight(start + tickOffset, track, head, true);
    // The switch-off is queued along with the switch-on, both shifted by tickOffset like the
    // messages, so the highlight follows the sound in repeated passages.
    queue.QueueHighlight(end + tickOffset, track, head, false);
}

// ---------------------------------------------------------------------------
// undo

CUndoSnapshot* CEventNoteOn::CreateSnapshot() { return new CEventNoteOnUndoSnapshot; }

void CEventNoteOn::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // Any new undo field must go into the snapshot type that CreateSnapshot makes, since this cast
    // depends on it.
    SaveOrRestoreFields(*this, save, static_cast<CEventNoteOnUndoSnapshot&>(*snapshot));
}

}  // namespace KE
