#pragma once
// CRecordChordNoteList: the notes held on a MIDI keyboard while a chord is
// being played for the chord-name tool, lowest first, each note once, with
// the velocity and the clock time it went down. The clock is the one the
// list was made with, so tests can drive it with a manual clock.
#include <list>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Types.h"

namespace KE {

struct SRecordChordNote {
    int note = 0;      // MIDI note number 0..127
    int velocity = 0;  // 1..127
    DWORD time = 0;    // ms of the list's clock when the note went down
};

class CRecordChordNoteList {
public:
    explicit CRecordChordNoteList(const CClock& clock = CClock::System()) : m_clock(&clock) {}

    // On: the note joins the list unless it is held already (the time is
    // when it went down). Off: the arguments are not used; notes struck in
    // the last 200 ms, and notes far softer than the average, are dropped,
    // since they are slips of the hand rather than part of the chord.
    void RecordMidiNoteOnOrOff(bool on, int note, int velocity, DWORD time);
    // The note is no longer held.
    void RemoveNote(int note);
    void Clear() { m_notes.clear(); }

    int GetCount() const { return static_cast<int>(m_notes.size()); }
    const std::list<SRecordChordNote>& GetNotes() const { return m_notes; }
    // The note numbers, ascending.
    std::vector<int> GetNoteNumbers() const;
    const CClock& GetClock() const { return *m_clock; }

private:
    const CClock* m_clock;
    std::list<SRecordChordNote> m_notes;
};

}  // namespace KE
