#pragma once
// The transcription driver: the engine's entry point that turns the played
// notes of a song's tracks into the written layer. Opening a MIDI file and
// finishing a recording call TranscribeSong; hand splitting and other
// re-transcriptions call TranscribeTrack. Every change is made under the
// song's edit context: its open undo transaction, or none.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CSong;
class CTrack;
class CTranscriptionOptions;
class CUndoManager;
class CWrittenTrack;

// Not called by any step; kept for the callers that pass one.
using TranscriptionProgress = std::function<int(int percent)>;

struct STranscribeSongArgs {
    // Keep the conductor's meters (every caller); otherwise infer meter and
    // pulse from the performance first.
    bool keepMeters = true;
    // With keepMeters off: the event times are milliseconds already.
    bool skipTempoConversion = false;
    // The tracks to transcribe; empty means every track of the song.
    std::vector<CTrack*> tracks;
    // Accidentals every measure gets, or -1 to take the file's key events or
    // detect the key; the kind is kKeySharps, kKeyFlats or kKeyNoAccidentals.
    int keyCount = -1;
    int keyKind = kKeyNoAccidentals;
    // Handed to key detection: measures after the first are marked as key changes.
    bool keyChangeFlag = false;
    // A recorded take: the fixed key reaches these measures only (-1: from the
    // first, to the last).
    int keyFirstMeasure = -1;
    int keyLastMeasure = -1;
    // A song just read from a file: measures at its end that nothing is
    // written or played in are removed (its events stay).
    bool dropEmptyEnd = false;
    TranscriptionProgress progress;
};

// The written form of every track a run transcribed, with the keys the run
// gave its measures: what hand splitting starts from.
using CTranscribedTracks = std::map<CTrack*, std::unique_ptr<CWrittenTrack>>;

// 1 on success; 0 when an engine error was raised, whose message is then the
// engine's last error. The work done before the error stays in the song (the
// caller's transaction decides whether it is kept).
int TranscribeSong(CSong& song, const CTranscriptionOptions& options, const STranscribeSongArgs& args,
                   CTranscribedTracks* written = nullptr);

// Transcribes one track completely and sets its transcribed flag; engine
// errors pass to the caller. The track's written form goes to `written` when given.
int TranscribeTrack(const CTranscriptionOptions& options, const TranscriptionProgress& progress, CTrack& track,
                    CUndoManager* undo, std::unique_ptr<CWrittenTrack>* written = nullptr);

// Transcribes the track's events of [start, end) again and puts the result in
// place of the region's written music; a region reaching the song's end
// takes everything after its start, and a region grows by whole measures
// while a played note crosses one of its edges. The track's ornaments in the region go
// first (recognition makes them anew). The lyrics go back to their ticks and,
// with a positive tolerance, onto a note slice no further than that from
// them. Engine errors pass to the caller, and
// so does error 10780 when the progress callback answers 0.
void RetranscribeTrack(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options,
                       const TranscriptionProgress& progress, const CLocation& start, const CLocation& end,
                       LONG lyricTolerance);

// Writes an already transcribed form into its track (hand splitting makes its
// tracks' written forms itself) and does the track's closing steps.
void FinishTrackTranscription(const CTranscriptionOptions& options, CTrack& track, CWrittenTrack& written,
                              CUndoManager* undo);

// The edit context of a song: its undo manager while a transaction is open.
CUndoManager* GetSongEditContext(CSong& song);

}  // namespace KE
