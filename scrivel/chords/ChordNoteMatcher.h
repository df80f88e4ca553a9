#pragma once
// CChordNoteMatcher: names a chord from the notes held on a keyboard. Every
// entry of the suffix table is tried on the notes in root position and with
// the lowest one or two notes moved up an octave (an inversion undone); the
// best score wins, ties going to the earlier entry and the smaller rotation.
#include <array>
#include <vector>

#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordSuffixTables.h"

namespace KE {

class CRecordChordNoteList;

class CChordNoteMatcher {
public:
    // Semitones above the root, -1 where absent: root, third, suspended
    // fourth, fifth, sixth or seventh, ninth, eleventh, thirteenth.
    using Intervals = std::array<int, 8>;
    static Intervals GetStructureIntervals(const CChordNameFormat& structure);

    // The score of the entry's structure for the ascending notes with the
    // lowest `rotation` (0..2) notes moved up an octave. Writes the root and
    // bass it assumed into the entry's own format.
    static int ScoreNoteList(ChordSuffixEntry& entry, const std::vector<int>& notes, int rotation);

    // False, `chord` untouched, for fewer than three notes; else root, bass
    // and structure of the best entry (valid stays 0).
    static bool FindBestChordMatchingNoteList(const CRecordChordNoteList& list, CChordNameFormat& chord);
    static bool FindBestChordMatchingNotes(const std::vector<int>& notes, CChordNameFormat& chord);
};

}  // namespace KE
