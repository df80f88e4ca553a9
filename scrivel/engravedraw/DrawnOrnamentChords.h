#pragma once
// What the ornaments' engraving step asks of drawn chords and their heads;
// kept apart from the engraved ornament records, whose names for accidental
// codes clash with the note heads'.
#include "platform/core/Types.h"

#include <vector>

namespace KE {

class CChord;
class CEngraveNoteLink;

// Ties each head of `later` to the head of the same pitch in `earlier`,
// arched away from the earlier chord's stem; heads tied already keep their
// ties. Returns how many were made.
int TieOrnamentContinuation(CChord& earlier, CChord& later);

// The letter ('A'..'G') and staff step of the chord's top head as written;
// false without a head or a pitched clef.
bool GetTopHeadLetter(const CChord& chord, char& letter, int& step);

// Heads the drawn measure made without a note (a note shown away from its
// own place) are bound, in their order, to the notes given (a null note
// leaves its head as it is), and take their place in the chord by pitch.
// Returns how many heads had no note.
int BindUnboundHeads(CChord& chord, const std::vector<CEngraveNoteLink*>& notes);

}  // namespace KE
