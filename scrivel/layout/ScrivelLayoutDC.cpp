/*
 * Carries out layout's drawing calls on a CScrivelDC. Glyphs, staff lines, filled rectangles and
 * outlines are passed on to that context, while lines are painted straight on its QPainter between
 * beginLogical and endLogical. Texts are measured in the song font here, then placed through the
 * context. Calls that change the context's draw mode set it again before they return.
 */
#include "scrivel/layout/ScrivelLayoutDC.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>

namespace KE {

CScrivelLayoutDC::CScrivelLayoutDC(std::unique_ptr<CScrivelDC> dc) : m_dc(std::move(dc)) {
    // The painter's transform at construction is kept as the last step of every logical drawing;
    // without a painter it stays the identity.
    if (QPainter* p = m_dc->GetPainter()) m_base = p->worldTransform();
}

CScrivelLayoutDC::~CScrivelLayoutDC() = default;

LONG CScrivelLayoutDC::GetMinimumColumnGap() const {
    // A little more than the thickest line: objects of neighbouring columns
    // never touch. Counted in logical units, not pixels, so that a coarse
    // raster spaces the columns as a printed page does.
    return 16;
}

LONG CScrivelLayoutDC::GetTextWidth(LONG fontIndex, const std::string& text) {
    if (fontIndex < 0 || text.empty()) return 0;
    EDrawMode previous = m_dc->SelectSongFont(fontIndex);
    QFontMetrics fm(m_dc->GetSongFont());
    LONG width = fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // Selecting a song font changes the draw mode. The earlier mode comes back, except that a
    // context already in song font mode is left in Scaled.
    m_dc->SetDrawMode(previous == EDrawMode::SongFont ? EDrawMode::Scaled : previous);
    return width;
}

void CScrivelLayoutDC::DrawStaffLines(LONG left, LONG right, LONG lineCount, DWORD state, LONG rightPixels) {
    m_dc->DrawStaffLines(left, right, lineCount, 0, rightPixels, &state);
}

void CScrivelLayoutDC::DrawGlyph(BYTE code, LONG x, LONG y, DWORD state) {
    EDrawMode previous = m_dc->SetDrawMode(EDrawMode::MusicText);
    m_dc->DrawGlyph(x, y, code, &state);
    m_dc->SetDrawMode(previous);
}

// Saves the painter on success, so endLogical must follow exactly when this returned true. Hidden
// and highlighted objects, a measuring context and one without a painter give false.
bool CScrivelLayoutDC::beginLogical(DWORD state) {
    if (!m_dc->HasPainter() || (state & (kStateHidden | kStateHighlighted)) || m_dc->IsMeasureOnly()) return false;
    QPainter* p = m_dc->GetPainter();
    const CMusicMetrics& m = m_dc->Metrics();
    CPoint origin = m_dc->GetViewportOrigin();
    p->save();
    // Qt applies the left factor first: scale, then the viewport origin, then the base. A staff
    // space is 64 logical units, so with a staffSpace of 8 a y of 128 becomes 16 before the origin
    // is added.
    p->setWorldTransform(QTransform::fromScale(m.staffSpaceX / 64.0, m.staffSpace / 64.0) *
                         QTransform::fromTranslate(origin.x, origin.y) * m_base);
    QColor color = ColorrefToQColor(m_dc->GetDrawColor(state));
    p->setPen(QPen(color, 0));
    p->setBrush(color);
    return true;
}

void CScrivelLayoutDC::endLogical() { m_dc->GetPainter()->restore(); }

// Held back with the glyphs and fills of the page, not drawn on its own.
void CScrivelLayoutDC::FillRect(const CRect& rect, DWORD state) { m_dc->FillRectLogical(rect, &state); }

void CScrivelLayoutDC::DrawLine(LONG x0, LONG y0, LONG x1, LONG y1, DWORD state) {
    if (!beginLogical(state)) return;
    m_dc->GetPainter()->drawLine(QPointF(x0, y0), QPointF(x1, y1));
    endLogical();
}

void CScrivelLayoutDC::DrawColouredLine(LONG x0, LONG y0, LONG x1, LONG y1, LONG width, DWORD colour, bool dotted) {
    if (!beginLogical(0)) return;
    QPainter* p = m_dc->GetPainter();
    QPen pen(ColorrefToQColor(colour), width > 0 ? qreal(width) : 0.0, dotted ? Qt::DotLine : Qt::SolidLine,
             Qt::FlatCap);
    // A width of 0 or less gives a cosmetic pen, one device pixel wide at any scale; a positive
    // width scales with the music.
    pen.setCosmetic(width <= 0);
    p->setPen(pen);
    p->drawLine(QPointF(x0, y0), QPointF(x1, y1));
    endLogical();
}

void CScrivelLayoutDC::FillBezierPath(const std::vector<CPoint>& points, DWORD state) {
    if (points.size() < 4) return;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // After the start point each curve takes three points: 4 points give one curve, 7 give two.
    // Points left over at the end are ignored.
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    path.closeSubpath();
    m_dc->FillOutlineLogical(path, &state);
}

void CScrivelLayoutDC::DrawText(LONG fontIndex, LONG x, LONG y, const std::string& text, CTextAlign align,
                                DWORD state) {
    if (fontIndex < 0 || text.empty()) return;
    EDrawMode previous = m_dc->SelectSongFont(fontIndex);
    QFontMetrics fm(m_dc->GetSongFont());
    LONG width = fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // x is the anchor, moved left by the whole width or half of it: for a width of 101 centred
    // text starts 50 to the left.
    if (align == CTextAlign::Right) x -= width;
    if (align == CTextAlign::Centre) x -= width / 2;
    // The context places a text by its cell's top.
    m_dc->DrawTextAt(x, y - fm.ascent(), text, &state);
    m_dc->SetDrawMode(previous == EDrawMode::SongFont ? EDrawMode::Scaled : previous);
}

}  // namespace KE
