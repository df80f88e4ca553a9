#pragma once
// A lyric syllable read from a MIDI file or recorded. "-" at the end
// continues the word, "/" starts a new line and "\" a new paragraph.
#include <string>
#include <vector>

#include "scrivel/events/MidiEvent.h"

namespace KE {

// Undo state of the text events (lyric, chord name): the event's, then the text.
class CEventTextUndoSnapshot : public CEventUndoSnapshot {
public:
    std::string text;
};

class CEventLyric : public CMidiEvent {
    DECLARE_SERIAL(CEventLyric)
public:
    CEventLyric() = default;
    CEventLyric(CUndoManager* undo, CEventStream* stream, std::int32_t tick, const std::string& text, bool fromTail);

    void Serialize(CArchive& ar) override;

    bool IsSameValue(const CMidiEvent* other) const override;
    CMidiEvent* Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const override;
    bool IsLyric() const override { return true; }
    void WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState* state) const override;

    const std::string& GetText() const { return m_text; }
    void SetText(CUndoManager* undo, const std::string& text);
    // Adds to the end in place: syllables of one tick gather here one by one.
    void AppendText(CUndoManager* undo, const std::string& text);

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

// The karaoke form of an engraved lyric's text, as MIDI files carry it: a
// trailing "-" is dropped, a trailing "/" or "\\" becomes a line feed or
// carriage return, any other text gets a space. When the text ends in two
// such marks the result is two events for one tick: the line end of the
// last mark alone first, then the rest.
std::vector<std::string> MakeKaraokeLyricTexts(const std::string& text);

}  // namespace KE
