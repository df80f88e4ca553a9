#pragma once
// A system-exclusive message: its own bytes (with the leading F0 and the
// final F7), or those of a named batch of the song.
#include <vector>

#include "scrivel/events/MidiEvent.h"

namespace KE {

class CNamedSysEx;
class CNamedSysExList;

// Undo state: the event's, then batch and data.
class CEventSysExUndoSnapshot : public CEventUndoSnapshot {
public:
    CNamedSysEx* batch = nullptr;
    std::vector<BYTE> data;
};

class CEventSysEx : public CMidiEvent {
    DECLARE_SERIAL(CEventSysEx)
public:
    CEventSysEx() = default;
    // No batch, no data.
    CEventSysEx(CUndoManager* undo, CEventStream* stream, std::int32_t tick, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent*) const override { return false; }
    bool IsChased() const override { return true; }
    bool HasValueChoices() const override { return true; }
    bool PassesFilter(const CEventListFilter& filter) const override;
    void Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) override;
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;
    bool GetColumnText(int column, SEventListCell& cell, std::string& text) const override;
    bool SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell, const std::string& text,
                       std::string& error) override;

    CNamedSysEx* GetBatch() const { return m_pBatch; }
    void SetBatch(CUndoManager* undo, CNamedSysEx* batch);
    // The bytes it sends: the batch's when named, else its own.
    const std::vector<BYTE>& GetBytes() const;
    void SetData(CUndoManager* undo, const BYTE* bytes, std::int32_t length);
    // Takes a copy of the batch's bytes and drops the reference.
    void Detach(CUndoManager* undo);
    // The name column's edit against the song's batches.
    bool SetBatchName(CUndoManager* undo, CNamedSysExList* list, const std::string& name, std::string& error);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventSysExUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_pBatch, s.batch);
        visit(m_data, s.data);
    }

private:
    CNamedSysEx* m_pBatch = nullptr;
    std::vector<BYTE> m_data;
};

}  // namespace KE
