#pragma once
// A pitch-bend change: 14 bits, 8192 the centre.
#include "scrivel/events/EventContinuous.h"

namespace KE {

class CEventRPNorNRPN;

// Undo state: the event's, then both bytes.
class CEventPitchBendUndoSnapshot : public CEventUndoSnapshot {
public:
    BYTE lsb = 0;
    BYTE msb = 64;
};

class CEventPitchBend : public CEventContinuous {
    DECLARE_SERIAL(CEventPitchBend)
public:
    CEventPitchBend() = default;
    CEventPitchBend(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int lsb, int msb, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void SetDefaultValue(CUndoManager* undo) override;
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    void GetTypeName(std::string& text) const override { text = "Pitch Bend"; }
    // msb × 128 + lsb − 8192, −8192..8191.
    int GetValue() const override { return m_msb * 128 + m_lsb - 8192; }
    void SetValue(CUndoManager* undo, int value) override;
    // Over the real range 0..16383.
    bool ValidateContinuousEventValue(int value, std::string& error) const override;

    int GetLsb() const { return m_lsb; }
    int GetMsb() const { return m_msb; }
    void SetBytes(CUndoManager* undo, int lsb, int msb);

    // The pitch-bend sensitivity event in force (the last registered
    // parameter 0 at or before the event in its stream), null for the default.
    const CEventRPNorNRPN* GetSensitivityEvent() const;
    // The sensitivity in cents (200 by default).
    int GetSensitivityCents() const;

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventPitchBendUndoSnapshot& s) {
        CEventContinuous::VisitSnapshotFields(visit, s);
        visit(m_lsb, s.lsb);
        visit(m_msb, s.msb);
    }

protected:
    int GetDisplayCentre(const SEventListCell& cell) const override { return cell.Hex() ? 0 : 8192; }

private:
    BYTE m_lsb = 0;
    BYTE m_msb = 64;
};

}  // namespace KE
