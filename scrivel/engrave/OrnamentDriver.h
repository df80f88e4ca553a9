#pragma once
// The ornament driver: lays an engraved ornament over a stretch of a track's
// played notes, one piece per written part of the notes (the pieces after
// the first are its continuation pieces), and the conversion of a written
// note or chord into an ornament's performance as one undoable step.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;
class CTrackMeasureSlice;
class CUndoManager;

struct SOrnamentRecord {
    CLocation start;
    // Where the first piece hangs: the start, or a split point inside the
    // range when the pieces of an existing ornament are made again.
    CLocation anchor;
    CLocation end;
    int type = 0;
    int trillApply = 0;
    int upper = 16;
    int lower = 16;
    // Set by the driver for each piece it makes.
    bool direct = false;
};

// False on a refusal (the engine's last error says why, when there is one).
bool AddEngraveOrnament(CUndoManager* undo, CTrack& track, const SOrnamentRecord& record);

// Performs the note or chord at the location and lays the ornament over the
// figure inside a transaction of its own on the manager; on a refusal the
// transaction is rolled back and the song is as before.
bool MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(CUndoManager& undo, CTrack& track, const CLocation& at,
                                                            int type, int upper, int lower, LONG resolution);

// The step must be a note value; zones of another tuplet kind over
// [from, to) turn it into the same value under their tuplet. False when it
// is no note value or two zones ask for different steps.
bool FitStepToTupletZones(CTrack& track, LONG& step, const CLocation& from, const CLocation& to);

// The slice at the location, neither measure nor slice created.
CTrackMeasureSlice* FindExistingSlice(CTrack& track, const CLocation& at);

}  // namespace KE
