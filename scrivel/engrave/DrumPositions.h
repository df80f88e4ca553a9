#pragma once
// Where the notes of a drum track stand on its percussion staff. A drum key
// names an instrument, not a pitch, so it is not spelled: on five lines each
// instrument of the General MIDI kit has the place drummers read it at (bass
// drum in the bottom space, snare in the third, toms between, hi-hats and
// cymbals above the staff with cross heads); on one line every note sits on
// the line. Drum notes show no accidentals.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

struct SDrumPlace {
    int staffPosition = 0;
    bool crossHead = false;
};

SDrumPlace DrumPlaceOf(int key, int lineCount);

// Gives every head of the measure its drum place, the cross heads their
// head code, and keeps each chord's heads in order from the top.
void PlaceDrumNotes(SWrittenMeasure& measure, int lineCount);

// The head code that picks the cross head on a drum staff.
constexpr int kDrumCrossHeadCode = 43;

}  // namespace KE
