#include "app/view/EditCycle.h"

#include "app/view/EditCycleView.h"
#include "app/view/ViewUndoObject.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "undo/UndoManager.h"

namespace CX {

CEditCycle::CEditCycle(CEditCycleView& view, CViewUndoObject& undoObject) : m_view(view), m_undoObject(undoObject) {}

int CEditCycle::BeginEdit(const std::string& name, unsigned commandId, bool refuseWhilePlaying) {
    if (refuseWhilePlaying && m_view.IsPlaying()) return 0;
    KE::CScore* score = m_view.EditScore();
    if (!score) return 0;
    // After the edit's layout the view brings this place into sight.
    score->RememberSelectionLocation();
    // A changed in-place text is its own edit; the new one starts from an
    // empty selection, as the text's objects may be gone.
    if (m_view.CommitTextEditor()) score->ClearSelection(false);
    // Stops the layout worker and opens the song's transaction; the undo
    // manager records the view's state first when it is the outermost one.
    score->BeginEdit(name, commandId, false);
    return 1;
}

int CEditCycle::EndEdit(long measure, bool modified) {
    if (measure < 0) measure = m_view.CurrentPageLastMeasure();
    return EndEditAt(measure, modified);
}

int CEditCycle::EndEditAt(long measure, bool modified) {
    KE::CScore* score = m_view.EditScore();
    return score ? score->EndEdit(measure, modified) : 0;
}

void CEditCycle::AbortEdit() {
    if (KE::CScore* score = m_view.EditScore()) score->AbortEdit(-1);
}

void CEditCycle::RecordViewStateInLastEdit() {
    KE::CSong* song = m_view.EditSong();
    KE::CUndoManager* manager = song ? song->GetActiveUndoManager() : nullptr;
    if (!manager || !manager->GetLastCompletedTransaction()) return;
    if (!manager->ReopenLastTransaction()) return;
    m_undoObject.PrepareModify(manager);  // nothing when the edit holds the state already
    manager->EndTransaction(1, 1);
}

int CEditCycle::UndoRedo(bool undo, int steps) {
    if (steps <= 0 || m_view.IsPlaying()) return 0;
    m_view.CommitTextEditor();
    KE::CSong* song = m_view.EditSong();
    KE::CUndoManager* manager = song ? song->GetActiveUndoManager() : nullptr;
    if (!manager) return 0;
    if ((undo ? manager->GetUndoName(nullptr, 0) : manager->GetRedoName(nullptr, 0)) < 0) return 0;
    // The worker reads the pages that undo and redo change: both stop it first.
    if (KE::CScore* score = m_view.EditScore()) score->StopLayoutThread();
    int done = 0;
    while (done < steps && (undo ? manager->Undo() : manager->Redo())) ++done;
    // However many steps ran, the views are updated once.
    if (done > 0) m_view.AfterUndoRedo(undo);
    return done;
}

bool CEditCycle::OnUndoRedoCommand(int id) {
    if (id == kUndoCommand || id == kRedoCommand) {
        UndoRedo(id == kUndoCommand, 1);
        return true;
    }
    if (id >= kFirstUndoEntry && id < kFirstUndoEntry + kListEntries) {
        UndoRedo(true, id - kFirstUndoEntry + 1);
        return true;
    }
    if (id >= kFirstRedoEntry && id < kFirstRedoEntry + kListEntries) {
        UndoRedo(false, id - kFirstRedoEntry + 1);
        return true;
    }
    return false;
}

}  // namespace CX
