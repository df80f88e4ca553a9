#pragma once

namespace CX {

class CEditTool;

// The tool manager as the palette manager sees it: which tool object serves
// a palette command, and what the current selection would take.
class CPaletteToolHost {
public:
    virtual ~CPaletteToolHost() = default;

    // The tool object of a palette command; null when it has none.
    virtual CEditTool* FindTool(int command) = 0;
    // In select mode: the tool object that would take the active selection
    // for the command (the note-selection filter answered 0); null when none.
    virtual CEditTool* ToolForSelection(int /*command*/) { return nullptr; }
    // Switches the frame to add mode for the command's tool.
    virtual void EnterAddMode(int /*command*/, int /*tool*/) {}
    // The frame's bars show the new current tool (which may be null).
    virtual void RefreshCurrentTool(CEditTool* /*tool*/) {}
    // The tool last made current, whatever tool the selection gives input to
    // meanwhile; null: the frame's current tool.
    virtual CEditTool* CurrentTool() const { return nullptr; }
};

}  // namespace CX
