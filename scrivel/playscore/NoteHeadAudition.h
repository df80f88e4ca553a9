#pragma once
// The note audition of drawn note heads and chords: each head sounds on its
// own track's device, channel and sound through the program's player.
#include <vector>

namespace KE {

class CChord;
class CNoteAuditionPlayer;
class CNoteHead;

// In list order; a head that cannot be read ends the list there. False when
// nothing sounds.
bool PlayNoteHeads(CNoteAuditionPlayer& player, const std::vector<CNoteHead*>& heads, int volumeScale,
                   unsigned durationMs);
// The chord's heads.
bool PlayChord(CNoteAuditionPlayer& player, const CChord& chord, int volumeScale, unsigned durationMs);

}  // namespace KE
