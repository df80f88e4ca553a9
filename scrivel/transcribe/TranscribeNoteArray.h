#pragma once
// The played notes of a track (or of the whole song) gathered for one
// transcription run, in stream order, each with its work times: onset and
// release in milliseconds of real time (through the conductor's tempo map at
// scale 1.0), or in ticks when gathered without the tempo map.
//
// The work times live here, beside the note pointers, rather than on the
// events: gathering reads the song and changes nothing in it.
#include <cstdint>
#include <vector>

namespace KE {

class CEventNoteOn;
class CTrack;
class CTrackList;

struct STranscribeNote {
    CEventNoteOn* note = nullptr;
    std::int32_t workStart = 0;
    std::int32_t workEnd = 0;
    std::int32_t tick = 0;     // the note-on's tick
    std::int32_t endTick = 0;  // its note-off's tick (tick + 1 when it has none)
    int pitch = 0;
    int velocity = 0;
    // Cleared when the note merged into an earlier one of its pitch.
    bool cleared = false;
};

class CTranscribeNoteArray {
public:
    // Every note-on of the track's stream that belongs to the track.
    void GatherTrackNotes(const CTrack* track, bool withTempoMap);
    // The same over every track of the list but the conductor, merged by
    // tick (earlier tracks first within one tick).
    void GatherSongNotes(const CTrackList* tracks, bool withTempoMap);

    int GetSize() const { return static_cast<int>(m_notes.size()); }
    STranscribeNote& operator[](int i) { return m_notes[i]; }
    const STranscribeNote& operator[](int i) const { return m_notes[i]; }
    std::vector<STranscribeNote>& GetNotes() { return m_notes; }
    const std::vector<STranscribeNote>& GetNotes() const { return m_notes; }

private:
    void appendTrack(const CTrack* track);
    void setWorkTimes(const CTrack* conductor, bool withTempoMap);

    std::vector<STranscribeNote> m_notes;
};

}  // namespace KE
