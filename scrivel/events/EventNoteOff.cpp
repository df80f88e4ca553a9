/*
 * Implements the end of a note, which takes its pitch from the paired note-on. The pair points at
 * each other, so the constructor and Delete also update the note-on, after preparing it for undo.
 * In playback both Play and the note-on's own Play lead to QueueNoteOff, which uses the track's
 * playback state to drop repeats.
 */
#include "scrivel/events/EventNoteOff.h"

#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/events/TrackPlaybackState.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CEventNoteOff, CMidiEvent, VERSIONABLE_SCHEMA | 600)

// The base's seven words and the note-on: an import makes one per note.
static_assert(sizeof(CEventNoteOff) == 64, "a note-off is eight words");

CEventNoteOff::CEventNoteOff(CUndoManager* undo, CEventNoteOn* noteOn, CEventStream* stream, std::int32_t tick,
                             bool fromTail, int releaseVelocity)
    : CMidiEvent(undo, tick), m_pNoteOn(noteOn) {
    releaseByte() = BYTE(releaseVelocity);
    // The note-on's link changes too, so it needs its own undo state before the assignment. A
    // clone passes null here and starts unpaired.
    if (noteOn) {
        noteOn->PrepareModify(undo);
        noteOn->m_pNoteOff = this;
    }
    InsertNew(undo, stream, fromTail);
}

void CEventNoteOff::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_pNoteOn);
        ar << releaseByte();
    } else {
        m_pNoteOn = ar.ReadObjectAs<CEventNoteOn>();
        releaseByte() = ar.ReadByte();
    }
}

// Two note-offs match when their note-ons have the same pitch; release velocity does not count. An
// unpaired note-off matches nothing.
bool CEventNoteOff::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsNoteOff()) return false;
    const CEventNoteOn* a = m_pNoteOn;
    const CEventNoteOn* b = static_cast<const CEventNoteOff*>(other)->m_pNoteOn;
    return a && b && a->IsSameValue(b);
}

CMidiEvent* CEventNoteOff::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    return cloneNear(undo, stream, tickOffset, nullptr);
}

CMidiEvent* CEventNoteOff::cloneNear(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset,
                                     CMidiEvent* hint) const {
    auto* copy = new CEventNoteOff(undo, nullptr, nullptr, GetTick() + tickOffset, true, releaseByte());
    InsertClone(undo, stream, copy, hint);
    return copy;
}

CMidiEvent* CEventNoteOff::CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                                    bool* replacedSelf) {
    if (replacedSelf) *replacedSelf = false;
    return cloneNear(undo, stream, tickOffset, hint);
}

void CEventNoteOff::Delete(CUndoManager* undo) {
    // The note-on must not keep pointing at a deleted note-off.
    if (m_pNoteOn && m_pNoteOn->m_pNoteOff == this) {
        m_pNoteOn->PrepareModify(undo);
        m_pNoteOn->m_pNoteOff = nullptr;
    }
    CMidiEvent::Delete(undo);
}

bool CEventNoteOff::PassesFilter(const CEventListFilter& filter) const {
    return filter.Shows(CEventListFilter::kNotes);
}

void CEventNoteOff::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    // Without its note-on the note-off has no pitch to write.
    if (m_pNoteOn) file.WriteNoteOff(GetTick(), channel, m_pNoteOn->GetPitch(), releaseByte());
}

void CEventNoteOff::SetReleaseVelocity(CUndoManager* undo, int velocity) {
    PrepareModify(undo);
    releaseByte() = BYTE(velocity);
}

void CEventNoteOff::QueueNoteOff(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel,
                                 int pitch, int channelSource) {
    // Play sends no note-on for velocity 0, so there is nothing to end.
    if (m_pNoteOn && m_pNoteOn->GetVelocity() == 0) return;
    const std::int32_t tick = GetTick() + tickOffset;
    CTrackPlaybackState* state = queue.GetTrackState(track);
    // Keeps the index inside the table of 128 pitches.
    const int entry = (pitch >= 0 && pitch < 128) ? pitch : 0;
    if (state) {
        std::int32_t& last = state->lastNoteOff[entry];
        // If the last note-off of this pitch was queued for tick 480, one for 400 or 480 is
        // dropped and one for 500 goes out. Without a track state there is no such check.
        if (last != CTrackPlaybackState::kNoNoteOff && last >= tick) return;
        last = tick;
    }
    // Status is in the low byte, then pitch, then release velocity: channel nibble 0, pitch 60 and
    // velocity 64 make 0x403C80.
    queue.QueueChannelMessage(
        track, tick, this, DWORD(0x80 | ChannelNibble(channel)) | DWORD(pitch & 0x7f) << 8 | DWORD(releaseByte()) << 16,
        channelSource);
}

// Needs a note-on that has an engraved note, which supplies the channel selector. If the note-on's
// Play already queued this tick, the check in QueueNoteOff drops the repeat.
void CEventNoteOff::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    if (!m_pNoteOn || m_pNoteOn->GetVelocity() == 0) return;
    CEventEngraving* note = m_pNoteOn->GetEngraveNote();
    if (!note) return;
    QueueNoteOff(track, tickOffset, queue, channel, m_pNoteOn->GetPitch(), note->GetChannelSelector());
}

CUndoSnapshot* CEventNoteOff::CreateSnapshot() { return new CEventNoteOffUndoSnapshot; }

void CEventNoteOff::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast matches the type made by CreateSnapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEventNoteOffUndoSnapshot&>(*snapshot));
}

}  // namespace KE
