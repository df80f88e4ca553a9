/*
 * Paints one note, centred and scaled, into a control's rectangle. A measuring context without a
 * painter yields the zoom, the duration is split into note value, dots and tuplet, and a second
 * context draws them at that zoom.
 */
#include "scrivel/draw/SymbolPreview.h"

#include <algorithm>

#include <QPainter>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/NoteValue.h"

namespace KE {

namespace {
constexpr LONG kPreviewFontSize = 120;
}  // namespace

bool CSymbolPreview::DecomposeDuration(LONG duration, LONG& value, LONG& dots, LONG& tuplet) {
    return FactorTupletRatio(duration, value, dots, tuplet);
}

void CSymbolPreview::Draw(QPainter* painter, const QRect& control, LONG duration) {
    if (!painter || control.isEmpty()) return;
    CScrivelDC::COptions o;
    o.fontSize = kPreviewFontSize;
    const QPaintDevice* device = painter->device();
    const LONG resX = device ? device->logicalDpiX() : 96, resY = device ? device->logicalDpiY() : 96;
    LONG zoom = 64;
    {
        // The largest case, a dotted eighth in a triplet, must fit.
        CScrivelDC measure(resX, resY, o);
        const CRect b = measure.GetNoteValueBounds(1, 1, 3, false);
        const LONG w = measure.LogToDevX(b.Width()), h = measure.LogToDevY(b.Height());
        // Zoom counts in 64ths: a largest case 80 pixels wide in a control 40 wide gives 32. The
        // tighter axis decides, and since the duration plays no part, notes keep one size in a
        // given control.
        const LONG zx = w > 0 ? control.width() * 64 / w : 64;
        const LONG zy = h > 0 ? control.height() * 64 / h : 64;
        zoom = std::max<LONG>(1, std::min(zx, zy));
    }
    LONG value = 0, dots = 0, tuplet = 0;
    if (!DecomposeDuration(duration, value, dots, tuplet)) return;
    o.zoom = zoom;
    CScrivelDC dc(painter, o);
    const CRect b = dc.GetNoteValueBounds(value, dots, tuplet, false);
    const LONG cx = (dc.LogToDevX(b.left) + dc.LogToDevX(b.right)) / 2;
    const LONG cy = (dc.LogToDevY(b.top) + dc.LogToDevY(b.bottom)) / 2;
    // Shifts the middle of the note's bounds onto the control's: bounds from 10 to 30 have their
    // middle at 20, so a control centred at 50 needs an origin of 30.
    const CPoint previous = dc.SetViewportOrigin(CPoint(control.center().x() - cx, control.center().y() - cy));
    const EDrawMode mode = dc.SetDrawMode(EDrawMode::MusicText);
    dc.DrawNoteValue(value, dots, tuplet, false, nullptr);
    dc.SetDrawMode(mode);
    dc.SetViewportOrigin(previous);
}

}  // namespace KE
