#pragma once
// A track's played notes turned into their written form, as one run of the
// transcription steps: clusters, quantisation, written notes and tuplet
// zones, durations and ties, clefs, held notes, voices, rests and overlaps.
// The song is read, never changed; the result is what the driver writes into
// the track's measures.
//
// Left to the driver, which needs the engraved layer: grace notes and
// appoggiaturas, trill and tremolo recognition, lyrics and instrument sound
// changes on slices, the refit of notes to their tuplet zones, and deleting
// or moving the events named by the result's merged notes.
#include <memory>

namespace KE {

class CMeasureGrid;
class CTrack;
class CTranscriptionOptions;
class CWrittenTrack;

std::unique_ptr<CWrittenTrack> TranscribeTrackToWritten(const CTrack& track, const CTranscriptionOptions& options);
// The same over a grid of the song's measures made once for many tracks (it
// must be the grid of the track's conductor as it stands).
std::unique_ptr<CWrittenTrack> TranscribeTrackToWritten(const CTrack& track, const CTranscriptionOptions& options,
                                                        const std::shared_ptr<const CMeasureGrid>& grid);

}  // namespace KE
