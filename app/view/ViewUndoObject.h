#pragma once
// The score view's part in undo: the listener of the song's undo manager, so
// that every outermost transaction first records the view's state, and undo
// or redo exchanges that state with the one recorded (CUndoObj::Swap).
#include "undo/UndoObj.h"

namespace KE {
class CUndoManager;
}

namespace CX {

class CEditCycleView;
class CUndoableTool;
class CViewUndoSnapshot;

class CViewUndoObject : public KE::CUndoObj {
public:
    explicit CViewUndoObject(CEditCycleView& view);
    ~CViewUndoObject() override;
    CViewUndoObject(const CViewUndoObject&) = delete;
    CViewUndoObject& operator=(const CViewUndoObject&) = delete;

    // Becomes the manager's view object (null detaches).
    void Attach(KE::CUndoManager* manager);
    KE::CUndoManager* GetManager() const { return m_manager; }

    KE::CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, KE::CUndoSnapshot* snapshot) override;

    // The tool stored or restored (null without tools).
    CUndoableTool* SaveViewState(CViewUndoSnapshot& snapshot);
    CUndoableTool* RestoreViewState(CViewUndoSnapshot& snapshot);

private:
    CEditCycleView& m_view;
    KE::CUndoManager* m_manager = nullptr;
};

}  // namespace CX
