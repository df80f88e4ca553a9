#include "app/shell/PaletteDrawing.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPalette>
#include <QRawFont>
#include <QTransform>
#include <algorithm>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/SymbolPreview.h"

namespace CX::palettedraw {

QColor Ink() { return QApplication::palette().color(QPalette::WindowText); }
QColor Accent() { return QColor(38, 110, 190); }

QPainterPath GlyphPath(unsigned char code) {
    static QHash<int, QPainterPath> cache;
    // One loaded copy of the music font serves every outline.
    static QRawFont raw;
    auto it = cache.find(code);
    if (it != cache.end()) return *it;
    QPainterPath path;
    try {
        const auto font = KE::CMusicFont::Get();
        if (!raw.isValid()) raw = font->Load(-200);
        path = raw.pathForGlyph(font->GlyphIndex(code));
    } catch (...) {
        // Without the music font the button keeps its frame and tooltip.
    }
    cache.insert(code, path);
    return path;
}

void FitPath(QPainter& p, const QPainterPath& path, const QRectF& box, const QColor& color) {
    const QRectF b = path.boundingRect();
    if (b.isEmpty()) return;
    const qreal scale = std::min(box.width() / b.width(), box.height() / b.height());
    // Mapped before filling: filled through a scaled painter, the curves
    // would be flattened at the font's own size, several times the work.
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(scale, scale);
    fit.translate(-b.center().x(), -b.center().y());
    p.fillPath(fit.map(path), color);
}

void Glyph(QPainter& p, unsigned char code, const QRectF& box, const QColor& color) {
    FitPath(p, GlyphPath(code), box, color);
}

void Glyphs(QPainter& p, std::initializer_list<unsigned char> codes, const QRectF& box) {
    QPainterPath all;
    qreal x = 0;
    for (unsigned char c : codes) {
        const QPainterPath g = GlyphPath(c);
        const QRectF b = g.boundingRect();
        all.addPath(g.translated(x - b.left(), 0));
        x += b.width() * 1.08;
    }
    FitPath(p, all, box, Ink());
}

namespace {

// Text as outlines of the application font at one large size, cached per
// string: every new pixel size or style would otherwise make Qt set up a font
// engine of its own, a millisecond each. Bold and italic are drawn from the
// same outlines (thickened, slanted), so one engine serves every picture.
struct TextOutline {
    QPainterPath path;  // baseline at y = 0
    QPointF centre;     // the middle of the line box, as drawText centres it
};

constexpr qreal kOutlineSize = 64;

const TextOutline& Outline(const QString& text) {
    static QHash<QString, TextOutline> cache;
    auto it = cache.find(text);
    if (it != cache.end()) return *it;
    QFont f = QApplication::font();
    f.setPixelSize(int(kOutlineSize));
    const QFontMetricsF m(f);
    TextOutline o;
    o.path.addText(0, 0, f, text);
    o.centre = QPointF(m.horizontalAdvance(text) / 2, (m.descent() - m.ascent()) / 2);
    return *cache.insert(text, o);
}

}  // namespace

void Text(QPainter& p, const QString& text, const QRectF& box, qreal size, bool bold, bool italic,
          const QColor& color) {
    const TextOutline& o = Outline(text);
    const qreal px = std::max(6, int(size));
    const qreal scale = px / kOutlineSize;
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(scale, scale);
    if (italic) fit.shear(-0.2, 0);
    fit.translate(-o.centre.x(), -o.centre.y());
    const QPainterPath path = fit.map(o.path);
    const bool smooth = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, color);
    // Unhinted small outlines look lighter than hinted text: small sizes get
    // a little more weight.
    if (bold) p.strokePath(path, QPen(color, px * 0.055 + 0.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setRenderHint(QPainter::Antialiasing, smooth);
}

QPen Pen(qreal width, const QColor& color, Qt::PenStyle style) {
    QPen pen(color, width, style, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// A page outline with a folded corner.
QRectF Page(QPainter& p, const QRectF& r) {
    const QRectF page(r.left() + r.width() * 0.18, r.top() + 1.5, r.width() * 0.64, r.height() - 3);
    QPainterPath path;
    const qreal fold = page.width() * 0.3;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    p.setPen(Pen(1.0));
    p.setBrush(QApplication::palette().color(QPalette::Base));
    p.drawPath(path);
    return page;
}

void WaveLine(QPainter& p, qreal x0, qreal x1, qreal y, qreal amp) {
    QPainterPath path;
    path.moveTo(x0, y);
    const qreal step = amp * 1.6;
    bool up = true;
    for (qreal x = x0; x < x1 - 0.1; x += step) {
        path.quadTo(x + step / 2, y + (up ? -amp : amp) * 1.6, std::min(x + step, x1), y);
        up = !up;
    }
    p.setPen(Pen(1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Bars(QPainter& p, const QRectF& r, std::initializer_list<qreal> heights, const QColor& color) {
    const int n = int(heights.size());
    const qreal w = r.width() / (n * 1.5);
    int i = 0;
    for (qreal h : heights) {
        const qreal x = r.left() + i * w * 1.5 + w * 0.25;
        p.fillRect(QRectF(x, r.bottom() - r.height() * h, w, r.height() * h), color);
        ++i;
    }
}

void RollBars(QPainter& p, const QRectF& r, const QColor& color) {
    const qreal h = r.height() / 7;
    p.fillRect(QRectF(r.left() + 1, r.top() + h, r.width() * 0.45, h), color);
    p.fillRect(QRectF(r.left() + r.width() * 0.35, r.top() + 3 * h, r.width() * 0.5, h), color);
    p.fillRect(QRectF(r.left() + r.width() * 0.15, r.top() + 5 * h, r.width() * 0.7, h), color);
}

void Circled(QPainter& p, const QRectF& r, const QString& text) {
    const QRectF c = r.adjusted(r.width() * 0.12, r.height() * 0.12, -r.width() * 0.12, -r.height() * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 140, 170));
    p.drawEllipse(c);
    Text(p, text, c, c.height() * 0.6, false, false, Qt::white);
}

QRectF Inset(const QRectF& r, qreal f) {
    return r.adjusted(r.width() * f, r.height() * f, -r.width() * f, -r.height() * f);
}

void NoteValue(QPainter& p, const QRectF& r, int duration) {
    // The preview leaves room for dots and tuplets that plain values lack.
    KE::CSymbolPreview::Draw(&p, Inset(r, -0.3).toRect(), duration);
}

}  // namespace CX::palettedraw
