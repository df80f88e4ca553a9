#pragma once
// A change of a track's sound in the middle of a song: bank and program, a
// key switch, or a channel switch. It sounds one tick before the earliest
// note written at its engraved counterpart's place.
#include <string>

#include "scrivel/events/MidiEvent.h"

namespace KE {

class CEventEngraving;

// Undo state: the event's, then the typed value, program, name and engraved
// counterpart.
class CEventInstrumentSoundChangeUndoSnapshot : public CEventUndoSnapshot {
public:
    std::int32_t type = 0;
    WORD value = 0;
    BYTE program = 0;
    std::string name;
    CEventEngraving* engraved = nullptr;
};

class CEventInstrumentSoundChange : public CMidiEvent {
    DECLARE_SERIAL(CEventInstrumentSoundChange)
public:
    enum Type { kBankProgram = 0, kKeySwitch = 1, kChannelSwitch = 2 };

    CEventInstrumentSoundChange() = default;
    // value: the bank (type 0), key (1) or channel (2). Inserted from the hint
    // when given, else from the tail.
    CEventInstrumentSoundChange(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int type, int value,
                                int program, CEventEngraving* engraved, CMidiEvent* hint);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    void Delete(CUndoManager* undo) override;
    void ReleaseEngraved(CUndoManager* undo) override;
    std::int32_t GetTime() const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool IsChased() const override { return true; }
    bool IsSkippedByRangeCopy() const override { return true; }
    COndrel* GetDrawnObject() const override;
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;
    virtual int GetProgram() const { return m_program; }

    int GetType() const { return m_type; }
    int GetBank() const { return m_value; }
    int GetKey() const { return m_value & 0xff; }
    int GetChannel() const { return m_value; }
    const std::string& GetName() const { return m_name; }
    CEventEngraving* GetEngraved() const { return m_pEngraved; }
    // "Bank / Program", "Key Switch", "Channel Switch".
    const char* GetTypeText() const;

    void SetBankProgram(CUndoManager* undo, int bank, int program);
    void SetKeySwitch(CUndoManager* undo, int key);
    void SetChannelSwitch(CUndoManager* undo, int channel);
    void SetName(CUndoManager* undo, const std::string& name);
    void SetEngraved(CUndoManager* undo, CEventEngraving* engraved);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventInstrumentSoundChangeUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_type, s.type);
        visit(m_value, s.value);
        visit(m_program, s.program);
        visit(m_name, s.name);
        visit(m_pEngraved, s.engraved);
    }

private:
    std::int32_t m_type = kBankProgram;
    WORD m_value = 0;
    BYTE m_program = 0;
    std::string m_name;
    CEventEngraving* m_pEngraved = nullptr;
};

}  // namespace KE
