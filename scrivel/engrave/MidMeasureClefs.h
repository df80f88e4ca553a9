#pragma once
// Clef changes inside a staff measure: the engraving pass takes them from the
// track measure, and every chord from a change's place on is written for the
// new clef (a change sorts before the notes that start where it stands).
#include "scrivel/engrave/EngravedMeasure.h"

namespace KE {

class CTrackMeasure;

// The track measure's mid-measure clefs in place of those the measure had.
// A change at the measure start or past its end has nowhere to stand and is
// left out.
void RebuildMidMeasureClefs(const CTrackMeasure& measure, SEngravedMeasure& out);

// Each chord gets the clef in force at its position: the last change at or
// before it, else the clef the measure starts with.
void AssignClefsToChords(SEngravedMeasure& measure);

}  // namespace KE
