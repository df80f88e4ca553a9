#pragma once
// The whole-song meter and pulse inference: for a performance whose event
// times are milliseconds (a song without a usable tempo map), find the beat,
// re-time every event onto ticks that follow it, write tempo events that
// reproduce the performance, and give the conductor one measure of the
// inferred meter. Only a transcription run that is not asked to keep the
// song's meters uses it.
#include <cstdint>
#include <vector>

#include "scrivel/transcribe/MeterFromPulses.h"

namespace KE {

class CTrackList;
class CUndoManager;

struct SMeterInferenceResult {
    // False when the song had no notes (nothing changed).
    bool inferred = false;
    SInferredMeter meter;
    // (tick, microseconds per quarter) of every tempo event written.
    std::vector<std::pair<std::int32_t, std::int32_t>> tempi;
};

// Event times of every track but the conductor must be milliseconds. A song
// with a single cluster is an internal error.
SMeterInferenceResult InferMeterAndPulse(CTrackList& tracks, CUndoManager* undo);

}  // namespace KE
