#pragma once
// A transposing instrument's part is written in its own key: a B-flat
// trumpet in a song in F reads G major, a step above its sound. The track's
// transposition (sounding = written + t) is that instrument's interval; the
// staff, the MusicXML export and playback all work from that one value.
#include <string>

#include "scrivel/foundation/KeySigDef.h"

namespace KE {

// The interval an instrument sounds from its written notes (sounding =
// written + t): by its name where the name says the instrument or its pitch
// ("Trombone", "Clarinet in A", "Eb Alto Sax"), else by its General MIDI
// program (counted from 0). 0 for an instrument that sounds as written.
int InstrumentTransposition(int program, const std::string& name);

// Whether a part written in `written` while the song sounds in `sounding`
// is written for an instrument of transposition `t`: the written tonic
// stands -t semitones above the sounding one. Never for t == 0.
bool IsKeyWrittenFor(const CKeySigDef& sounding, const CKeySigDef& written, int t);

}  // namespace KE
