// CScrivelDC: the clef and key previews of dialogs, each on a small staff.
#include <algorithm>

#include "scrivel/draw/DrawModeScope.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Clef.h"

namespace KE {

namespace {

constexpr BYTE kTrebleClefGlyph = 97;

// The zoom at which the staff fills half the rectangle's height.
LONG PreviewZoom(QPainter* painter, LONG fontSize, const QRect& rect) {
    CScrivelDC::COptions o;
    o.fontSize = fontSize;
    const QPaintDevice* device = painter->device();
    const CScrivelDC measure(device ? device->logicalDpiX() : 96, device ? device->logicalDpiY() : 96, o);
    const LONG staffHeight = std::max<LONG>(1, measure.Metrics().staffHeight);
    return std::max<LONG>(1, rect.height() * 32 / staffHeight);
}

// Draws the staff and the clef; returns the x of the clef (device).
LONG DrawStaffWithClef(CScrivelDC& dc, LONG clefCode, const QRect& rect, LONG clefGap) {
    const bool percussion = clefCode == kClefPercussion;
    const LONG lines = percussion ? 1 : 5;
    const LONG top = rect.top() + rect.height() / 4 + (percussion ? 2 * dc.Metrics().staffSpace : 0);
    const LONG left = rect.left() + rect.width() / 8;
    dc.SetViewportOrigin(CPoint(left, top));
    dc.DrawStaffLines(0, 0, lines, 0, 3 * rect.width() / 4, nullptr);
    const LONG clefX = left + clefGap;
    dc.SetViewportOrigin(CPoint(clefX, top));
    dc.DrawClef(clefCode, lines, false, nullptr);
    return clefX;
}

// Draws a preview with a context of its own at the preview's zoom, in the
// music text mode; nothing without a painter or room.
template <class Draw>
void DrawPreview(QPainter* painter, LONG fontSize, const QRect& rect, Draw draw) {
    if (!painter || rect.isEmpty()) return;
    CScrivelDC::COptions o;
    o.fontSize = fontSize;
    o.zoom = PreviewZoom(painter, fontSize, rect);
    CScrivelDC dc(painter, o);
    CDrawModeScope mode(dc, EDrawMode::MusicText);
    draw(dc);
}

}  // namespace

void CScrivelDC::DrawClefPreview(QPainter* painter, LONG clefCode, LONG fontSize, const QRect& rect) {
    DrawPreview(painter, fontSize, rect,
                [&](CScrivelDC& dc) { DrawStaffWithClef(dc, clefCode, rect, rect.width() / 10); });
}

void CScrivelDC::DrawKeyPreview(QPainter* painter, LONG count, LONG type, LONG clefCode, LONG fontSize,
                                const QRect& rect) {
    DrawPreview(painter, fontSize, rect, [&](CScrivelDC& dc) {
        const LONG clefX = DrawStaffWithClef(dc, clefCode, rect, rect.width() / 20);
        const LONG keyX = clefX + dc.Metrics().normal->Width(kTrebleClefGlyph) + rect.width() / 20;
        dc.SetViewportOrigin(CPoint(keyX, dc.GetViewportOrigin().y));
        dc.DrawKeySignature(count, type, 0, type, clefCode, nullptr);
    });
}

}  // namespace KE
