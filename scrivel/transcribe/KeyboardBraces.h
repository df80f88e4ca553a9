#pragma once
// The braces a MIDI import puts over keyboard parts: the two hands a split
// made of one track, and two neighbouring tracks that already are a piano's
// right and left hand. Each pair becomes a brace group of the song, named
// once for the instrument, so that its staves read as one grand staff.
#include <string>
#include <utility>
#include <vector>

namespace KE {

class CSong;
class CTrack;
class CUndoManager;

enum class EHand { None, Right, Left };

// The hand a track's name ends in ("Piano RH", "Right hand", "R.H.").
EHand HandOfName(const std::string& name);
// The name without its hand and the separators before it ("Piano RH" ->
// "Piano"); empty when the name says only the hand.
std::string NameWithoutHand(const std::string& name);

// Two tracks, the upper above the lower, that sound like one piano played
// with two hands: both say piano by name or by program (a track named for
// something else is not taken for a piano whatever its program), they share
// the sound or name their hands, and the upper lies in treble range over a
// lower one in bass range.
bool IsTwoTrackPiano(const CTrack& upper, const CTrack& lower);

// Braces each split pair (right, left) and each two-track piano of the
// current part's shown staves whose tracks belong to no group yet.
void AddKeyboardBraces(CSong& song, CUndoManager* undo, const std::vector<std::pair<CTrack*, CTrack*>>& splitPairs);

}  // namespace KE
