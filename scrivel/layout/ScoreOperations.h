#pragma once
// The score operations that need the laid-out pages: invalidating the layout
// after a song-wide change, marking the measures whose layout must be redone,
// extra horizontal space, counting time columns, the transposition the part
// shows, controller values at the first staff measures of a page, and
// removing staves. The score root lies below the layout, so they live here
// and take the score.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CLayoutDC;
class CLayoutHooks;
class CScore;
class CSong;
class CTrack;

// After a change of the whole song from a measure on: the layout from that
// measure is invalid, the pages from its page go, and every measure of every
// track is to be engraved again.
void RepaginateAfterSongChange(CScore& score, LONG measure);

// Marks the laid-out measures whose conductor measure or a shown track's
// measure needs engraving as changed for layout; `first` gets the first one
// marked (-1 for none). Returns the last measure looked at.
LONG MarkChangedMeasuresForLayout(CScore& score, LONG& first);

// Extra horizontal space in a measure between two positions (undoable).
void AdjustHorizontalSpace(CScore& score, LONG amount, LONG measure, const CSlice& from, const CSlice& to);

// The laid-out time columns at real positions from `from` up to, not
// including, `to`.
LONG CountSlicesInRange(CScore& score, const CLocation& from, const CLocation& to);

// While the part shows transposed pitches: the transposition all its shown
// tracks share; 0 otherwise, when they differ or when there is none.
LONG GetTransposedDisplayOffset(CScore& score);

// For each shown track of the part, the value of its last event of the class
// (and controller number) before its first staff measure on the page holding
// the location, or before the location when the track has no staff there;
// the track caches event and value. Tempo asks the conductor once.
void ApplyToVisibleTracksAt(CScore& score, const CLocation& location, const CRuntimeClass* eventClass, LONG number);

// Deletes the staves of a track, or of every track not in the list, from
// every system of the score.
void RemoveTrackStaves(CScore& score, const CTrack* track);
void RemoveStavesNotInList(CScore& score, const std::vector<const CTrack*>& keep);

// New page texts on every page (after the song's headers or footers changed),
// the selection cleared first since it may hold old ones. Null hooks make
// none.
void RebuildAllPageTexts(CScore& score, CLayoutDC* dc, bool pageView, CLayoutHooks* hooks);

}  // namespace KE
