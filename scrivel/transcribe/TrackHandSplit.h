#pragma once
// Splitting one transcribed track into right-hand and left-hand tracks, as
// the staff commands and the import fix-ups ask for it: the source's played
// notes are written out again, divided between the hands and the two new
// tracks transcribed. The source track stays; the caller decides its fate.
#include "scrivel/transcribe/HandSplitter.h"

namespace KE {

class CTrack;
class CTranscriptionOptions;
class CUndoManager;
class CWrittenTrack;

class CTrackHandSplit {
public:
    // 1 with both tracks made and transcribed; 0 after an engine error, whose
    // stored message then says why.
    static int Split(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options, SHandSplitResult& result);
    // The written form takes the keys the track's measures hold.
    static void TakeKeysOfTrack(CTrack& track, CWrittenTrack& written);
    // The source's lyrics go onto the same slices of the target (its right hand).
    static void CopyLyrics(CTrack& source, CTrack& target, CUndoManager* undo);
};

}  // namespace KE
