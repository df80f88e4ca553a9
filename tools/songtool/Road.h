#pragma once
// The transcription step of songtool's road from a MIDI file to pages: the
// options a user sets on the command line, filled into the engine's
// transcription options the way the program fills them from its settings.
#include <cstdint>
#include <memory>
#include <string>

#include "scrivel/foundation/EngineResult.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace KE {
class CSong;
}

namespace songtool {

struct RoadOptions {
    // "Standard", "Swing" or "Syncopated".
    std::string style = "Standard";
    // Rests shorter than this many ticks are absorbed; kNeverRemoveRests keeps them all.
    std::int32_t smallestKeptRest = KE::kNeverRemoveRests;
    bool splitHands = true;
    // A fixed key for every measure instead of the file's key events or the detected key.
    bool fixedKey = false;
    int keyCount = 0;
    int keyKind = 3;
    // The song is only read after the transcription (a dump): measures of
    // nothing may be kept as their state.
    bool keepBlankMeasuresAsState = false;
};

// Reads a MIDI file as a new document of the program: with the default fonts
// (or no text would be drawn) and the engine silent, a damaged file's warning
// coming back in the result. No song is left after a failure.
KE::CEngineResult ReadMidiForRoad(const std::string& path, std::unique_ptr<KE::CSong>& song);

// The program's defaults (every switch of its settings on, rests kept) with
// the command line's choices.
KE::CTranscriptionOptions MakeTranscriptionOptions(const RoadOptions& road);

// Transcribes a song just read from a MIDI file, as opening the file in the
// program does (the engraved layer must be registered). A batch run undoes
// nothing, so the song keeps no undo record.
KE::CEngineResult TranscribeForRoad(KE::CSong& song, const RoadOptions& road);

}  // namespace songtool
