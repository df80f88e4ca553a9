#pragma once
// Writing a track's transcription into the song: the written form of every
// played note becomes its chain of engraved pieces in the track measures,
// with the measures' zones, clefs and keys; the played notes the run merged
// or dropped leave the event stream. Every change goes through the edit
// context given (the song's open undo transaction, or none).
namespace KE {

class CTrack;
class CTrackMeasure;
struct SBlankMeasureState;
struct SWrittenKey;
class CUndoManager;
class CWrittenTrack;

// The track's measures must hold no written notes yet (a fresh import, a new
// hand track, or a region cleared by the caller). Without undo, with
// `keepBlankMeasuresAsState`, the measures it leaves holding nothing are
// written as their state straight away (as StandInBlankMeasures keeps them).
void WriteTranscribedTrack(CTrack& track, const CWrittenTrack& written, CUndoManager* undo,
                           bool keepBlankMeasuresAsState = false);

// A measure's key as the key step gave it (nothing when it gave none).
void WriteTranscribedKey(CTrackMeasure& measure, const SWrittenKey& key, CUndoManager* undo);
// The same for a measure of nothing kept as its state, in a song without undo.
void WriteTranscribedKey(SBlankMeasureState& state, int transposition, const SWrittenKey& key);

}  // namespace KE
