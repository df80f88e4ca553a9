#pragma once
// Applies a user's beam group to the beams of a written measure after the
// beaming step: join two chords, break the beam between them, or make or
// change the lines between them. A group that no longer fits the chords
// (missing, rests, not beamable together, or asking the impossible) is to be
// deleted by the caller, so a stale beaming disappears.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

class CTrackMeasure;

enum class EBeamGroupResult { applied, unchanged, deleteGroup };

// `first` and `second` are the chords the group names (-1 when missing);
// kind and count are the group's (kinds 0 to 3; others an internal error).
EBeamGroupResult ApplyBeamGroup(SWrittenMeasure& measure, int kind, int count, int first, int second);

// Every beam group held by the slice voices of the track measure, in slice
// order. A group that no longer fits is passed over: the pass runs outside
// any edit, so it cannot delete the record.
void ApplyBeamGroups(SWrittenMeasure& measure, const CTrackMeasure& trackMeasure);

}  // namespace KE
