#pragma once
// COndrelDC: what drawn objects and the score ask of the drawing context. The
// score's drawing context (music font, zoom, device context) implements it;
// tests record the calls.
#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelGeometry.h"

namespace KE {

class COndrelDC {
public:
    virtual ~COndrelDC() = default;

    // Whether the device context prints (everything is drawn, no clip test).
    virtual bool IsPrinting() const = 0;
    // A logical point in device units, the context's device offset included.
    virtual CPoint LogicalToDevice(const CPoint& logical) const = 0;
    // A device rectangle in logical units, converted in the song-font mode.
    virtual CRect DeviceToLogical(const CRect& device) const = 0;
    virtual LONG GetPixelsPerInchX() const = 0;
    // Moves the device context's viewport origin; returns the previous one.
    virtual CPoint SetViewportOrigin(const CPoint& device) = 0;

    // Set for one draw so that text objects only measure themselves.
    virtual void SetMeasureOnly(bool on) = 0;
    // The state word the object is drawn with (it chooses the colour).
    virtual void SetOverrideState(DWORD state) = 0;

    // One drag-handle square (logical units): in the selection colour when
    // selected, else in the handle colour; solid when filled, else hollow.
    virtual void DrawHandleSquare(const CRect& square, bool selected, bool filled) = 0;
    // A one-pixel dotted frame in the given colour (red low byte), hollow.
    virtual void DrawDottedFrame(const CRect& rect, DWORD colour) = 0;
};

}  // namespace KE
