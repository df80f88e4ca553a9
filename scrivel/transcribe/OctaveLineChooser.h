#pragma once
// Octave lines for the stretches of a written track that would otherwise
// stand far off the staff: "8va" (or "15ma" where "8va" is not enough) over
// a high passage on a treble staff, "8va bassa" under a very low one on a
// bass staff. As an engraver writes them: over a passage of several notes,
// joined across short gaps, never for one or two notes, and never over notes
// that the line would carry as far off the other side of the staff.
#include <cstdint>

namespace KE {

class CWrittenTrack;

// The kinds of the stored octave line.
constexpr int kOctaveLine8va = 0;
constexpr int kOctaveLine8vb = 1;
constexpr int kOctaveLine15ma = 2;

// Replaces the measures' octave lines; reads the clefs, so runs after them.
// `writtenShift` is the written minus the sounding pitch of the staff.
void ChooseOctaveLines(CWrittenTrack& written, int writtenShift);

}  // namespace KE
