#pragma once
// A registered (controller 101) or non-registered (controller 99) parameter
// number with its data-entry value, as one event. The data value keeps the
// stored form: data-entry high byte × 128 + low byte.
#include "scrivel/events/EventControlChange.h"

namespace KE {

// Undo state: the control change's, then data value and the low-half wait.
class CEventRPNorNRPNUndoSnapshot : public CEventControlChangeUndoSnapshot {
public:
    std::int32_t dataValue = 0;
    std::int32_t awaitingLowHalf = 0;
};

class CEventRPNorNRPN : public CEventControlChange {
    DECLARE_SERIAL(CEventRPNorNRPN)
public:
    CEventRPNorNRPN() = default;
    CEventRPNorNRPN(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int controller, int parameter,
                    int dataValue, bool awaitingLowHalf, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void SetDefaultValue(CUndoManager* undo) override;
    bool HasValueChoices() const override { return true; }
    bool GetValueChoicesText(int column, bool hex, std::string& text) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;
    void GetTypeName(std::string& text) const override { text = IsRegistered() ? "RPN" : "NRPN"; }

    bool IsRegistered() const { return GetController() == 101; }
    int GetParameter() const { return GetValue(); }
    void SetParameter(CUndoManager* undo, int parameter) { SetValue(undo, parameter); }
    int GetDataValue() const { return m_dataValue; }
    void SetDataValue(CUndoManager* undo, int value);
    bool IsAwaitingLowHalf() const { return m_awaitingLowHalf != 0; }
    void SetAwaitingLowHalf(CUndoManager* undo, bool awaiting);
    // Registered: the parameter's name, or "RPN param %i"; non-registered: "NRPN param".
    std::string GetParameterName() const;
    // Pitch-bend sensitivity in cents: semitones in the high byte, cents in the low one.
    int GetSensitivityCents() const { return (m_dataValue >> 7) * 100 + (m_dataValue & 0x7f); }

    // The registered parameters' choice list: each name followed by " (%i)".
    static const std::string& GetRpnNameList();

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventRPNorNRPNUndoSnapshot& s) {
        CEventControlChange::VisitSnapshotFields(visit, s);
        visit(m_dataValue, s.dataValue);
        visit(m_awaitingLowHalf, s.awaitingLowHalf);
    }

private:
    std::int32_t m_dataValue = 0;
    std::int32_t m_awaitingLowHalf = 0;
};

}  // namespace KE
