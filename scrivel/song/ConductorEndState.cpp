/*
 * Carries a song's ending across a change in the number of measures. Capture has to run before
 * measures are added, because MoveToLastMeasure finds the old ending by the stored index and the
 * new one by the current count. The barline is kept as style words, not as a pointer.
 */
#include "scrivel/song/ConductorEndState.h"

#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"

namespace KE {

void CConductorEndState::Capture(const CConductor* conductor) {
    m_nLastIndex = conductor->GetMeasureCount() - 1;
    m_bRepeatEnd = 0;
    m_bHasBarline = 0;
    for (int& w : m_nStyle) w = 0;
    const CConductorMeasure* last = conductor->GetMeasureAt(m_nLastIndex);
    if (!last) return;
    m_bRepeatEnd = last->IsRepeatEnd();
    if (const CEngraveBarline* barline = last->GetBarline()) {
        m_bHasBarline = 1;
        barline->GetStyleWords(m_nStyle);
    }
}

void CConductorEndState::MoveToLastMeasure(CConductor* conductor, CUndoManager* undo) const {
    if (CConductorMeasure* old = conductor->GetMeasureAt(m_nLastIndex)) {
        old->ClearBarline(undo);
        old->SetRepeatEnd(undo, false, /*recompile=*/false);
        old->MarkColumnDirty();
    }
    CConductorMeasure* last = conductor->GetMeasureAt(conductor->GetMeasureCount() - 1);
    if (!last) return;
    // SetRepeatEnd picks a barline style itself, so the remembered words are written after it and
    // win.
    if (m_bRepeatEnd) last->SetRepeatEnd(undo, true, /*recompile=*/false);
    if (m_bHasBarline) last->GetOrAddEngraveBarline(undo, CreateMissing::Yes)->SetStyleWords(undo, m_nStyle);
    last->MarkColumnDirty();
    conductor->CompileBranchInstructions(undo, /*copyToActive=*/true);
}

}  // namespace KE
