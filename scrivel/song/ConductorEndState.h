#pragma once
// The end of the song as it was before a recording take: the last measure,
// whether it ends a repeat, and its closing barline. After the take the
// final barline and the repeat end follow the recorded measures.
#include "platform/core/Types.h"

namespace KE {

class CConductor;
class CUndoManager;

class CConductorEndState {
public:
    // Remembers the conductor's current last measure.
    void Capture(const CConductor* conductor);
    // Takes the remembered barline and repeat end off the remembered measure
    // and gives them to the current last measure.
    void MoveToLastMeasure(CConductor* conductor, CUndoManager* undo) const;

    int GetLastIndex() const { return m_nLastIndex; }
    int GetRepeatEnd() const { return m_bRepeatEnd; }
    int HasBarline() const { return m_bHasBarline; }
    const int* GetStyleWords() const { return m_nStyle; }

private:
    int m_nLastIndex = -1;
    int m_bRepeatEnd = 0;
    int m_bHasBarline = 0;
    int m_nStyle[3] = {0, 0, 0};
};

}  // namespace KE
