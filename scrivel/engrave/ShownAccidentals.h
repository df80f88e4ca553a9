#pragma once
// Which accidentals a reader sees once every note of a staff measure has its
// letter and absolute accidental: the user's explicit spellings and courtesy
// accidentals, tied notes following their first note, and the usual rule
// that an accidental stays in force on its line or space until the barline,
// a key-signature accidental is not repeated, and a note tied over the
// barline does not repeat its accidental.
#include "scrivel/engrave/WrittenMeasure.h"
#include "scrivel/foundation/KeySigDef.h"

namespace KE {

struct SShownAccidentalsContext {
    CKeySigDef key;
    bool parenthesisedAccidentals = false;
};

// The accidental a key gives a letter (C 0 .. B 6): 1 sharp, 4 flat, 3 natural.
int GetKeyAccidentalForLetter(const CKeySigDef& key, int letter);
// Display forms of a code: hidden (16 + alteration), courtesy (8 +) and tied
// over the barline (32 +); 16 stays 16.
int HiddenAccidental(int code);
int CourtesyAccidental(int code);
int TiedOverAccidental(int code);

void ApplyTiesAndCourtesyAccidentals(SWrittenMeasure& measure, const SShownAccidentalsContext& context);
void ResolveMeasureAccidentals(SWrittenMeasure& measure, const SShownAccidentalsContext& context);

}  // namespace KE
