#pragma once
// A transposing instrument's part is written in its own key: a B-flat
// trumpet in a song in F reads G major, a step above its sound. The track's
// transposition (sounding = written + t) follows from the two keys; the
// staff, the MusicXML export and playback all work from that one value.
#include "scrivel/foundation/KeySigDef.h"

namespace KE {

// The transposition of a part written in `written` while the song sounds in
// `sounding`: the written tonic stands above the sounding one (a tenor or
// baritone saxophone an octave more). 0 when the keys name the same tonic.
int TranspositionOfWrittenKey(const CKeySigDef& sounding, const CKeySigDef& written, int program);

}  // namespace KE
