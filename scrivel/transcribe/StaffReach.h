#pragma once
// How far a written note stands off the treble or bass staff, as the choosers
// of octave lines and of two staves weigh it.
#include <cstdint>

#include "scrivel/transcribe/WrittenMeasure.h"

namespace KE {

constexpr int kOctave = 12;
// Four ledger lines or more: G-flat 6 and up, D3 and down on the treble
// staff; B-flat 4 and up, F1 and down on the bass staff.
constexpr int kFourLinesAboveTreble = 90;
constexpr int kFourLinesBelowTreble = 50;
constexpr int kFourLinesAboveBass = 70;
constexpr int kFourLinesBelowBass = 29;

// The clef in force at a tick of the measure (measure-relative).
inline int ClefAt(const CWrittenMeasure& m, std::int32_t tick) {
    int clef = m.clef;
    for (const CWrittenMeasure::SClefChange& c : m.clefChanges)
        if (c.tick <= tick) clef = c.clef;
    return clef;
}

}  // namespace KE
