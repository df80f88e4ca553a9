#pragma once
// The written-value and beaming step of one staff measure: every chord of
// each voice gets its written value (flag count and dots), a chord whose
// length cannot be written as one value at its place is cut and continued by
// tied note heads at the point where its written part ends (in the next
// measure when it lies past the barline), and the chords are joined by beams
// that follow the measure's beat grouping.
#include <functional>

#include "scrivel/engrave/WrittenMeasure.h"

namespace KE {

struct SBeamAndTieContext {
    // Zones of ornaments count as plain when their notes show as the
    // ornament's symbol.
    bool ornamentSymbols = true;
};

void BeamAndTie(SWrittenMeasure& measure, const SBeamAndTieContext& context);

// Whether the voice zones of a measure take a continuation of the voice
// (0 single, 1 upper, 2 lower) at a position.
using ZonesFitVoice = std::function<bool(int voice, LONG position)>;

// The parts the measure before carried past its barline, written into the
// measure before its own values are: the chord of the same voice at the
// point (made when missing; a longer rest there starts after it instead)
// lasts for the part, and gets a head of every pitch it lacks, tied from the
// head before the barline. Run after the chords' durations are set.
void ContinueFromMeasureBefore(const SWrittenMeasure& before, SWrittenMeasure& measure, const ZonesFitVoice& fits);

// Whether a chord may share a beam with the next one: both have beam lines
// and the second starts where the first's written value ends.
bool CanBeamWith(const SWrittenMeasure& measure, int chord, int other);

}  // namespace KE
