#pragma once
// A chord symbol read from a MIDI file, kept until it becomes an engraved
// chord name. Not written to MIDI files.
#include <string>

#include "scrivel/events/EventLyric.h"

namespace KE {

class CEventChordName : public CMidiEvent {
    DECLARE_SERIAL(CEventChordName)
public:
    CEventChordName() = default;
    CEventChordName(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text,
                    bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsChordName() const override { return true; }
    void WriteToMidiFile(CMidiFile&, int, CTrackPlaybackState*) const override {}

    const std::string& GetText() const { return m_text; }
    void SetText(CUndoManager* undo, const std::string& text);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventTextUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_text, s.text);
    }

private:
    std::string m_text;
};

}  // namespace KE
