/*
 * Carries the score view's state across undo and redo. The manager reaches this object through its
 * view-object slot, asks it for an empty snapshot, and has that snapshot filled from the view or
 * written back to it. Saving and restoring handle the same fields, so a field added to one must be
 * added to the other. Parts the view lacks, such as a range, score, palette or tools, are skipped.
 */
#include "app/view/ViewUndoObject.h"

#include "app/view/EditCycleView.h"
#include "app/view/PaletteButtonHost.h"
#include "app/view/ToolHost.h"
#include "app/view/UndoableTool.h"
#include "app/view/ViewUndoSnapshot.h"
#include "scrivel/score/RangeSelectionEngine.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "undo/UndoManager.h"

namespace CX {

// No manager: the view object is never recorded as created.
CViewUndoObject::CViewUndoObject(CEditCycleView& view) : KE::CUndoObj(nullptr), m_view(view) {}

// Empties the manager's slot, which would otherwise point to a destroyed object.
CViewUndoObject::~CViewUndoObject() { Attach(nullptr); }

void CViewUndoObject::Attach(KE::CUndoManager* manager) {
    // The old manager's slot is cleared only while it still holds this object, so a successor that
    // has taken it stays in place.
    if (m_manager && m_manager->GetViewObject() == this) m_manager->SetViewObject(nullptr);
    m_manager = manager;
    if (m_manager) m_manager->SetViewObject(this);
}

KE::CUndoSnapshot* CViewUndoObject::CreateSnapshot() { return new CViewUndoSnapshot(m_view.EditScore()); }

void CViewUndoObject::SaveOrRestoreSnapshot(bool save, KE::CUndoSnapshot* snapshot) {
    auto* s = dynamic_cast<CViewUndoSnapshot*>(snapshot);
    // A snapshot of another type is left untouched.
    if (!s) return;
    if (save)
        SaveViewState(*s);
    else
        RestoreViewState(*s);
}

CUndoableTool* CViewUndoObject::SaveViewState(CViewUndoSnapshot& s) {
    if (KE::CRangeSelectionEngine* range = m_view.RangeSelection()) {
        s.rangeState = range->State;
        s.rangeFromTrack = range->FromTrack;
        s.rangeToTrack = range->ToTrack;
        s.rangeStart = range->StartLocation;
        s.rangeEnd = range->EndLocation;
        s.rangeAnchor = range->AnchorLocation;
        s.rangeAllStaves = range->AllStaves;
    }
    s.pageMeasure = m_view.CurrentPageMeasure();
    s.pianoRollShown = m_view.IsPianoRollShown();
    // Handles, never drawn objects: those die with the next engraving pass.
    KE::CScore* score = m_view.EditScore();
    if (s.selection && score && score->GetSelection()) s.selection->CopyFrom(*score->GetSelection());
    s.trackControlsShown = m_view.AreTrackControlsShown();
    if (CPaletteButtonHost* palette = m_view.PaletteButtons()) s.paletteButton = palette->CurrentButton();
    s.snapshotWord = m_view.SnapshotWord();
    // Cleared first, because the same snapshot may be filled more than once and must not keep an
    // earlier tool.
    s.tool = nullptr;
    if (CToolHost* tools = m_view.Tools()) {
        if (CUndoableTool* active = tools->ActiveTool()) {
            s.tool = active;
            active->SaveUndoState(s);
        } else {
            // With no tool active the default one is recorded, so restoring returns to it; it is
            // not asked to save a state.
            s.tool = tools->DefaultTool();
        }
    }
    return s.tool;
}

CUndoableTool* CViewUndoObject::RestoreViewState(CViewUndoSnapshot& s) {
    if (KE::CRangeSelectionEngine* range = m_view.RangeSelection()) {
        range->State = s.rangeState;
        range->FromTrack = s.rangeFromTrack;
        range->ToTrack = s.rangeToTrack;
        range->StartLocation = s.rangeStart;
        range->EndLocation = s.rangeEnd;
        range->AnchorLocation = s.rangeAnchor;
        range->AllStaves = s.rangeAllStaves;
    }
    m_view.SetCurrentPageMeasure(s.pageMeasure);
    m_view.SetPianoRollShown(s.pianoRollShown);
    KE::CScore* score = m_view.EditScore();
    if (s.selection && score && score->GetSelection()) {
        // The current selection goes first, then the recorded handles replace it.
        score->ClearSelection(false);  // also tells the song that the selection changed
        score->GetSelection()->CopyFrom(*s.selection);
    }
    m_view.SetTrackControlsShown(s.trackControlsShown);
    if (CPaletteButtonHost* palette = m_view.PaletteButtons()) palette->SetCurrentCommand(s.paletteButton);
    if (s.tool)
        if (CToolHost* tools = m_view.Tools()) {
            // The tool is made current before it gets its state back. A snapshot without a tool
            // leaves the current one alone.
            tools->SetCurrentTool(s.tool);
            s.tool->RestoreUndoState(s);
        }
    m_view.SetSnapshotWord(s.snapshotWord);
    return s.tool;
}

}  // namespace CX
