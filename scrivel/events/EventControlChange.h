/*
 * Declares the event for one controller change, kept in three fields that the event list,
 * playback, MIDI export and undo all work on. Code that handles continuous events in general
 * reaches the controller number through SetKey and GetKey, and the value through SetValue and
 * GetValue. For undo, CreateSnapshot supplies the holder and VisitSnapshotFields pairs each field
 * with its slot there.
 */
#pragma once
// A controller event. The high halves of 14-bit pairs (0..31 but volume and
// pan) hold their value scaled by 128, with the low half in the low seven bits.
#include "scrivel/events/EventContinuous.h"

namespace KE {

// Undo state: the event's, then controller, value and the older low half.
class CEventControlChangeUndoSnapshot : public CEventUndoSnapshot {
public:
    BYTE controller = 0;
    std::int32_t value = 0;
    std::int32_t legacyLowHalf = 0;
};

class CEventControlChange : public CEventContinuous {
    DECLARE_SERIAL(CEventControlChange)
public:
    CEventControlChange() = default;
    // Inserted into the stream (when given) from its tail or head.
    CEventControlChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int controller, int value,
                        bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void SetDefaultValue(CUndoManager* undo) override;
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool IsControlChange() const override { return true; }
    bool IsChased() const override { return true; }
    bool HasValueChoices() const override;
    bool GetValueChoicesText(int column, bool hex, std::string& text) const override;
    int GetCentreValue(int column, bool hex) const override;
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    void GetTypeName(std::string& text) const override;
    // Records nothing for undo itself, unlike SetValue, which is given the undo manager. The cast
    // keeps the low eight bits, so 300 would be stored as 44.
    void SetKey(int key) override { m_controller = BYTE(key); }
    void SetValue(CUndoManager* undo, int value) override;
    bool ValidateContinuousEventValue(int value, std::string& error) const override;
    int GetKey() const override { return m_controller; }
    int GetValue() const override { return m_value; }
    bool IsSwitch() const override;

    int GetController() const { return m_controller; }
    std::int32_t GetLegacyLowHalf() const { return m_legacyLowHalf; }

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // The base fields are visited first, then this class's own. A field added to the event needs a
    // slot in the snapshot and a line here, or undo will not bring it back.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventControlChangeUndoSnapshot& s) {
        CEventContinuous::VisitSnapshotFields(visit, s);
        visit(m_controller, s.controller);
        visit(m_value, s.value);
        visit(m_legacyLowHalf, s.legacyLowHalf);
    }

protected:
    int GetDisplayCentre(const SEventListCell& cell) const override;

    BYTE m_controller = 0;
    // Wider than a byte because of the scaled pairs: a high half of 64 with a low half of 5 is
    // held as 64 * 128 + 5 = 8197.
    std::int32_t m_value = 0;
    std::int32_t m_legacyLowHalf = 0;
};

}  // namespace KE
