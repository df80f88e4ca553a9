#pragma once
// CChordKeyboardInput: what the chord-name tool does with the MIDI messages
// of a keyboard. Notes going down are collected; at the first release the
// held notes are named. The messages come through this plain feed so that
// any MIDI input (the sequencer's, a test's loopback port) can drive it.
#include "platform/core/Clock.h"
#include "platform/core/Types.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/RecordChordNoteList.h"

namespace KE {

class CChordKeyboardInput {
public:
    explicit CChordKeyboardInput(const CClock& clock = CClock::System()) : m_list(clock) {}

    // A short message packed as status | data 1 << 8 | data 2 << 16. True
    // when it named a chord (then the held list is emptied). A release that
    // names nothing takes its note out of the list, so that notes let go
    // before the chord do not count in it.
    bool OnShortMessage(DWORD message, CChordNameFormat& chord);
    bool OnNote(bool down, int note, int velocity, CChordNameFormat& chord);

    const CRecordChordNoteList& GetHeldNotes() const { return m_list; }
    void Reset() { m_list.Clear(); }

private:
    CRecordChordNoteList m_list;
};

}  // namespace KE
