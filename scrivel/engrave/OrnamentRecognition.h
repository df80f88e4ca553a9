#pragma once
// Recognition of ornaments in transcribed notes: a fast run of at least
// eight short notes that repeats one pitch, alternates two close pitches or
// alternates two chords becomes a tremolo, a trill or a two-chord tremolo
// laid over the notes, which stay as they are.
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;
class CUndoManager;

// Measure by measure over [from, to]. A drum track gets no trills.
void RecognizeOrnaments(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to, bool findTrills,
                        bool findTremolos);

}  // namespace KE
