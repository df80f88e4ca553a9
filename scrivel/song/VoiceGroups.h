#pragma once
// Voice groups of zones, slice voices and chords: one definition, since
// both song and engraving headers name them.

namespace KE {

enum : int {
    kVoiceSingle = 0,
    kVoiceUpper = 1,
    kVoiceLower = 2,
    kVoiceAny = 3,
};

}  // namespace KE
