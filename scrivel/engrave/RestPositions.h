#pragma once
// Where the rests of one staff measure stand: rests outside beams at their
// value's default place (moved up for the upper voice, down for the lower),
// rests inside beams between the notes around them, kept clear of the other
// voice and always on a space.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

// The default staff position of a rest of its flag count and voice.
int GetDefaultRestPosition(const SWrittenChord& rest, int staffLines);
// Steps from a rest's position up to its top, by flag count.
int GetRestHeight(int flagCount);
void SetRestPositions(SWrittenMeasure& measure);

}  // namespace KE
