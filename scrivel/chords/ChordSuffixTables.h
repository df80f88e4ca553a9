#pragma once
// The two constant tables of chord suffixes: whole suffixes (a name's whole
// text after the root) and the pieces a suffix is read from when it is not
// whole. Every search stops at the first hit, so the order matters.
#include <array>

#include "scrivel/chords/ChordNameFormat.h"

namespace KE {

struct ChordSuffixEntry {
    // Unused slots are null and never match.
    const char* spellings[4];
    // Only the structure means anything in the table; the note matcher uses
    // root and bass of its own copies as scratch space.
    CChordNameFormat format;
};

constexpr int kChordSuffixCount = 114;
constexpr int kChordComponentCount = 24;

extern const std::array<ChordSuffixEntry, kChordSuffixCount> ChordSuffixTable;
extern const std::array<ChordSuffixEntry, kChordComponentCount> ChordComponentTable;

}  // namespace KE
