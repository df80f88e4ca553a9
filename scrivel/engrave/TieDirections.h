#pragma once
// The side each tie curves on (above or below its notes), cell by cell, and
// the dots' vertical places: a dot of a head on a line goes into the space
// above it.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

constexpr int kTieAbove = -64;
constexpr int kTieBelow = 64;

void SetTieDirections(SWrittenMeasure& measure);
void PlaceDotsVertically(SWrittenMeasure& measure);

}  // namespace KE
