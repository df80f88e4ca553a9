#pragma once
// MusicXmlStaffMap: the MusicXML importer's table of staves. Each score part
// has a track of its own (staff 1); a part of several staves gets one more
// track per extra staff, placed after the track of the staff before it. The
// table keeps, per staff, how far the current measure has been filled and
// the clef and key in force.
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Clef.h"

namespace KE {

class CSong;
class CTrack;

class MusicXmlStaffMap {
public:
    struct Staff {
        CTrack* partTrack = nullptr;
        LONG staffNumber = 1;
        CTrack* staffTrack = nullptr;
        // Furthest position reached in the current measure, in divisions; -1 at its start.
        long long cursor = -1;
        LONG clef = kClefTreble;
        LONG keyCount = 0;
        // 1 sharps, 4 flats, 0 none yet.
        LONG keyKind = 0;
        // From the written pitch to the sounding one: semitones and letters.
        LONG transposeSemitones = 0;
        LONG transposeSteps = 0;
        // The track's own transposition is set once, by the first transpose read.
        bool trackTransposed = false;
        // A staff of its own for the notes of further voices that the song's
        // two voices of this staff have no room for, and back.
        Staff* overflow = nullptr;
        Staff* overflowOf = nullptr;
    };

    explicit MusicXmlStaffMap(CSong& song) : m_song(song) {}

    // Staff 1 of a new part.
    Staff& AddPart(CTrack* partTrack);
    // The staff of the part, made (with its track) when missing; null when
    // the number is out of range.
    Staff* GetStaff(CTrack* partTrack, LONG staffNumber);
    // Every staff of the part, in staff order (a staff's overflow after it).
    std::vector<Staff*> StavesOf(CTrack* partTrack);
    // The staff's overflow staff, made (with its track, right after the
    // staff's, with its clef and key) when missing.
    Staff& GetOverflow(Staff& staff);
    // Sets the staff's current clef and key on its track measure (made when missing).
    void ApplyToMeasure(Staff& staff, LONG measureIndex);

    // The most staves one part may have.
    static constexpr LONG kMaxStavesPerPart = 16;

private:
    CSong& m_song;
    // Records are never moved: their addresses are handed out.
    std::vector<std::unique_ptr<Staff>> m_staves;
};

}  // namespace KE
