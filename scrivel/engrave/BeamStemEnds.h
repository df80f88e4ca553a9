#pragma once
// Fits each beam's line to the default stem ends of its chords: a slope of
// at most 15/100 (flat below 6/100 and for repeated figures), moved so that
// every stem reaches the line and obstacles under the beam stay clear, and
// gives every chord of the beam its final stem end.
#include <vector>

#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

// Something drawn under or over a beam (not a chord): its box and position.
struct SBeamObstacle {
    LONG position = 0;  // ticks, as the chords
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct SBeamFitContext {
    // Distance between two beam lines.
    int beamSpacing = 0;
    std::vector<SBeamObstacle> obstacles;
};

// Even and at least four chords, each with the pitches of the one two before.
bool IsRepeatedFigure(const SWrittenMeasure& measure, const SWrittenBeam& beam);
void ComputeBeamStemEnds(SWrittenMeasure& measure, const SBeamFitContext& context);

}  // namespace KE
