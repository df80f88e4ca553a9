#pragma once
// What a recording take needs of the layers above the sequencer: the view
// and its score (layout, the range selection, drawing the take), the engine
// run that plays along, and the transcription that writes the take out as
// notes. The application implements it; tests implement it with fakes.
#include <string>
#include <vector>

#include "undo/UndoManager.h"

namespace KE {

class CSong;
class CTrack;

class CRecordingLink {
public:
    virtual ~CRecordingLink() = default;

    // ---- score and view ----
    virtual void WaitForLayout() = 0;
    // The view shows the target; called again when a new target track was made.
    virtual void PrepareView() = 0;
    // The range selection becomes the whole of the track's staff.
    virtual void SelectTrack(CTrack* track) = 0;
    // The range selection moves to the song's end.
    virtual void SelectSongEnd() = 0;
    // A message for the user (the no-channel and selection messages).
    virtual void ShowMessage(const std::string& text) = 0;

    // ---- the run ----
    // Arms the record queue and sounds the reference track's sound on the
    // channel (unless the set-up's engine did so), and starts the run with
    // record set and the play order's repeat state kept; false when it
    // cannot play.
    virtual bool StartRun(CTrack* reference, int channel) = 0;
    virtual void StopRun() = 0;
    // The engine's recording maps route some notes to drum tracks.
    virtual bool HasDrumTrack() const = 0;

    // ---- the take ----
    // Writes the take out (as a MIDI file); raises on failure.
    virtual void SaveTake(CSong& take) = 0;
    // Transcribes every track of the take song that is not transcribed yet,
    // keeping the meters; withClef: the clef of the target's measure at the
    // range start (the song had music before).
    virtual void TranscribeTake(CSong& take, bool takeCarriesTempo, bool withClef) = 0;
    // The take split into two hands, each transcribed again.
    virtual void SplitHands(CTrack* take, CTrack*& upper, CTrack*& lower) = 0;
    // The take's notes go to the drum tracks of the selected staves.
    virtual void SplitDrums(CUndoManager* undo, CTrack* take, const std::vector<CTrack*>& drumTracks) = 0;
    // Key signatures of every measure the tracks share, from source into target.
    virtual void CopyKeySignatures(CUndoManager* undo, CTrack* target, const CTrack* source) = 0;
    // The target's engraved sound changes are made again from its events.
    virtual void RebuildSoundChanges(CUndoManager* undo, CTrack* target) = 0;
};

}  // namespace KE
