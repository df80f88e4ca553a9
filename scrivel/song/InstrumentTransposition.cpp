#include "scrivel/song/InstrumentTransposition.h"

namespace KE {

namespace {

// General MIDI programs, counted from 0, whose parts are written an octave
// above the transposing interval.
constexpr int kTenorSax = 66;
constexpr int kBaritoneSax = 67;
constexpr int kOctave = 12;

}  // namespace

int TranspositionOfWrittenKey(const CKeySigDef& sounding, const CKeySigDef& written, int program) {
    const int above = int((written.GetTonicPitchClass() - sounding.GetTonicPitchClass() + 2 * kOctave) % kOctave);
    if (above == 0) return 0;
    const int octaves = program == kTenorSax || program == kBaritoneSax ? 1 : 0;
    return -(above + octaves * kOctave);
}

}  // namespace KE
