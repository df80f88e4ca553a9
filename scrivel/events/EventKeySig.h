#pragma once
// A key signature of the conductor track: a count of accidentals and their
// kind (1 sharps, 4 flats), and the mode read from a MIDI file.
#include "scrivel/events/MidiEvent.h"

namespace KE {

class CConductor;

// Undo state: the event's, then count, kind and mode.
class CEventKeySigUndoSnapshot : public CEventUndoSnapshot {
public:
    std::int32_t count = 0;
    std::int32_t kind = 1;
    std::int32_t mode = 0;
};

class CEventKeySig : public CMidiEvent {
    DECLARE_SERIAL(CEventKeySig)
public:
    enum Mode { kMajor = 0, kMinor = 1 };

    CEventKeySig() = default;
    CEventKeySig(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int count, int kind, bool fromTail,
                 int mode = kMajor);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent* other) const override;
    // Only the conductor's key signatures reach a MIDI file.
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;

    int GetCount() const { return m_count; }
    int GetKind() const { return m_kind; }
    int GetMode() const { return m_mode; }
    void SetKey(CUndoManager* undo, int count, int kind);
    void SetMode(CUndoManager* undo, int mode);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventKeySigUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_count, s.count);
        visit(m_kind, s.kind);
        visit(m_mode, s.mode);
    }

private:
    std::int32_t m_count = 0;
    std::int32_t m_kind = 1;
    std::int32_t m_mode = kMajor;
};

// One key-signature event at the start of every measure whose key differs
// from the previous measure's (the key before measure 0 has no accidentals).
void CreateKeySignatureEventsFromMeasures(CUndoManager* undo, CConductor* conductor);

}  // namespace KE
