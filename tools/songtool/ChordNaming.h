#pragma once
// The chord-naming step of songtool's road: chord recognition over every
// track of a written song, with a chord style named on the command line and
// slash basses from one track. Only songtool-pages runs it: it writes through
// the score, which needs the drawing layers.
#include <string>

#include "scrivel/foundation/EngineResult.h"

namespace KE {
class ChordStyle;
class CSong;
}  // namespace KE

namespace songtool {

struct ChordOptions {
    // A chord style's name; empty: no chords are named.
    std::string style;
    // The track whose lowest notes give slash basses: its number as dump
    // lists the tracks (from 1) or its name; empty for none.
    std::string bass;
};

// The chord style of the name: the six built-in styles and "Default".
bool FindChordStyle(const std::string& name, KE::ChordStyle& style);

// Names the chords of the song's tracks as the chord transcription command
// does, replacing the chord symbols of the whole song, then adds slash
// basses from the bass track. A song whose notes make no chord keeps its
// symbols. Fails on a bass track the song does not have.
KE::CEngineResult NameChordsForRoad(KE::CSong& song, const ChordOptions& chords);

}  // namespace songtool
