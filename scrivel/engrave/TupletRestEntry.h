#pragma once
// Entering a rest into a track's voice, plain or as the first member of a
// new tuplet: a triplet rest of 160 ticks opens a 480-tick triplet zone whose
// other members are rests, so that the tuplet fills its value.
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;
class CUndoManager;

// Clears the voice over [start, start + length) and writes a rest there;
// members 3 or 5 make it the first member of a tuplet zone of members times
// its length (0 a plain rest). Inside the caller's undo step; refusals raise
// the engine's error ("The new tuplet member cannot cross a barline." ...).
void EnterRest(CUndoManager* undo, CTrack& track, const CLocation& start, LONG length, int members, int voice);

}  // namespace KE
