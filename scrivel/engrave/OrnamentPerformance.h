#pragma once
// What the ornament performances share: the written note or chord at the
// location and the notes they add.
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveNote;
class CTrack;
class CTrackMeasureSlice;
class CUndoManager;

class COrnamentPerformance {
public:
    // False (without a message) when the measure or slice at the location is missing.
    bool Begin(CTrack& track, const CLocation& at);

    CTrack& Track() const { return *m_track; }
    CTrackMeasureSlice* Slice() const { return m_slice; }
    const CLocation& At() const { return m_at; }
    // The highest note of the slice, or null.
    CEngraveNote* Top() const;
    // Begin, then Top: null when either finds nothing.
    CEngraveNote* BeginAtTop(CTrack& track, const CLocation& at);
    // The notes of the slice that do not continue a tie.
    std::vector<CEngraveNote*> Untied() const;
    const CKeySigDef& ConcertKey() const { return m_key; }
    // The location `ticks` after the performed one.
    CLocation After(LONG ticks) const;
    LONG TickAfter(LONG ticks) const;
    // A note of the given length `offset` ticks after the location, as the
    // replaced note plays it (voice, velocities); member count from the step.
    CEngraveNote* Add(CUndoManager* undo, const CEngraveNote& like, LONG offset, LONG length, int pitch,
                      int memberCount, LONG releaseTick) const;

private:
    CTrack* m_track = nullptr;
    CTrackMeasureSlice* m_slice = nullptr;
    CLocation m_at;
    CKeySigDef m_key;
};

}  // namespace KE
