#pragma once
// A key signature over a range of a track's measures, as the key tool sets it.
#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CUndoManager;

// Measures first..last (last clamped to the track's last measure) get the
// key, as a concert key or as the instrument's written key. The first measure
// takes the naturals flag (cancel the previous key); with the flag set, the
// measure after the range takes it as well. Returns the last measure set, or
// -1 when the track has no measure at first.
LONG SetKeySignatureOfMeasures(CTrack& track, CUndoManager* undo, LONG first, LONG last, int count, int kind,
                               bool concert, bool naturals);

}  // namespace KE
