/*
 * Declares the program change event and its undo snapshot. The event answers that it is a state
 * event and that it is chased, and both answers are fixed for the class. Its single byte travels
 * through the archive, the snapshot and playback alike.
 */
#pragma once
// A program change of a track.
#include "scrivel/events/MidiEvent.h"

namespace KE {

// Undo state: the event's, then the program.
class CEventProgramChangeUndoSnapshot : public CEventUndoSnapshot {
public:
    BYTE program = 0;
};

class CEventProgramChange : public CMidiEvent {
    DECLARE_SERIAL(CEventProgramChange)
public:
    // Serialization creates the object this way, outside any stream, and Serialize then fills it
    // in.
    CEventProgramChange() = default;
    CEventProgramChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int program, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent* other) const override;
    // Fixed for every program change, independent of the program it holds.
    bool IsChased() const override { return true; }
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;

    int GetProgram() const { return m_program; }
    void SetProgram(CUndoManager* undo, int program);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // The base fields come before the program. The member and its snapshot field are both BYTE, so
    // nothing is lost in either direction.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventProgramChangeUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_program, s.program);
    }

private:
    BYTE m_program = 0;
};

}  // namespace KE
