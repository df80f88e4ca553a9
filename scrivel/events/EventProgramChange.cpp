/*
 * Implements the program change event, whose only data beyond the base event is one program byte.
 * The byte is stored whole, and cut to seven bits where it leaves as MIDI, in Play and in
 * WriteToMidiFile. SetProgram and the snapshot methods serve undo.
 */
#include "scrivel/events/EventProgramChange.h"

#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"

namespace KE {

IMPLEMENT_SERIAL(CEventProgramChange, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventProgramChange::CEventProgramChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int program,
                                         bool fromTail)
    : CMidiEvent(undo, tick), m_program(BYTE(program)) {
    InsertNew(undo, stream, fromTail);
}

void CEventProgramChange::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    if (ar.IsStoring())
        ar << m_program;
    else
        m_program = ar.ReadByte();
}

// Compares the whole stored byte: 130 and 2 differ here, although both are sent as program 2.
bool CEventProgramChange::IsSameValue(const CMidiEvent* other) const {
    return other && other->IsKindOf(RUNTIME_CLASS(CEventProgramChange)) &&
           static_cast<const CEventProgramChange*>(other)->m_program == m_program;
}

CMidiEvent* CEventProgramChange::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventProgramChange(undo, nullptr, GetTick() + tickOffset, m_program, true);
    // The constructor was given no stream, so this call is what passes the target stream on.
    InsertClone(undo, stream, copy);
    return copy;
}

// Any two program changes set the same state, whatever their programs.
bool CEventProgramChange::IsSameStateKind(const CMidiEvent* other) const {
    return other && other->IsKindOf(RUNTIME_CLASS(CEventProgramChange));
}

bool CEventProgramChange::PassesFilter(const CEventListFilter& filter) const {
    return filter.Shows(CEventListFilter::kProgram);
}

// A program change has one data byte: program 5 with nibble 3 is packed as 0x05C3. The offset
// moves only the queued time, not the event.
void CEventProgramChange::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    queue.QueueChannelMessage(track, GetTick() + tickOffset, this,
                              DWORD(0xC0 | ChannelNibble(channel)) | DWORD(m_program & 0x7f) << 8, 0);
}

void CEventProgramChange::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    file.WriteProgramChange(GetTick(), channel, m_program & 0x7f);
}

// Does no range check; values above 255 lose their high bits. PrepareModify has to come while the
// old program is still in place.
void CEventProgramChange::SetProgram(CUndoManager* undo, int program) {
    PrepareModify(undo);
    m_program = BYTE(program);
}

CUndoSnapshot* CEventProgramChange::CreateSnapshot() { return new CEventProgramChangeUndoSnapshot; }

void CEventProgramChange::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventProgramChangeUndoSnapshot&>(*snapshot));
}

}  // namespace KE
