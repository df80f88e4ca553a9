#pragma once
// What the score's edit commands share: the song's undo manager while undo is
// on, and the laid-out system of a measure.
#include "platform/core/Types.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/ScoreSong.h"

namespace KE {

inline CUndoManager* SongUndo(CScore& score) {
    CScoreSong* song = score.GetSongOfScore();
    return song ? song->GetEnabledUndoManager() : nullptr;
}

inline CSystem* SystemOf(CScore& score, LONG measure) {
    return dynamic_cast<CSystem*>(score.FindSystemOfMeasure(measure));
}

}  // namespace KE
