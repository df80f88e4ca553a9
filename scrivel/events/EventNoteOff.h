#pragma once
// The end of a played note, paired with its note-on.
#include "scrivel/events/MidiEvent.h"

namespace KE {

class CEventNoteOn;

// Undo state: the event's, then note-on and release velocity.
class CEventNoteOffUndoSnapshot : public CEventUndoSnapshot {
public:
    CEventNoteOn* noteOn = nullptr;
    BYTE releaseVelocity = 64;
};

class CEventNoteOff : public CMidiEvent {
    DECLARE_SERIAL(CEventNoteOff)
public:
    CEventNoteOff() { releaseByte() = 64; }
    // Becomes the note-on's note-off and is inserted into the stream.
    CEventNoteOff(CUndoManager* undo, CEventNoteOn* noteOn, CEventStream* stream, std::int32_t tick, bool fromTail,
                  int releaseVelocity);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    CMidiEvent* CopyInto(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint,
                         bool* replacedSelf) override;
    void Delete(CUndoManager* undo) override;
    bool IsNote() const override { return true; }
    bool IsNoteOff() const override { return true; }
    bool IsStandalone() const override { return false; }
    bool IsPairedKind() const override { return true; }
    bool PassesFilter(const CEventListFilter& filter) const override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;

    CEventNoteOn* GetNoteOn() const { return m_pNoteOn; }
    int GetReleaseVelocity() const { return releaseByte(); }
    void SetReleaseVelocity(CUndoManager* undo, int velocity);
    // Queues the note-off unless a later one of the pitch is already queued.
    void QueueNoteOff(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel, int pitch,
                      int channelSource);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventNoteOffUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_pNoteOn, s.noteOn);
        visit(releaseByte(), s.releaseVelocity);
    }

private:
    friend class CEventNoteOn;
    // Clone, placed from the hint (see InsertClone).
    CMidiEvent* cloneNear(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset, CMidiEvent* hint) const;
    // The release velocity sits in a base kind byte, before the pointer.
    BYTE& releaseByte() { return m_kindByte0; }
    BYTE releaseByte() const { return m_kindByte0; }

    CEventNoteOn* m_pNoteOn = nullptr;
};

}  // namespace KE
