/*
 * Keeps the held notes sorted as they go down, and on a note-off weeds out those struck too late
 * or too softly. The released note itself is taken out by RemoveNote, not by the note-off call.
 */
#include "scrivel/chords/RecordChordNoteList.h"

namespace KE {

namespace {
constexpr DWORD kLateStrikeMs = 200;
constexpr int kSoftVelocityMargin = 20;
}  // namespace

void CRecordChordNoteList::RecordMidiNoteOnOrOff(bool on, int note, int velocity, DWORD time) {
    if (on) {
        auto it = m_notes.begin();
        while (it != m_notes.end() && it->note < note) ++it;
        if (it != m_notes.end() && it->note == note) return;
        m_notes.insert(it, SRecordChordNote{note, velocity, time});
        return;
    }
    if (m_notes.empty()) return;
    const DWORD now = m_clock->Now();
    int sum = 0;
    for (const SRecordChordNote& n : m_notes) sum += n.velocity;
    // Taken over all held notes, late ones included, before anything is dropped. Velocities 90, 80
    // and 40 average 70, so the limit is 50 and the 40 goes; a note exactly at the limit stays.
    const int average = sum / static_cast<int>(m_notes.size());
    // Unsigned difference: the clock wraps.
    m_notes.remove_if([&](const SRecordChordNote& n) {
        return DWORD(now - n.time) < kLateStrikeMs || n.velocity < average - kSoftVelocityMargin;
    });
}

void CRecordChordNoteList::RemoveNote(int note) {
    m_notes.remove_if([note](const SRecordChordNote& n) { return n.note == note; });
}

std::vector<int> CRecordChordNoteList::GetNoteNumbers() const {
    std::vector<int> out;
    out.reserve(m_notes.size());
    for (const SRecordChordNote& n : m_notes) out.push_back(n.note);
    return out;
}

}  // namespace KE
