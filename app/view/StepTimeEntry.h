#pragma once
// The score side of a step-time chord: what stands at the insertion point
// gives way to the chord played, and where the next chord goes.
#include "scrivel/foundation/Location.h"

namespace KE {
class CChord;
class CScore;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

class CStepTimeEntry {
public:
    // Removes the notes of the chord at the place that begin there (tied
    // continuations stay); true when something was removed.
    static bool RemoveChordAt(KE::CScore& score, KE::CUndoManager* undo, KE::CTrack* track, const KE::CLocation& at,
                              int voice);
    // The chord one step after `at` in the voice, else in the other voice;
    // null when there is none. `foundVoice` names the voice it was found in.
    static KE::CChord* FindNextChord(KE::CScore& score, KE::CTrack* track, const KE::CLocation& at, long step,
                                     int voice, int& foundVoice);
    // The voice searched after `voice`.
    static int OtherVoice(int voice);
};

}  // namespace CX
