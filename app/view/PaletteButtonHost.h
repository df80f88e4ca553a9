#pragma once

namespace CX {

// The palette manager as the view's undo state sees it: the button that was
// current when an edit began comes back with undo.
class CPaletteButtonHost {
public:
    virtual ~CPaletteButtonHost() = default;

    virtual int CurrentButton() const = 0;
    virtual void SetCurrentCommand(int command) = 0;
};

}  // namespace CX
