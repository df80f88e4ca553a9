/*
 * Turns packed MIDI messages into a named chord at key release. OnShortMessage decodes; OnNote
 * keeps the held notes in m_list between calls.
 */
#include "scrivel/chords/ChordKeyboardInput.h"

#include "scrivel/chords/ChordNoteMatcher.h"

namespace KE {

bool CChordKeyboardInput::OnShortMessage(DWORD message, CChordNameFormat& chord) {
    const int status = int(message & 0xf0);
    const int note = int((message >> 8) & 0x7f);
    const int velocity = int((message >> 16) & 0x7f);
    // By MIDI convention a note-on with velocity 0 is a release.
    if (status == 0x90) return OnNote(velocity > 0, note, velocity, chord);
    if (status == 0x80) return OnNote(false, note, velocity, chord);
    return false;
}

bool CChordKeyboardInput::OnNote(bool down, int note, int velocity, CChordNameFormat& chord) {
    if (down) {
        m_list.RecordMidiNoteOnOrOff(true, note, velocity, m_list.GetClock().Now());
        return false;
    }
    // Naming a chord cleared the list, so its remaining key releases end here.
    if (m_list.GetCount() == 0) return false;
    m_list.RecordMidiNoteOnOrOff(false, note, velocity, 0);
    if (CChordNoteMatcher::FindBestChordMatchingNoteList(m_list, chord)) {
        m_list.Clear();
        return true;
    }
    m_list.RemoveNote(note);
    return false;
}

}  // namespace KE
