#pragma once

namespace CX {

class CUndoableTool;

// The main frame's active tool and the tool manager, as far as undo needs them.
class CToolHost {
public:
    virtual ~CToolHost() = default;

    // Null when no edit tool is active.
    virtual CUndoableTool* ActiveTool() const = 0;
    virtual CUndoableTool* DefaultTool() const = 0;
    virtual void SetCurrentTool(CUndoableTool* tool) = 0;
};

}  // namespace CX
