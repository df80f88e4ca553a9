#pragma once
// The side each tie curves on (above or below its notes), cell by cell, and
// the dots' vertical places: a dot of a head on a line goes into the space
// above it.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

class CTrack;

constexpr int kTieAbove = -64;
constexpr int kTieBelow = 64;

// The arcs the user chose for the outgoing ties, read where the drawn ties
// keep them: the end note's slice of the track, by the end note's pitch.
void ReadStoredTieArcs(SWrittenMeasure& measure, CTrack& track);
void SetTieDirections(SWrittenMeasure& measure);
void PlaceDotsVertically(SWrittenMeasure& measure);

}  // namespace KE
