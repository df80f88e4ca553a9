#pragma once
// Drawing pieces the palette's pictures share: music-font glyphs fitted to a
// box, text, pens, and a few small line drawings.
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <functional>
#include <initializer_list>

namespace CX::palettedraw {

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Music-font codes (the font's one-byte glyph codes).
enum : unsigned char {
    kSegno = 37,
    kFilledHead = 71,
    kSharp = 76,
    kFlat = 79,
    kWholeRest = 88,
    kQuarterRest = 90,
    kEighthRest = 91,
    kTrebleClef = 97,
    kDynF = 102,
    kDynM = 109,
    kDynP = 112,
    kPed = 113,
    kAccent = 169,
    kTurn = 180,
    kEighthNote = 215,
    kQuarterNote = 213,
    kDiamondHead = 228,
    kCrossHead = 220,
};

QColor Ink();
QColor Accent();
QPainterPath GlyphPath(unsigned char code);
// Fills a path scaled to fit the box, centred, keeping its proportions.
void FitPath(QPainter& p, const QPainterPath& path, const QRectF& box, const QColor& color);
void Glyph(QPainter& p, unsigned char code, const QRectF& box, const QColor& color = Ink());
void Glyphs(QPainter& p, std::initializer_list<unsigned char> codes, const QRectF& box);
void Text(QPainter& p, const QString& text, const QRectF& box, qreal size, bool bold = false, bool italic = false,
          const QColor& color = Ink());
QPen Pen(qreal width, const QColor& color = Ink(), Qt::PenStyle style = Qt::SolidLine);
// A page outline with a folded corner; returns the page's rectangle.
QRectF Page(QPainter& p, const QRectF& r);
void WaveLine(QPainter& p, qreal x0, qreal x1, qreal y, qreal amp);
void Bars(QPainter& p, const QRectF& r, std::initializer_list<qreal> heights, const QColor& color);
void RollBars(QPainter& p, const QRectF& r, const QColor& color);
void Circled(QPainter& p, const QRectF& r, const QString& text);
QRectF Inset(const QRectF& r, qreal f);
// A note value (480 ticks the quarter) as the note tool shows it.
void NoteValue(QPainter& p, const QRectF& r, int duration);

}  // namespace CX::palettedraw
