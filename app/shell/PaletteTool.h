#pragma once

namespace CX {

// What an edit tool may answer the palette manager. A tool object that
// also derives from this class is asked before and while it is chosen; the
// defaults are no objection, accept, nothing.
class CPaletteTool {
public:
    virtual ~CPaletteTool() = default;

    // The current tool is offered the switch first; true when it handled the
    // switch itself (nothing else happens then).
    virtual bool OfferSwitch(int /*newTool*/, int /*newCommand*/, int /*oldTool*/, int /*oldCommand*/,
                             int /*typedChar*/) {
        return false;
    }
    // The tool is being chosen from the palette; it may change the command
    // and the tool id. False refuses the switch.
    virtual bool AcceptChosen(int& /*command*/, int& /*tool*/, int /*oldTool*/, int /*typedChar*/) { return true; }
    // The key of the current tool was typed again.
    virtual void OnKeyTypedAgain(int /*tool*/) {}
};

}  // namespace CX
