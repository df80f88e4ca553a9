#pragma once
// The drawn twins of a track measure's free texts and symbols. The engraving
// pass drops them with the measure's other twins and makes them again from
// the track measure's chain, so texts read from a file are drawn and texts
// an undo took away are not.

namespace KE {

class CMeasure;
class CTrackMeasure;

// Deletes the drawn free texts of the track's staff measure; returns how many.
int ClearDrawnFreeTexts(CMeasure& staffMeasure);
// Makes a drawn twin, in the track's staff measure, for every free text of
// the track measure that has none; returns how many were made.
int BuildDrawnFreeTexts(CMeasure& staffMeasure, CTrackMeasure& measure);

}  // namespace KE
