#pragma once
// Lyrics that stand where the track has no note (after an edit moved the
// notes, or an import placed the words by time) move onto the nearest note
// that has no lyric, when it lies within the limits given in ticks.
#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CUndoManager;

// The number of lyrics moved (or, counting only, that would move).
int AttachLyricsToNearNotes(CTrack& track, CUndoManager* undo, LONG leftLimit, LONG rightLimit, bool countOnly);

}  // namespace KE
