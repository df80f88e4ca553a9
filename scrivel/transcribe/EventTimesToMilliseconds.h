#pragma once
// Re-times every event of every track but the conductor from ticks to the
// milliseconds of the conductor's tempo map (negative results become 0), then
// deletes the conductor's tempo events: the form the meter inference reads.
namespace KE {

class CTrackList;
class CUndoManager;

void ConvertEventTimesToMilliseconds(CTrackList& tracks, CUndoManager* undo);

}  // namespace KE
