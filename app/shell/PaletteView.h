#pragma once

namespace CX {

// What the palette and its manager need of a score view. The score view
// derives from it; a view without it takes the switches without any
// preparation.
class CPaletteView {
public:
    virtual ~CPaletteView() = default;

    // The page-layout tool works in the view's layout mode.
    virtual void SetLayoutMode(bool on) = 0;
    // The page-text tools need page view; the layout mode stays as it is.
    virtual void ShowPageViewKeepingLayout() = 0;
    // Arrives later, after a switch into or out of a layout tool: the view
    // applies its layout mode to the score again and repaints.
    virtual void OnLayoutToolChange() = 0;
    // A tool option button was released: the view holds off its page turn
    // for a moment.
    virtual void StartHoldOff() {}
};

}  // namespace CX
