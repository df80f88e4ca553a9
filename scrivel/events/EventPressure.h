/*
 * Declares the pressure event and the snapshot that holds its undo state. The event keeps a kind,
 * a key and a value on top of what the continuous event base stores, and VisitSnapshotFields pairs
 * each of them with its snapshot field. A field added to the event therefore needs a partner in
 * the snapshot and a line in that method, or undo would not restore it.
 */
#pragma once
// Key pressure (polyphonic after-touch) or channel pressure.
#include "scrivel/events/EventContinuous.h"

namespace KE {

// Undo state: the event's, then kind, key and value.
class CEventPressureUndoSnapshot : public CEventUndoSnapshot {
public:
    // The same number as kChannelPressure, so a new snapshot starts with the defaults of a new
    // event.
    std::int32_t kind = 1;
    BYTE key = 0;
    BYTE value = 0;
};

class CEventPressure : public CEventContinuous {
    DECLARE_SERIAL(CEventPressure)
public:
    // These numbers are written to archives by Serialize and compared with SContinuousKind's key,
    // so they must keep their values.
    enum Kind { kKeyPressure = 0, kChannelPressure = 1 };

    CEventPressure() = default;
    CEventPressure(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int kind, int key, int value,
                   bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void SetDefaultValue(CUndoManager* undo) override;
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool MatchesContinuousKind(const SContinuousKind& kind) const override;
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    // Pressure is not exported.
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override {}
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    void GetTypeName(std::string& text) const override;
    // Writes the key directly, with no PrepareModify; SetPressureKey is the way to change it as
    // part of an undoable edit.
    void SetKey(int key) override { m_key = BYTE(key); }
    void SetValue(CUndoManager* undo, int value) override;
    bool ValidateContinuousEventValue(int value, std::string& error) const override;
    int GetKey() const override { return m_key; }
    int GetValue() const override { return m_value; }

    int GetKind() const { return m_kind; }
    void SetPressureKey(CUndoManager* undo, int key);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // Base fields are visited first, then this class's own, each beside the snapshot field of the
    // same type.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventPressureUndoSnapshot& s) {
        CEventContinuous::VisitSnapshotFields(visit, s);
        visit(m_kind, s.kind);
        visit(m_key, s.key);
        visit(m_value, s.value);
    }

private:
    std::int32_t m_kind = kChannelPressure;
    BYTE m_key = 0;
    BYTE m_value = 0;
};

}  // namespace KE
