#pragma once
// The song's octave lines over one measure of a track, as the ranges the
// pitch spelling writes its notes an octave or two away in.
#include <vector>

#include "scrivel/engrave/PitchSpelling.h"

namespace KE {

class CTrack;

// Appends the ranges (ticks from the measure's start) of the octave lines
// that start in the measure and of those reaching into it from the nearest
// earlier measure holding one. Where two lines meet the earlier one keeps
// the shared tick, so no note is shifted twice.
void AddOctaveLinesInForce(CTrack& track, int measure, std::vector<SOctaveRange>& ranges);

}  // namespace KE
