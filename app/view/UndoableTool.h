#pragma once

namespace CX {

class CViewUndoSnapshot;

// An edit tool as the view's undo state sees it: the tool may keep state of
// its own in the snapshot and take it back when undo makes it current again.
class CUndoableTool {
public:
    virtual ~CUndoableTool() = default;

    virtual void SaveUndoState(CViewUndoSnapshot& /*snapshot*/) {}
    virtual void RestoreUndoState(CViewUndoSnapshot& /*snapshot*/) {}
};

}  // namespace CX
