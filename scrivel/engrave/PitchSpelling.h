#pragma once
// How every note of a staff measure is written: a letter (its staff
// position) and an accidental for its pitch. Each cell of the measure gets a
// few candidate spellings; candidates are scored by how well their notes
// agree with each other, with the neighbouring cells and with the key, and
// the best-scoring route through the measure wins. Explicit spellings, ties
// and the accidentals actually shown follow (ShownAccidentals.h).
//
// Accidental codes: 1 sharp, 2 double sharp, 3 natural, 4 flat, 5 double
// flat; 9 to 13 courtesy; 16 none; 17 to 21 in force but not shown; 33 to 37
// tied over the barline; 41 to 45 on a staff that never shows accidentals.
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/engrave/WrittenMeasure.h"
#include "scrivel/foundation/KeySigDef.h"

namespace KE {

// The key context of one measure: tonic and, for each of the 21 spelling
// positions, its letter (C 0 .. B 6) and absolute accidental in this key.
class CSpellingKey {
public:
    void SetKey(LONG count, LONG kind);
    int GetTonic() const { return m_tonic; }
    int GetTonicLetter() const { return m_tonicLetter; }
    int GetCount() const { return m_count; }
    // 1 sharps, 4 flats, 3 none.
    int GetKind() const { return m_kind; }
    int GetLetter(int position) const { return m_letter[position]; }
    int GetAccidental(int position) const { return m_accidental[position]; }

private:
    int m_tonic = 0;
    int m_tonicLetter = 0;
    int m_count = 0;
    int m_kind = 3;
    int m_letter[21] = {};
    int m_accidental[21] = {};
};

// An octave line over part of the measure: the written pitch is the sounding
// pitch plus the shift (-12, +12 or -24) from `from` to `to` (both included).
// A transposing staff shown as written is a range over the whole measure
// whose shift is its written interval (+2 for a B-flat instrument). The
// shifts of the ranges covering a note add up.
struct SOctaveRange {
    LONG from = 0;
    LONG to = 0;
    int shift = 0;
};

struct SSpellingContext {
    // The key the measure shows.
    CKeySigDef key;
    std::vector<SOctaveRange> octaveLines;
    // "Show accidentals in parentheses that are not normally displayed".
    bool parenthesisedAccidentals = false;
};

// The candidate spellings of one cell, as sets of positions, and how they
// were chosen; exposed for tests and for the chord-symbol respelling.
struct SSpellingCandidates {
    int pitchClassSet = 0;  // 12 bits, relative to the tonic
    int pitchClassCount = 0;
    std::vector<int> candidates;  // 21-bit position masks
};
SSpellingCandidates ChooseSpellingCandidates(int pitchClassSet);

// Spells every note head of the measure: staff position, accidental code
// (then explicit spellings, ties and shown accidentals) and octave shift.
void SpellStaffMeasure(SWrittenMeasure& measure, const SSpellingContext& context);

// The pitch written on the degree (letter steps above the key's tonic
// letter): its accidental code and the staff position of that letter nearest
// the incoming one. False (and the position still moved) when the letter
// cannot write the pitch.
bool SpellWithKeyDegree(int pitch, int degree, const CKeySigDef& key, LONG clef, int& accidental, int& staffPosition);
// The degree of a staff position's letter above the key's tonic letter.
int GetKeyDegreeOfStaffPosition(int staffPosition, const CKeySigDef& key, LONG clef);
// The same pitch written on the next letter up (or down); false when no
// accidental can do that.
bool RespellByLetter(LONG clef, bool upward, int& staffPosition, int& accidental);

// The written step (octave × 7 + letter) of a staff position under the clef.
inline LONG StepOfStaffPosition(int staffPosition, LONG clef) { return GetStaffPositionForClef(staffPosition, clef); }

}  // namespace KE
