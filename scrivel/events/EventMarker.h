#pragma once
// A marker text of a MIDI file, with five settings of its own.
#include <string>

#include "scrivel/events/EventLyric.h"

namespace KE {

// Undo state: the event's, then text and the five settings.
class CEventMarkerUndoSnapshot : public CEventTextUndoSnapshot {
public:
    std::int32_t settings[5] = {};
};

class CEventMarker : public CMidiEvent {
    DECLARE_SERIAL(CEventMarker)
public:
    CEventMarker() = default;
    CEventMarker(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text, bool fromTail);

    void Serialize(CArchive& ar) override;

    // Markers are never the same value: a merge keeps both.
    bool IsSameValue(const CMidiEvent*) const override { return false; }
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsStateEvent() const override { return true; }
    bool IsSameStateKind(const CMidiEvent* other) const override { return other && other->IsMarker(); }
    bool IsMarker() const override { return true; }
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;

    const std::string& GetText() const { return m_text; }
    void SetText(CUndoManager* undo, const std::string& text);
    std::int32_t GetSetting(int index) const { return (index >= 0 && index < 5) ? m_settings[index] : 0; }
    void SetFirstSettings(CUndoManager* undo, int a, int b, int c);
    void SetLastSettings(CUndoManager* undo, int d, int e);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEventMarkerUndoSnapshot& s) {
        CMidiEvent::VisitSnapshotFields(visit, s);
        visit(m_text, s.text);
        visit(m_settings, s.settings);
    }

private:
    std::string m_text;
    std::int32_t m_settings[5] = {};
};

}  // namespace KE
