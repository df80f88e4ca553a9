#pragma once
// What the song model asks of the transcription: writing a track's played
// notes out as engraved notes in its measures. The transcription layer
// implements it over its options record, which the application chooses;
// splitting, merging and re-barlining hand it through unchanged.
#include "scrivel/foundation/Location.h"
#include "undo/UndoManager.h"

namespace KE {

class CTrack;

class CTrackTranscriber {
public:
    virtual ~CTrackTranscriber() = default;
    // The whole track, from its events.
    virtual void TranscribeTrack(CUndoManager* undo, CTrack* track) = 0;
    // The track again between the two locations; raises when the user stops it.
    virtual void RetranscribeTrack(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end) = 0;
};

}  // namespace KE
