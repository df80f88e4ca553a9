#pragma once
// Tuplet zones for the drawn-measure tests, kept apart: the zone header's
// voice names clash with the drawn chords' in one source file.
#include "platform/core/Types.h"

namespace KE {
class CTrackMeasure;
}

namespace KE::test {

// A tuplet zone of `number` notes from `start` to `end`, plain after it.
void MakeTupletZone(CTrackMeasure* measure, LONG start, LONG end, int number);

}  // namespace KE::test
