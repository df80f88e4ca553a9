#pragma once
// CChordTranscription: names the chords that the notes of chosen tracks make
// and writes them as chord symbols on the conductor. Every note is weighed by
// loudness, register, timing and length; the weights are summed per pitch
// class between the song's note locations; a bounded beam of candidate chord
// sequences is searched for the one that scores best over the whole range.
// Runs inside the caller's edit transaction and reports progress (and learns
// of a cancel) through the options' host request.
#include <cstdint>
#include <string>
#include <vector>

#include "scrivel/foundation/Location.h"

namespace KE {

class CChordAnalysisOptions;
class CScore;
class CTrack;

class CChordTranscription {
public:
    static constexpr const char* kCanceledMessage = "Execution of chord transcription has been canceled";

    // True when chord symbols were written: they replace those of the
    // measures first..last, and symbols elsewhere stay. False with a message
    // on bad progression rules or a cancel (the score is then untouched), and
    // false without one when no chord was found (nothing changes either).
    static bool TranscribeChordNames(CScore& score, const std::vector<CTrack*>& tracks, const CLocation& first,
                                     const CLocation& last, CChordAnalysisOptions& options, std::string& message);

    // Adds a slash bass to each chord symbol of measures first..last (last < 0:
    // the song's end) whose lowest note of the bass track at its location is
    // another member of the chord than its root, and takes the slash off one
    // whose bass note is the root. Returns the number of symbols changed.
    static int SetChordBassFromTrack(CScore& score, CTrack& bass, int first, int last);

    // What a note adds at a location, per tick of its length: louder and
    // lower notes more, a note attacked before the location less (down to
    // half from 480 ticks before it on), a longer note more. The options'
    // derived values must be computed.
    static float NoteWeight(int pitch, int velocity, std::int32_t attack, std::int32_t release,
                            std::int32_t locationTick, const CChordAnalysisOptions& options);
};

}  // namespace KE
