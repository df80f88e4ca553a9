#pragma once
// The drawn twins of the objects attached to the slices of a track measure:
// lyrics, spellings, sound changes, dynamic marks and fingerings on the
// track's own staff; tempo texts, markers, rehearsal and style marks (kept by the
// conductor) on the staves their cells choose. The engraving pass drops a
// measure's twins and makes them again whenever it engraves that measure, so
// handles to them find the new twins at the same places.
#include <vector>

#include "platform/core/Types.h"

namespace KE {

class CEngravingFilter;
class CScore;
class CStaffDescription;
class CTrack;
class CTrackMeasure;
class CUndoManager;

// Deletes, in every staff measure of the measure index, the drawn twins of
// the track's slice objects and those whose engraved object went away.
// Returns how many it deleted. With `twinless`, a pass that clears track
// after track skips a measure whose staves it found holding no twin at all
// (and marks those it finds so); it must clear the mark where it makes one.
int ClearDrawnSliceObjects(CScore& score, const CTrack& track, LONG measure, std::vector<bool>* twinless = nullptr);

// Whether the staff measure holds a drawn twin.
bool HoldsSliceObjectTwin(const class CMeasure& measure);

// Makes the drawn twin of every slice object of the track measure that the
// staff description and the filter do not hide, slices and objects in order.
// Returns how many were made.
int BuildDrawnSliceObjects(CScore& score, CTrack& track, CTrackMeasure& measure, const CStaffDescription* staff,
                           const CEngravingFilter& filter, CUndoManager* undo);

// Whether the cell is a drawn twin of a slice object (the kinds above).
bool IsSliceObjectTwin(const class CCell& cell);

}  // namespace KE
