#pragma once
// A tempo change of the conductor track, in microseconds per quarter note.
#include "scrivel/events/EventContinuous.h"

namespace KE {

// Undo state: the event's, then the tempo.
class CEventTempoUndoSnapshot : public CEventUndoSnapshot {
public:
    std::int32_t tempo = 500000;
};

class CEventTempo : public CEventContinuous {
    DECLARE_SERIAL(CEventTempo)
public:
    CEventTempo() = default;
    // A tempo of 0 or less is an internal error.
    CEventTempo(CUndoManager* undo, CEventStream* stream, std::int32_t tick, std::int32_t tempo, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void SetDefaultValue(CUndoManager* undo) override;
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool IsTempo() const override { return true; }
    bool PassesFilter(const CEventListFilter& filter) const override;
    void ScaleTime(CUndoManager* undo, int divisor, int multiplier) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    void GetTypeName(std::string& text) const override { text = "Tempo"; }
    // Quarter notes per minute.
    int GetValue() const override;
    void SetValue(CUndoManager* undo, int value) override;
    bool ValidateContinuousEventValue(int value, std::string& error) const override;

    std::int32_t GetTempo() const { return m_tempo; }
    void SetTempo(CUndoManager* undo, std::int32_t tempo);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventTempoUndoSnapshot& s) {
        CEventContinuous::VisitSnapshotFields(visit, s);
        visit(m_tempo, s.tempo);
    }

private:
    std::int32_t m_tempo = 500000;
};

// The conductor's tempo scaling: between from and to every tempo is divided
// by the factor; the tempo after the range stays as it was.
void ScaleTempoInRange(CUndoManager* undo, CEventStream* conductorStream, float factor, std::int32_t from,
                       std::int32_t to);

}  // namespace KE
