#pragma once
// The written-value and beaming step of one staff measure: every chord of
// each voice gets its written value (flag count and dots), a chord whose
// length cannot be written as one value at its place is cut and continued by
// tied note heads at the point where its written part ends (in the next
// measure when it lies past the barline), and the chords are joined by beams
// that follow the measure's beat grouping.
#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

struct SBeamAndTieContext {
    // Zones of ornaments count as plain when their notes show as the
    // ornament's symbol.
    bool ornamentSymbols = true;
};

void BeamAndTie(SWrittenMeasure& measure, const SBeamAndTieContext& context);

// Whether a chord may share a beam with the next one: both have beam lines
// and the second starts where the first's written value ends.
bool CanBeamWith(const SWrittenMeasure& measure, int chord, int other);

}  // namespace KE
