#pragma once
// What the ornaments' engraving step asks of drawn chords and their heads;
// kept apart from the engraved ornament records, whose names for accidental
// codes clash with the note heads'.
#include "platform/core/Types.h"

namespace KE {

class CChord;

// Ties each head of `later` to the head of the same pitch in `earlier`,
// arched away from the earlier chord's stem; heads tied already keep their
// ties. Returns how many were made.
int TieOrnamentContinuation(CChord& earlier, CChord& later);

// The letter ('A'..'G') and staff step of the chord's top head as written;
// false without a head or a pitched clef.
bool GetTopHeadLetter(const CChord& chord, char& letter, int& step);

}  // namespace KE
