#pragma once
// A MIDI-file event the program does not interpret (cue points, SMPTE
// offsets, channel and port prefixes, XF texts, sequencer-specific data),
// kept to be written back unchanged.
#include <vector>

#include "scrivel/events/MidiEvent.h"

namespace KE {

class CKeySigDef;

// The stored length is a signed 16-bit word: longer data cannot be kept.
constexpr std::int32_t kMaxPassThroughLength = 32767;
constexpr std::int32_t kPassThroughTooLongError = 17241;

// Undo state: the event's, then type and data.
class CEventPassThroughUndoSnapshot : public CEventUndoSnapshot {
public:
    std::int8_t type = 0;
    std::vector<BYTE> data;
};

class CEventPassThrough : public CMidiEvent {
    DECLARE_SERIAL(CEventPassThrough)
public:
    CEventPassThrough() = default;
    // Copies the bytes. Data longer than kMaxPassThroughLength is refused
    // with engine error kPassThroughTooLongError before anything is made.
    CEventPassThrough(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int type, std::int32_t length,
                      const BYTE* bytes, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent* other) const override;
    bool IsSysExPassThrough() const override { return GetType() == 0xF0; }
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;

    // The meta-event type (0..255; 0xF0 for raw SysEx data).
    int GetType() const { return BYTE(m_type); }
    std::int32_t GetLength() const { return std::int32_t(m_data.size()); }
    const std::vector<BYTE>& GetData() const { return m_data; }

    // Length 7 and bytes beginning 43 7B 01.
    bool IsXfChord() const;
    // Rewrites the root byte of an XF chord transposed by the interval and spelled in the key.
    void TransposeXfChord(CUndoManager* undo, int interval, const CKeySigDef& key);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventPassThroughUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_type, s.type);
        visit(m_data, s.data);
    }

private:
    std::int8_t m_type = 0;
    std::vector<BYTE> m_data;
};

}  // namespace KE
