#pragma once
// CChordVoicing: a chord name's notes, for the chord builder's preview staff
// and for auditioning a chord. Spelled note keys keep letter and accidental:
// octave x 36 + pitch-name code. Chord members lie an octave above middle C
// from the root up, extensions an octave higher, the bass two octaves below.
// A voicing never sounds one MIDI note twice.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CChordNameFormat;

class CChordVoicing {
public:
    // The MIDI note of a spelled note key.
    static int MidiNoteOfKey(WORD key);
    static int PitchNameCodeOfKey(WORD key) { return key % 36; }
    // The letter (C 0 .. B 6) of a pitch-name code; -1 outside 0..35.
    static int LetterOfPitchNameCode(int code);

    // The code `member` (spelled relative to C) names above the root code,
    // counted by letters and by pitch classes; 37 when no spelling fits.
    static int AddSpelledInterval(int root, int member);

    // Appends the chord's keys: members, fifth, ninth, eleventh, thirteenth,
    // then the bass. removeBassClass drops members of the bass's pitch
    // class; dropBassOctave puts the bass an octave lower when it would
    // reach the lowest member.
    static void BuildSpelledChordNotes(const CChordNameFormat& chord, std::vector<WORD>& keys, bool removeBassClass,
                                       bool dropBassOctave);
    // The same keys as MIDI notes, in the same order.
    static void BuildChordMidiNotes(const CChordNameFormat& chord, std::vector<int>& notes, bool removeBassClass,
                                    bool dropBassOctave);

    // The root and the bass take the spelling of a written note (letter
    // 'A'..'G', accidental code 1 sharp, 4 flat, else natural) when it has
    // their pitch class; true when either changed.
    static bool AdoptSpellingFromNote(CChordNameFormat& chord, char letter, LONG accidental);
};

}  // namespace KE
