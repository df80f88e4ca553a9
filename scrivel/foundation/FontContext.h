#pragma once
// What the song fonts need of a drawing context: the zoom key the device
// fonts are cached by, the vertical resolution and logical ratio that turn a
// point size into a logical height, and the device text is measured on.
#include "platform/core/Types.h"

class QPaintDevice;

namespace KE {

class CFontContext {
public:
    static constexpr int kSongFontMode = 4;

    virtual ~CFontContext() = default;
    // The zoom in 64ths first, then two further values of the context; the
    // font cache only compares them.
    virtual void GetZoomKey(LONG key[3]) const = 0;
    virtual LONG GetVerticalPixelsPerInch() const = 0;
    // logical height = pixel height x second / first; first 0: no ratio.
    virtual void GetVerticalLogicalRatio(LONG& first, LONG& second) const = 0;
    // Switches the mapping mode; returns the previous one.
    virtual int SetSongFontMode(int mode) = 0;
    // The device text is measured on; null measures for the screen.
    virtual QPaintDevice* GetFontDevice() const = 0;
};

}  // namespace KE
