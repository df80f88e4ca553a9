/*
 * Maps an option command to a function that paints the small picture on its palette button.
 * NoteSymbolOptionPainter picks a lambda by command; when run, the lambda wraps the button
 * rectangle in a CGrid and builds the picture from shared helpers such as Note, Beam, Staff, Txt
 * and the corner marks. Helpers take positions in grid units and convert them at the moment of
 * drawing. The painter is the state they share: they leave their pen and brush set, so code that
 * draws directly after a helper must set its own first, and later shapes cover earlier ones.
 */
#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "app/shell/CommandId.h"
#include "app/shell/PaletteOptionPainters.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Accidental.h"
#include "scrivel/foundation/Clef.h"

namespace CX::palettedraw {

namespace {

// Pictures are laid out on a 24-unit grid that is scaled to the button.
struct CGrid {
    // The target rectangle in painter coordinates. Helpers that receive a painter position back
    // subtract its left or top edge to return to grid units.
    QRectF r;
    // Painter units per grid unit, taken from the width alone, so the grid expects a square
    // button: at 48 wide it is 2, and y = 24 lands 48 below the top whatever the height is. A zero
    // width would break the helpers that divide by it.
    qreal k;
    explicit CGrid(const QRectF& rect) : r(rect), k(rect.width() / 24.0) {}
    // Turns a grid position into a painter position, including the offset of the rectangle.
    QPointF operator()(qreal x, qreal y) const { return {r.left() + x * k, r.top() + y * k}; }
    QRectF Box(qreal x, qreal y, qreal w, qreal h) const { return {r.left() + x * k, r.top() + y * k, w * k, h * k}; }
    // Scales a length, such as a pen width or radius, without the offset that positions need.
    qreal S(qreal v) const { return v * k; }
};

QColor Red() { return QColor(200, 45, 40); }
QColor Green() { return QColor(40, 145, 60); }
QColor Grey() { return QColor(150, 150, 150); }
// Read from the application palette at each call, so filled shapes follow a change of colour
// scheme the next time they are painted.
QColor Paper() { return QApplication::palette().color(QPalette::Base); }

// Narrows an engine value to the byte the glyph functions take; values above 255 would wrap
// around.
unsigned char Code(LONG value) { return static_cast<unsigned char>(value); }

// Glyph codes the engine has no lookup for.
constexpr unsigned char kHalfHead = 70;
constexpr unsigned char kTrill = 179;
constexpr unsigned char kArpeggio = 38;
constexpr unsigned char kCourtesySharp = 81;
constexpr unsigned char kTriangleHead = 223;
constexpr unsigned char kSquareHead = 225;
constexpr unsigned char kXHead = 220;
constexpr unsigned char kPlusHead = 222;
constexpr unsigned char kDiamond = 227;
constexpr unsigned char kUpperMordent = 181;
constexpr unsigned char kLowerMordent = 182;
constexpr unsigned char kDoubleFlat = 80;

// Flat caps make the line end exactly at the given points, which the brackets, stems and beams
// rely on to meet without overshoot. The width is in grid units too, so 1.0 is 2 units thick on a
// button 48 wide. The pen stays set afterwards.
void Line(QPainter& p, const CGrid& g, qreal x0, qreal y0, qreal x1, qreal y1, qreal w = 1.0, const QColor& c = Ink(),
          Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(c, g.S(w), style, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.drawLine(g(x0, y0), g(x1, y1));
}

// A line with a filled arrow head at its end.
void Arrow(QPainter& p, const CGrid& g, qreal x0, qreal y0, qreal x1, qreal y1, const QColor& c = Accent(),
           qreal w = 1.3, qreal head = 3.2) {
    // The direction is reduced to a unit vector, so shaft and head come out the same for any
    // angle.
    const qreal len = std::hypot(x1 - x0, y1 - y0);
    // Start and end on the same point have no direction, and the division below would be by zero.
    if (len <= 0) return;
    const qreal ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    // The shaft stops 0.6 of the head length before the tip so its blunt end stays hidden inside
    // the triangle. From (2, 6) to (9, 6) with the default head of 3.2 it ends at x = 7.08, while
    // the head covers 5.8 to 9.
    Line(p, g, x0, y0, x1 - ux * head * 0.6, y1 - uy * head * 0.6, w, c);
    QPainterPath tip;
    tip.moveTo(g(x1, y1));
    // The two rear corners lie one head length back from the tip and 0.6 of it to either side, at
    // right angles to the shaft. For the same arrow they are (5.8, 7.92) and (5.8, 4.08).
    tip.lineTo(g(x1 - ux * head - uy * head * 0.6, y1 - uy * head + ux * head * 0.6));
    tip.lineTo(g(x1 - ux * head + uy * head * 0.6, y1 - uy * head - ux * head * 0.6));
    tip.closeSubpath();
    p.fillPath(tip, c);
}

// Box and letter size are both in grid units. Callers may give a box that sticks out of the grid,
// such as x = -1, to gain room for wide text.
void Txt(QPainter& p, const CGrid& g, const QString& text, qreal x, qreal y, qreal w, qreal h, qreal size,
         bool bold = false, bool italic = false, const QColor& c = Ink()) {
    Text(p, text, g.Box(x, y, w, h), g.S(size), bold, italic, c);
}

// Where FitPath puts a glyph.
QRectF Fitted(unsigned char code, const QRectF& box) {
    // The glyph's own bounds decide the result. Note uses it to learn where the edge of the head
    // really is, since the head may not fill its box.
    const QRectF b = GlyphPath(code).boundingRect();
    // A glyph without an outline has no size to divide by; the whole box is then taken as its
    // place.
    if (b.isEmpty()) return box;
    // The smaller of the two ratios keeps the proportions and fits both ways: a 10 by 5 glyph in a
    // 20 by 40 box has ratios 2 and 8, so it becomes 20 by 10 and is centred.
    const qreal s = std::min(box.width() / b.width(), box.height() / b.height());
    QRectF out(0, 0, b.width() * s, b.height() * s);
    out.moveCenter(box.center());
    return out;
}

void Staff(QPainter& p, const CGrid& g, qreal x0, qreal x1, qreal top, qreal space, int lines = 5,
           const QColor& c = Grey()) {
    // The last line lies at top + (lines - 1) * space, so five lines from 4.5 with space 4 end at
    // 20.5. Callers that draw barlines over a staff must use the same end.
    for (int i = 0; i < lines; ++i) Line(p, g, x0, top + i * space, x1, top + i * space, 0.7, c);
}

// A note head centred at (x, y), w units wide; stem > 0 up, < 0 down, with flags or none.
// Answers the stem's free end.
QPointF Note(QPainter& p, const CGrid& g, qreal x, qreal y, qreal w, int stem, qreal len = 11,
             unsigned char head = kFilledHead, const QColor& c = Ink(), int flags = 0) {
    // The box is twice as high as it is wide, so the width is the limit for every head that is not
    // taller than two widths, and w is then the real width of the head.
    const QRectF hb = Fitted(head, g.Box(x - w / 2, y - w, w, 2 * w));
    FitPath(p, GlyphPath(head), hb, c);
    // A stemless note answers its own centre, and length and flags have no effect.
    if (stem == 0) return g(x, y);
    // Stems thicken with the head but never drop below 0.9: a head 6 wide keeps 0.9, one 11 wide
    // gets 1.43.
    const qreal sw = std::max<qreal>(0.9, w * 0.13);
    // The fitted edge is in painter coordinates and is turned back into grid units here. Moving in
    // by half the stem width lines up the outer side of the stem with the edge of the head: a head
    // 6 wide at x = 5 puts an upward stem at 7.55.
    const qreal sx = stem > 0 ? (hb.right() - g.r.left()) / g.k - sw / 2 : (hb.left() - g.r.left()) / g.k + sw / 2;
    const qreal sy = stem > 0 ? y - 0.4 : y + 0.4;
    // The length is measured from the centre of the head, so a note at y = 20 with length 14 ends
    // at y = 6. Beams are placed by this sum.
    const qreal ey = stem > 0 ? y - len : y + len;
    Line(p, g, sx, sy, sx, ey, sw, c);
    // Further flags step 2.6 units from the free end towards the head, down an upward stem and up
    // a downward one.
    for (int i = 0; i < flags; ++i) {
        const qreal fy = ey + (stem > 0 ? 1 : -1) * i * 2.6;
        QPainterPath flag;
        flag.moveTo(g(sx, fy));
        // The vertical offsets change sign with the stem direction, the horizontal ones do not:
        // flags hang to the right of the stem either way.
        flag.cubicTo(g(sx + 0.4, fy + (stem > 0 ? 3 : -3)), g(sx + 4.5, fy + (stem > 0 ? 3 : -3)),
                     g(sx + 3.4, fy + (stem > 0 ? 7 : -7)));
        p.setPen(QPen(c, g.S(1.1), Qt::SolidLine, Qt::RoundCap));
        // Without this a brush left by an earlier shape would fill the open curve.
        p.setBrush(Qt::NoBrush);
        p.drawPath(flag);
    }
    // The answer is in painter coordinates, unlike the arguments. GraceNote and Tremolo convert it
    // back before they draw on the stem.
    return g(sx, ey);
}

// A thick beam between two stem ends (grid units).
void Beam(QPainter& p, const CGrid& g, qreal x0, qreal y0, qreal x1, qreal y1, const QColor& c = Ink(), qreal t = 2.0) {
    // The given y values are the upper edge and the thickness grows downwards. For upward stems
    // that end at y = 6 callers pass 5.5, so the beam covers the stem ends.
    QPainterPath beam;
    beam.moveTo(g(x0, y0));
    beam.lineTo(g(x1, y1));
    beam.lineTo(g(x1, y1 + t));
    beam.lineTo(g(x0, y0 + t));
    beam.closeSubpath();
    p.fillPath(beam, c);
}

// ---- small marks in a corner, shared by many options ----

void CrossMark(QPainter& p, const CGrid& g, qreal x, qreal y, qreal s = 7) {
    // The position is the upper left corner of a square with side s, not its centre; PlusMark and
    // Check follow the same rule.
    Line(p, g, x, y, x + s, y + s, 2.0, Red());
    Line(p, g, x + s, y, x, y + s, 2.0, Red());
}

void PlusMark(QPainter& p, const CGrid& g, qreal x, qreal y, qreal s = 7, const QColor& c = Green()) {
    Line(p, g, x + s / 2, y, x + s / 2, y + s, 2.0, c);
    Line(p, g, x, y + s / 2, x + s, y + s / 2, 2.0, c);
}

void Strike(QPainter& p, const CGrid& g, qreal x0, qreal y0, qreal x1, qreal y1) {
    Line(p, g, x0, y0, x1, y1, 1.8, Red());
}

// An eye: shown; crossed: hidden.
void Eye(QPainter& p, const CGrid& g, qreal cx, qreal cy, qreal w, bool crossed = false) {
    // A quadratic curve reaches half the height of its control point, so each lid bulges 0.275 w
    // and the eye is 0.55 w tall: 6.6 units for a width of 12.
    QPainterPath eye;
    eye.moveTo(g(cx - w / 2, cy));
    eye.quadTo(g(cx, cy - w * 0.55), g(cx + w / 2, cy));
    eye.quadTo(g(cx, cy + w * 0.55), g(cx - w / 2, cy));
    p.setPen(QPen(Accent(), g.S(1.1)));
    // The paper fill hides whatever lies under the eye, so the eye has to be drawn after the
    // symbol it belongs to.
    p.setBrush(Paper());
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent());
    p.drawEllipse(g(cx, cy), g.S(w * 0.16), g.S(w * 0.16));
    // The red stroke is last so that it runs across the pupil.
    if (crossed) Line(p, g, cx - w / 2, cy + w * 0.4, cx + w / 2, cy - w * 0.4, 1.5, Red());
}

// "…": the option opens a dialog.
void DialogMark(QPainter& p, const CGrid& g, qreal x, qreal y) {
    // The position is the centre of the first dot. The others follow 3 units apart, so a mark at x
    // = 15 reaches to 22.1 with its radius of 1.1.
    p.setPen(Qt::NoPen);
    p.setBrush(Accent());
    for (int i = 0; i < 3; ++i) p.drawEllipse(g(x + i * 3, y), g.S(1.1), g.S(1.1));
}

// A circled "A": the program chooses.
void AutoMark(QPainter& p, const CGrid& g, qreal x, qreal y, qreal s = 9) {
    p.setPen(Qt::NoPen);
    p.setBrush(Accent());
    p.drawEllipse(g.Box(x, y, s, s));
    // The letter needs the finished disc beneath it: it is white and would be lost on light paper.
    // Its size follows the disc, 6.75 units for the default of 9.
    Txt(p, g, QStringLiteral("A"), x, y + 0.3, s, s, s * 0.75, true, false, Qt::white);
}

// A small window with a title bar: a dialog.
QRectF Window(QPainter& p, const CGrid& g, qreal x, qreal y, qreal w, qreal h) {
    p.setPen(QPen(Ink(), g.S(1.0)));
    p.setBrush(Paper());
    p.drawRect(g.Box(x, y, w, h));
    // The bar is painted over the upper part of the frame, so the outline there takes the accent
    // colour.
    p.fillRect(g.Box(x, y, w, 3), Accent());
    // Answers the area below the title bar in painter coordinates, ready to be passed to Text
    // without another conversion.
    return g.Box(x, y + 3, w, h - 3);
}

// The stroke starts a little below the middle on the left, touches the bottom at 38 % of the width
// and ends in the upper right corner.
void Check(QPainter& p, const CGrid& g, qreal x, qreal y, qreal s = 8, const QColor& c = Green()) {
    QPainterPath tick;
    tick.moveTo(g(x, y + s * 0.55));
    tick.lineTo(g(x + s * 0.38, y + s));
    tick.lineTo(g(x + s, y));
    p.setPen(QPen(c, g.S(2.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// A tuplet bracket with its number (empty: the bracket alone).
void TupletBracket(QPainter& p, const CGrid& g, qreal x0, qreal x1, qreal y, const QString& number,
                   const QColor& c = Ink()) {
    // The horizontal line leaves 2.6 units free on either side of the middle for the number, even
    // when the number is empty. From 5 to 19 the middle is 12 and the gap runs from 9.4 to 14.6,
    // so a bracket must be wider than 5.2.
    const qreal mid = (x0 + x1) / 2;
    // The hooks point down from y towards the notes, so y is the top of the bracket.
    Line(p, g, x0, y + 2.5, x0, y, 0.9, c);
    Line(p, g, x1, y + 2.5, x1, y, 0.9, c);
    Line(p, g, x0, y, mid - 2.6, y, 0.9, c);
    Line(p, g, mid + 2.6, y, x1, y, 0.9, c);
    Txt(p, g, number, mid - 3, y - 4, 6, 8, 7.5, true, true, c);
}

// ---- notes, rests, grace notes ----

enum class ETupletContent { Note, Rest, Grace, Played };

// The tuplet options: none (struck), triplet, quintuplet, triplet with a doubled first member.
void TupletOption(QPainter& p, const CGrid& g, int kind, ETupletContent content) {
    // The kind is the number of the tuplet with two exceptions: 0 stands for no tuplet, 33 for the
    // triplet with a doubled first member.
    const bool none = kind == 0;
    // Both special kinds show a 3. Turning them into text directly would print 0 or 33 on the
    // button.
    const QString number = none || kind == 33 ? QStringLiteral("3") : QString::number(kind);
    const QColor bracket = none ? Grey() : Ink();
    switch (content) {
    case ETupletContent::Note:
        // Two notes of unequal value fill this triplet: a plain stem, then one with a flag. It
        // needs the wider bracket and returns here, as it is never struck out.
        if (kind == 33) {
            TupletBracket(p, g, 3, 21, 5, number);
            Note(p, g, 7, 19, 6, 1, 10);
            Note(p, g, 16, 19, 6, 1, 10, kFilledHead, Ink(), 1);
            return;
        }
        TupletBracket(p, g, 5, 19, 5, number, bracket);
        Note(p, g, 11, 19, 7, 1, 10);
        break;
    case ETupletContent::Rest:
        TupletBracket(p, g, 5, 19, 5, number, bracket);
        Glyph(p, kQuarterRest, g.Box(8, 9, 8, 14));
        break;
    case ETupletContent::Grace: {
        TupletBracket(p, g, 5, 19, 5, number, bracket);
        Note(p, g, 11, 19, 5, 1, 9, kFilledHead, Ink(), 1);
        // The slash crosses the stem, which for a head 5 wide at x = 11 stands at about 13.
        Line(p, g, 9, 15, 16, 10, 0.9);
        break;
    }
    case ETupletContent::Played:
        TupletBracket(p, g, 3, 21, 5, number, bracket);
        Note(p, g, 7, 19, 5, 1, 9);
        Note(p, g, 16, 19, 5, 1, 9);
        // The stems of heads 5 wide at 7 and 16 stand near 9 and 18 and end at y = 10, where the
        // upper beam starts. The second beam lies 2.6 lower.
        Beam(p, g, 8.9, 10, 17.9, 10, Ink(), 1.6);
        Beam(p, g, 8.9, 12.6, 17.9, 12.6, Ink(), 1.6);
        break;
    }
    // Drawn last and centred on (12, 5), the middle of the bracket in each of the four contents,
    // so the stroke goes right through the number.
    if (none) Strike(p, g, 7, 9, 17, 1);
}

// Upper and lower voice, the chosen one in colour; neither chosen: one stem for both.
void Voices(QPainter& p, const CGrid& g, int which) {
    // The staff lines lie at 6, 9, 12, 15 and 18, so the two heads at 9 and 15 sit on lines
    // symmetrical to the middle one.
    Staff(p, g, 2, 22, 6, 3);
    if (which == 0) {
        // The stem belongs to the lower head and runs from 15 up to 2, past the edge of the upper
        // head at the same x. The upper head therefore gets no stem of its own.
        Note(p, g, 11, 15, 6.5, 1, 13);
        Note(p, g, 11, 9, 6.5, 0);
        return;
    }
    // With separate voices the stems point away from each other: the upper note's ends at y = 1,
    // the lower note's at 23.
    Note(p, g, 11, 9, 6.5, 1, 8, kFilledHead, which == 1 ? Accent() : Grey());
    Note(p, g, 11, 15, 6.5, -1, 8, kFilledHead, which == 2 ? Accent() : Grey());
}

// A ruler of evenly spaced marks; wider: arrows outward.
void RulerSpacing(QPainter& p, const CGrid& g, bool wider) {
    // Five marks around the middle: 6 apart they cover the full width from 0 to 24, 3 apart they
    // run from 6 to 18.
    const qreal space = wider ? 6 : 3;
    for (int i = -2; i <= 2; ++i) {
        const qreal x = 12 + i * space;
        Line(p, g, x, 13, x, 21, 1.1);
    }
    Line(p, g, 12 - 2 * space, 21, 12 + 2 * space, 21, 1.0);
    if (wider) {
        Arrow(p, g, 9, 6, 2, 6);
        Arrow(p, g, 15, 6, 22, 6);
    } else {
        // Narrower spacing is shown by the same two arrows turned round to point at each other.
        Arrow(p, g, 2, 6, 9, 6);
        Arrow(p, g, 22, 6, 15, 6);
    }
}

void RulerValue(QPainter& p, const CGrid& g, int duration) {
    Line(p, g, 2, 21, 22, 21, 1.0);
    // Marks at 2, 7, 12, 17 and 22. The odd ones are 2.5 tall and the even ones 4.5, like the
    // divisions of a ruler.
    for (int i = 0; i <= 4; ++i) Line(p, g, 2 + i * 5, 21, 2 + i * 5, i % 2 ? 18.5 : 16.5, 1.0);
    NoteValue(p, g.Box(5, 0, 14, 15), duration);
}

// Two tied notes; the arc above (up) or below.
void Tie(QPainter& p, const CGrid& g, bool up, const QColor& c = Ink(), qreal y = 12) {
    Note(p, g, 5, y, 6.5, 0);
    Note(p, g, 19, y, 6.5, 0);
    QPainterPath tie;
    // The arc starts 3 units from the centres of the heads, on the side given by d.
    const qreal d = up ? -1 : 1, y0 = y + d * 3;
    tie.moveTo(g(5, y0));
    // Two curves with the same ends and different control points enclose a crescent. With y = 12
    // and the arc up they start at y = 9 and peak at 6 and 7, so the tie is one unit thick in the
    // middle and tapers to its ends.
    tie.quadTo(g(12, y0 + d * 6), g(19, y0));
    tie.quadTo(g(12, y0 + d * 4), g(5, y0));
    p.setPen(QPen(c, g.S(0.8)));
    p.setBrush(c);
    p.drawPath(tie);
}

// Three eighths: the beams the option gives; side: -1 left, 1 right, 2 both.
void BeamSide(QPainter& p, const CGrid& g, int side) {
    // The colours treat the two sides apart: a side that gets no beam is set to grey, and the
    // chosen one to the accent colour.
    const QColor left = side == 1 ? Grey() : Accent(), right = side == -1 ? Grey() : Accent();
    const bool beamLeft = side != 1, beamRight = side != -1;
    // An outer note left out of the beam turns grey and shows a flag, so that it still reads as an
    // eighth.
    Note(p, g, 3.5, 20, 5.5, 1, 14, kFilledHead, beamLeft ? Ink() : Grey(), beamLeft ? 0 : 1);
    Note(p, g, 11, 20, 5.5, 1, 14, kFilledHead, Ink());
    Note(p, g, 18.5, 20, 5.5, 1, 14, kFilledHead, beamRight ? Ink() : Grey(), beamRight ? 0 : 1);
    // Each beam runs between the left edges of two stems, 5.4 to 12.9 and 12.9 to 20.4. Both
    // therefore meet on the middle stem and may have different colours.
    if (beamLeft) Beam(p, g, 5.4, 5.5, 12.9, 5.5, left, 2.4);
    if (beamRight) Beam(p, g, 12.9, 5.5, 20.4, 5.5, right, 2.4);
}

// Two sixteenth-beamed notes with one beam on the fewer side and two on the other.
void BeamFewer(QPainter& p, const CGrid& g, bool fewerLeft) {
    Note(p, g, 4, 20, 6, 1, 14);
    Note(p, g, 11.5, 20, 6, 1, 14);
    Note(p, g, 19, 20, 6, 1, 14);
    // The common beam joins all three stems; the second one, 3.7 lower, covers just one half.
    Beam(p, g, 6.1, 5.5, 21.1, 5.5, Ink(), 2.2);
    // Fewer beams on the left means that the extra beam goes to the right half, from 13.6 to 21.1.
    if (fewerLeft)
        Beam(p, g, 13.6, 9.2, 21.1, 9.2, Accent(), 2.2);
    else
        Beam(p, g, 6.1, 9.2, 13.6, 9.2, Accent(), 2.2);
}

void BeamedPair(QPainter& p, const CGrid& g, const QColor& c = Ink()) {
    Note(p, g, 5, 20, 6, 1, 14, kFilledHead, c);
    Note(p, g, 17, 20, 6, 1, 14, kFilledHead, c);
    // Starts and ends on the left edges of the stems: 5 + 3 - 0.9 gives 7.1 and 17 + 3 - 0.9 gives
    // 19.1. Moving or resizing the notes means moving these numbers too.
    Beam(p, g, 7.1, 5.5, 19.1, 5.5, c, 2.4);
}

// The octave line's mark and dashed line with its hook; below: hook up.
void OctaveLine(QPainter& p, const CGrid& g, const QString& mark, bool below) {
    // The line leaves room for a note on the other side: a line above lies at 8, one below at 17.
    const qreal y = below ? 17 : 8;
    Txt(p, g, mark, -1, y - 6, 16, 11, 8, true, true);
    Line(p, g, 15, y, 21.5, y, 1.1, Ink(), Qt::DashLine);
    // The hook turns towards the notes, 5 units down from a line above and 5 units up from a line
    // below. It is solid so it stays visible beside the dashes.
    Line(p, g, 21.5, y, 21.5, below ? y - 5 : y + 5, 1.1);
}

// The octave line's start or end moving one measure: arrow at the moving end.
void OctaveExtent(QPainter& p, const CGrid& g, bool start, int direction) {
    Line(p, g, 12, 11, 12, 23, 1.2, Grey());  // barline
    const qreal y = 8;
    // The end being moved sits at the barline in the middle. For the start, the 8 stands left of
    // the barline and the line runs to the right; for the end, the line comes from the left and
    // closes there.
    if (start) {
        Txt(p, g, QStringLiteral("8"), 5, y - 6, 7, 10, 9, true, true);
        Line(p, g, 12, y, 22, y, 1.1, Ink(), Qt::DashLine);
        Line(p, g, 22, y, 22, y + 4, 1.1);
        // An earlier start is an arrow away from the barline, 11 to 2; a later start comes from
        // the left, 4 to 11. The end uses the same pair on the right side of the barline.
        Arrow(p, g, direction < 0 ? 11 : 4, 18, direction < 0 ? 2 : 11, 18);
    } else {
        Txt(p, g, QStringLiteral("8"), -1, y - 6, 7, 10, 9, true, true);
        Line(p, g, 5, y, 12, y, 1.1, Ink(), Qt::DashLine);
        Line(p, g, 12, y, 12, y + 4, 1.1);
        Arrow(p, g, direction > 0 ? 13 : 20, 18, direction > 0 ? 22 : 13, 18);
    }
}

void Clef(QPainter& p, const CGrid& g, LONG clef) {
    BYTE code = 0;
    LONG step = 0;
    // An unknown clef leaves the button empty: the check comes before the staff is drawn.
    if (!KE::CScrivelDC::ClefGlyphAndStep(clef, 5, code, step)) return;
    const qreal top = 6, space = 3;  // staff lines at 6, 9, 12, 15, 18
    Staff(p, g, 1, 23, top, space);
    if (code == 99) {
        // The C clef spans the staff and centres on its line: third (alto) or fourth (tenor).
        const qreal centre = clef == KE::kClefTenor ? top + space : top + 2 * space;
        // The box is as tall as the staff, 12 units, and is moved so its middle lies on the clef's
        // line: 6 to 18 for alto, 3 to 15 for tenor.
        Glyph(p, code, g.Box(6, centre - 2 * space, 12, 4 * space));
    } else if (code == 98) {
        Glyph(p, code, g.Box(5, top - 0.5, 14, 3.5 * space + 0.5));
    } else if (clef == KE::kClefTreble) {
        // The box reaches well beyond the staff on both sides, from 0.5 to 23.5 against 6 to 18,
        // as a treble clef does in print.
        Glyph(p, code, g.Box(4, 0.5, 16, 23));
    } else {
        // The octave's small 8 is too small to read here: the treble clef with a plain 8.
        const bool above = clef == KE::kClefTreble8va;
        // The plain treble glyph replaces the one that was looked up, in a narrower box that
        // leaves the right side to the 8. Any clef reaching this branch other than treble 8va gets
        // its 8 at the bottom.
        Glyph(p, kTrebleClef, g.Box(1, 0.5, 14, 23));
        Txt(p, g, QStringLiteral("8"), 13, above ? 0 : 13, 10, 11, 10, true, false, Accent());
    }
}

enum class EBar { Single, Double, Dotted, Dashed, Start, End, EndStart, RepeatStart, RepeatEnd };

void Barline(QPainter& p, const CGrid& g, EBar kind) {
    // Thin lines sit on pixel centres and thick ones on pixel edges, sharp at 100 %.
    const qreal top = 4.5, bottom = 20.5;
    // Lines at 4.5, 8.5, 12.5, 16.5 and 20.5; the last matches the bottom used for the barlines.
    Staff(p, g, 1, 23, top, 4);
    // Both helpers take the centre. At one pixel per unit thin(12.5) fills 12 to 13 and
    // thick(10.5) fills 9 to 12, so a new position should also end in .5.
    auto thin = [&](qreal x) { Line(p, g, x, top, x, bottom, 1.0); };
    auto thick = [&](qreal x) { p.fillRect(g.Box(x - 1.5, top, 3, bottom - top), Ink()); };
    auto dots = [&](qreal x) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ink());
        // The heights 10.5 and 14.5 are the middles of the two spaces around the centre line,
        // where repeat dots belong.
        p.drawEllipse(g(x, 10.5), g.S(1.4), g.S(1.4));
        p.drawEllipse(g(x, 14.5), g.S(1.4), g.S(1.4));
    };
    switch (kind) {
    case EBar::Single:
        thin(12.5);
        break;
    case EBar::Double:
        thin(10.5);
        thin(14.5);
        break;
    case EBar::Dotted:
        // Squares of 1.5 every 2.5 units leave gaps of 1. Seven fit, the first at 4.5 and the last
        // at 19.5.
        for (qreal y = top; y < bottom; y += 2.5) p.fillRect(g.Box(11.5, y, 1.5, 1.5), Ink());
        break;
    case EBar::Dashed:
        // Four dashes of 2.5 with gaps of 1.5, each starting on a staff line.
        for (qreal y = top; y < bottom; y += 4) p.fillRect(g.Box(11.5, y, 1.5, 2.5), Ink());
        break;
    case EBar::Start:
        thick(10.5);
        thin(14.5);
        break;
    case EBar::End:
        thin(9.5);
        thick(13.5);
        break;
    case EBar::EndStart:
        thin(7.5);
        thick(11.5);
        thin(15.5);
        break;
    case EBar::RepeatStart:
        // The repeat forms mirror each other: here the thick line is on the outside left and the
        // dots face the music on the right; for the end of a repeat the dots come first.
        thick(7.5);
        thin(11.5);
        dots(15);
        break;
    case EBar::RepeatEnd:
        dots(8);
        thin(12.5);
        thick(16.5);
        break;
    }
}

// One or more barlines on a staff; the chosen one in colour.
void Barlines(QPainter& p, const CGrid& g, std::initializer_list<qreal> xs, qreal chosen = -1) {
    Staff(p, g, 1, 23, 8.5, 3);
    // The half unit puts a thin line on a pixel centre at one pixel per unit. The exact comparison
    // works because callers pass the same literal in the list and as the chosen one; the default
    // -1 matches no barline.
    for (qreal x : xs) Line(p, g, x + 0.5, 8.5, x + 0.5, 20.5, x == chosen ? 2.0 : 1.0, x == chosen ? Accent() : Ink());
}

void Meter(QPainter& p, const CGrid& g, const QString& top, const QString& bottom, qreal x, qreal y, qreal w, qreal h) {
    // Each digit gets half of the height plus one unit, so the boxes overlap by 2 in the middle
    // and the digits stand close together: for y = 1 and h = 20 they are 1 to 12 and 10 to 21.
    Txt(p, g, top, x, y, w, h / 2 + 1, h * 0.55, true);
    Txt(p, g, bottom, x, y + h / 2 - 1, w, h / 2 + 1, h * 0.55, true);
}

// Brace or bracket joining two small staves.
void BracketStaves(QPainter& p, const CGrid& g, bool brace) {
    // Staves of three lines end at 9.5 and start again at 14.5, which puts the middle at 12, the
    // height of the brace's point.
    Staff(p, g, 9, 23, 3.5, 3, 3);
    Staff(p, g, 9, 23, 14.5, 3, 3);
    if (brace) {
        QPainterPath b;
        b.moveTo(g(7, 3));
        // The first two curves go down the outer side through the point at (3, 12), the last two
        // come back up the inner side. The area between them is filled, which makes the brace
        // swell and taper.
        b.cubicTo(g(2.5, 4), g(6.5, 10), g(3, 12));
        b.cubicTo(g(6.5, 14), g(2.5, 20), g(7, 21));
        b.cubicTo(g(4.2, 19), g(8.2, 14), g(4.6, 12));
        b.cubicTo(g(8.2, 10), g(4.2, 5), g(7, 3));
        p.setPen(QPen(Ink(), g.S(0.6)));
        p.setBrush(Ink());
        p.drawPath(b);
    } else {
        p.fillRect(g.Box(4.5, 2, 2.4, 20), Ink());
        // Short slanted hooks at both ends set the bracket apart from a plain bar.
        Line(p, g, 5, 1.6, 8.5, 0.6, 1.3);
        Line(p, g, 5, 22.4, 8.5, 23.4, 1.3);
    }
}

// ---- text ----

void TextSize(QPainter& p, const CGrid& g, bool larger) {
    Txt(p, g, QStringLiteral("A"), larger ? 0 : 2, larger ? 1 : 5, 16, 20, larger ? 19 : 12, true);
    QPainterPath t;
    // The triangle repeats the direction: tip up at y = 5 for larger, tip down at 19 for smaller.
    if (larger) {
        t.moveTo(g(19, 5));
        t.lineTo(g(23, 11));
        t.lineTo(g(15, 11));
    } else {
        t.moveTo(g(15, 13));
        t.lineTo(g(23, 13));
        t.lineTo(g(19, 19));
    }
    t.closeSubpath();
    p.fillPath(t, Accent());
}

// Text lines justified left, centred or right.
void Justify(QPainter& p, const CGrid& g, int how) {
    const qreal widths[] = {18, 12, 16, 10};
    for (int i = 0; i < 4; ++i) {
        const qreal w = widths[i];
        const qreal x = how < 0 ? 3 : how > 0 ? 21 - w : 12 - w / 2;
        Line(p, g, x, 5 + i * 4.5, x + w, 5 + i * 4.5, 2.0);
    }
}

// Two text boxes of different heights lined up at their top or bottom edge.
void AlignEdges(QPainter& p, const CGrid& g, bool top) {
    // The box positions are chosen to share this edge. At the top both start at 3.5; at the bottom
    // 6.5 + 14 and 13.5 + 7 both give 20.5.
    const qreal edge = top ? 3.5 : 20.5;
    p.setPen(QPen(Ink(), g.S(1.0)));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(g.Box(3.5, top ? 3.5 : 6.5, 7, 14));
    p.drawRect(g.Box(13.5, top ? 3.5 : 13.5, 7, 7));
    Line(p, g, 0.5, edge, 23.5, edge, 1.6, Accent());
}

// A small page; marked: it carries the page text.
void SmallPage(QPainter& p, const CGrid& g, qreal x, qreal y, qreal w, qreal h, bool marked) {
    p.setPen(QPen(marked ? Ink() : Grey(), g.S(0.9)));
    p.setBrush(Paper());
    p.drawRect(g.Box(x, y, w, h));
    if (marked) p.fillRect(g.Box(x + 1.5, y + 1.5, w - 3, 2.2), Accent());
    // The lines lie 6, 8.6 and 11.2 below the top of the page, so a page lower than about 12 units
    // would have them outside its frame.
    for (int i = 0; i < 3; ++i) Line(p, g, x + 1.5, y + 6 + i * 2.6, x + w - 1.5, y + 6 + i * 2.6, 0.6, Grey());
}

// The page text options: which of three pages (or of a left/right spread) carry the text.
void PagesOption(QPainter& p, const CGrid& g, int command) {
    using namespace CommandId;
    // The left and right choices show an open spread: two pages that touch at x = 12, with the
    // text band on the chosen one.
    if (command == PageTextLeftPages || command == PageTextRightPages) {
        SmallPage(p, g, 1.5, 4, 10.5, 16, command == PageTextLeftPages);
        SmallPage(p, g, 12, 4, 10.5, 16, command == PageTextRightPages);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // First page only marks page 0. Any command that is neither this one nor all pages marks
        // the pages after the first, so a new page option needs its own case here.
        const bool marked = command == PageTextAllPages || (command == PageTextFirstPageOnly ? i == 0 : i > 0);
        SmallPage(p, g, 1 + i * 7.5, 5, 7, 14, marked);
    }
}

// A page with what a field inserts.
void FieldOption(QPainter& p, const CGrid& g, int command) {
    using namespace CommandId;
    switch (command) {
    case PageTextFieldPage: {
        // Page works on the button rectangle in painter coordinates, so it gets g.r and not grid
        // numbers.
        Page(p, g.r);
        Txt(p, g, QStringLiteral("#"), 5, 13, 14, 9, 9, true, false, Accent());
        break;
    }
    case PageTextFieldTitle: {
        Page(p, g.r);
        Txt(p, g, QStringLiteral("T"), 5, 3, 14, 10, 9.5, true, false, Accent());
        for (int i = 0; i < 3; ++i) Line(p, g, 7, 14 + i * 2.5, 17, 14 + i * 2.5, 0.6, Grey());
        break;
    }
    case PageTextFieldFile: {
        QPainterPath folder;
        folder.moveTo(g(2, 6));
        folder.lineTo(g(9, 6));
        folder.lineTo(g(11, 8.5));
        folder.lineTo(g(22, 8.5));
        folder.lineTo(g(22, 20));
        folder.lineTo(g(2, 20));
        folder.closeSubpath();
        p.setPen(QPen(Ink(), g.S(1.0)));
        p.setBrush(QColor(235, 200, 110));
        p.drawPath(folder);
        Line(p, g, 2, 11, 22, 11, 1.0, Ink());
        break;
    }
    case PageTextFieldPart:
        Page(p, g.r);
        Txt(p, g, QStringLiteral("Vln"), 4.5, 3, 12, 8, 6.5, true, true, Accent());
        for (int i = 0; i < 3; ++i) Line(p, g, 7, 12 + i * 2.5, 17, 12 + i * 2.5, 0.6, Grey());
        break;
    case PageTextFieldDate: {
        p.setPen(QPen(Ink(), g.S(1.0)));
        p.setBrush(Paper());
        p.drawRect(g.Box(3, 4, 18, 17));
        // The red head of the calendar sheet covers the top of the frame, and the two binding
        // rings are drawn over it afterwards.
        p.fillRect(g.Box(3, 4, 18, 4.5), Red());
        Line(p, g, 7.5, 2, 7.5, 6, 1.4);
        Line(p, g, 16.5, 2, 16.5, 6, 1.4);
        // Three rows of four days. The last one ends at 18.6 across and 19.1 down, inside the
        // sheet that reaches to 21 both ways.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.fillRect(g.Box(5 + c * 3.8, 10.5 + r * 3.3, 2.2, 2), Ink());
        break;
    }
    case PageTextFieldTime:
        p.setPen(QPen(Ink(), g.S(1.3)));
        p.setBrush(Paper());
        p.drawEllipse(g(12, 12), g.S(9), g.S(9));
        Line(p, g, 12, 12, 12, 5.5, 1.5);
        Line(p, g, 12, 12, 16.5, 14.5, 1.5, Accent());
        break;
    // A command without a case draws nothing.
    default:
        break;
    }
}

// Syllable with an arrow: next/previous (to a caret) or shifted (moving itself).
void LyricMove(QPainter& p, const CGrid& g, int direction, bool shift, bool following) {
    // Without shift the syllable stays and the caret moves, so the following flag does not matter
    // here.
    if (!shift) {
        Txt(p, g, QStringLiteral("la"), direction > 0 ? 0 : 12, 2, 12, 11, 9, false, true);
        // The caret waits on the side the arrow points to, opposite the syllable.
        const qreal caret = direction > 0 ? 19 : 5;
        Line(p, g, caret, 3, caret, 12, 1.4, Accent());
        Arrow(p, g, direction > 0 ? 4 : 20, 18, direction > 0 ? 20 : 4, 18);
        return;
    }
    // Two syllables and two arrows stand for everything from here on; the single form below has
    // one of each.
    if (following) {
        Txt(p, g, QStringLiteral("la"), 0, 2, 12, 11, 8.5, false, true);
        Txt(p, g, QStringLiteral("la"), 12, 2, 12, 11, 8.5, false, true);
        Arrow(p, g, direction > 0 ? 2 : 22, 16, direction > 0 ? 22 : 2, 16);
        Arrow(p, g, direction > 0 ? 2 : 22, 20.5, direction > 0 ? 22 : 2, 20.5);
        return;
    }
    Txt(p, g, QStringLiteral("la"), 6, 2, 12, 11, 9.5, false, true);
    Arrow(p, g, direction > 0 ? 5 : 19, 18, direction > 0 ? 19 : 5, 18);
}

// A chord name with an arrow: to the next position (a caret) or moved itself.
void ChordMove(QPainter& p, const CGrid& g, int direction, bool shift) {
    if (!shift) {
        Txt(p, g, QStringLiteral("C7"), direction > 0 ? 0 : 11, 1, 13, 12, 8.5, true);
        p.setPen(QPen(Accent(), g.S(1.0), Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The dashed frame marks the empty place that input moves to, on the side opposite the
        // chord name.
        p.drawRect(g.Box(direction > 0 ? 15 : 2, 3, 7, 8));
        Arrow(p, g, direction > 0 ? 4 : 20, 18, direction > 0 ? 20 : 4, 18);
        return;
    }
    Txt(p, g, QStringLiteral("C7"), 5, 1, 14, 12, 9.5, true);
    Arrow(p, g, direction > 0 ? 5 : 19, 18, direction > 0 ? 19 : 5, 18);
}

// ---- barline moving ----

void RebarSelect(QPainter& p, const CGrid& g, int direction) {
    // The lines at 6 and 18 are the two candidates, and the chosen value must repeat one of them
    // exactly for Barlines to colour it. The arrow above starts near the other line and ends close
    // to the chosen one.
    Barlines(p, g, {6, 18}, direction < 0 ? 6 : 18);
    Arrow(p, g, direction < 0 ? 16 : 8, 4, direction < 0 ? 4 : 20, 4);
}

void RebarToNote(QPainter& p, const CGrid& g, int direction) {
    Staff(p, g, 1, 23, 8, 3);
    Note(p, g, 4, 14, 5.5, 0);
    Note(p, g, 20, 14, 5.5, 0);
    // The barline stands halfway between the heads at 4 and 20; the arrow then points to the one
    // it will move to.
    Line(p, g, 12, 8, 12, 20, 1.3, Accent());
    Arrow(p, g, 12, 4, direction < 0 ? 5 : 19, 4);
}

void RebarNudge(QPainter& p, const CGrid& g, int direction) {
    Staff(p, g, 1, 23, 8, 3);
    // The dotted grey line is the old place, and the solid one 3 units away the new one. The small
    // step sets a nudge apart from the jump to a note.
    Line(p, g, 12, 8, 12, 20, 1.0, Grey(), Qt::DotLine);
    const qreal x = 12 + direction * 3;
    Line(p, g, x, 8, x, 20, 1.4, Accent());
    // This arrow is just 5 units long, hence the smaller head.
    Arrow(p, g, 12, 4, 12 + direction * 5, 4, Accent(), 1.2, 2.6);
}

// ---- ornaments ----

void TurnOnNote(QPainter& p, const CGrid& g, bool after) {
    Note(p, g, after ? 6 : 12, 18, 7, 0);
    // A turn after the note is drawn between two heads, and the second, grey head shows where the
    // next note comes. Otherwise the turn stands right above the single head.
    if (after) {
        Note(p, g, 20, 18, 5.5, 0, 0, kFilledHead, Grey());
        Glyph(p, kTurn, g.Box(9, 4, 9, 6), Accent());
    } else {
        Glyph(p, kTurn, g.Box(6, 4, 12, 7), Accent());
    }
}

void Arpeggio(QPainter& p, const CGrid& g, bool up) {
    Note(p, g, 15, 6, 6, 0);
    Note(p, g, 15, 12, 6, 0);
    Note(p, g, 15, 18, 6, 0);
    // The wavy glyph is shifted away from its arrow head: it covers 6 to 22 with the tip above, or
    // 2 to 18 with the tip below.
    Glyph(p, kArpeggio, g.Box(5, up ? 6 : 2, 4, 16));
    QPainterPath tip;
    if (up) {
        tip.moveTo(g(7, 0.8));
        tip.lineTo(g(10, 5.5));
        tip.lineTo(g(4, 5.5));
    } else {
        tip.moveTo(g(7, 23.2));
        tip.lineTo(g(10, 18.5));
        tip.lineTo(g(4, 18.5));
    }
    tip.closeSubpath();
    p.fillPath(tip, Accent());
}

void Tremolo(QPainter& p, const CGrid& g, bool two) {
    if (!two) {
        const QPointF end = Note(p, g, 10, 19, 7, 1, 17);
        // Note answers a painter position, but Beam expects grid units.
        const qreal x = (end.x() - g.r.left()) / g.k;
        // Three slanted bars centred on the stem, 3.5 units to each side and 3 apart.
        for (int i = 0; i < 3; ++i) Beam(p, g, x - 3.5, 9 + i * 3, x + 3.5, 6.5 + i * 3, Ink(), 1.5);
        return;
    }
    Note(p, g, 5, 19, 6.5, 1, 15, kHalfHead);
    Note(p, g, 18, 19, 6.5, 1, 15, kHalfHead);
    // The bars run from 9.5 to 16.5 and so float between the stems, which stand near 7.8 and 20.8.
    // Bars that touched the stems would look like ordinary beams.
    for (int i = 0; i < 3; ++i) Beam(p, g, 9.5, 6 + i * 3, 16.5, 5 + i * 3, Ink(), 1.5);
}

// Small beamed notes: an ornament written out.
void WrittenOut(QPainter& p, const CGrid& g, qreal x, const QColor& c = Ink()) {
    const qreal ys[] = {17, 14, 17, 20};
    // Each stem is as long as its head is far from y = 4.5, so all four end at the same height and
    // a level beam fits: the head at 17 gets 12.5, the one at 20 gets 15.5.
    for (int i = 0; i < 4; ++i) Note(p, g, x + i * 3.2, ys[i], 3.6, 1, ys[i] - 4.5, kFilledHead, c);
    Beam(p, g, x + 1.2, 4.5, x + 10.8, 4.5, c, 1.3);
    Beam(p, g, x + 1.2, 6.8, x + 10.8, 6.8, c, 1.3);
}

void GraceNote(QPainter& p, const CGrid& g, qreal x, qreal y, int stem = 1, bool slash = true,
               const QColor& c = Ink()) {
    const QPointF end = Note(p, g, x, y, 4.5, stem, 9, kFilledHead, c, 1);
    if (!slash) return;
    // The stem end comes back in painter coordinates; the slash is laid out from it in grid units.
    const qreal sx = (end.x() - g.r.left()) / g.k, ey = (end.y() - g.r.top()) / g.k;
    // The slash crosses the stem 4 units from its free end, below the end of an upward stem and
    // above the end of a downward one.
    const qreal mid = stem > 0 ? ey + 4 : ey - 4;
    // The stem value is used as a factor, so it has to be 1 or -1 here. It tilts the slash up to
    // the right for an upward stem and down to the right for a downward one.
    Line(p, g, sx - 2.5, mid + 2 * stem, sx + 3.5, mid - 2 * stem, 0.9, c);
}

void GraceBorrow(QPainter& p, const CGrid& g, bool fromLeft) {
    Note(p, g, fromLeft ? 5 : 19, 17, 6.5, 1, 12);
    GraceNote(p, g, fromLeft ? 16 : 8, 17);
    // The arrow starts under the full note and ends under the grace note: the time is taken from
    // the full note.
    Arrow(p, g, fromLeft ? 4 : 20, 22.5, fromLeft ? 14 : 10, 22.5, Accent(), 1.2, 2.6);
}

}  // namespace

// Returns the painter without drawing anything. The lambdas run later, after this call has ended,
// so they capture the command and derived values by copy; a capture by reference would dangle.
// Commands that differ in one detail share a lambda and decide inside it.
Painter NoteSymbolOptionPainter(int command) {
    using namespace CommandId;
    switch (command) {
    // ---- adding notes ----
    case NoteSequential:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Note(p, g, 4, 15, 5.5, 1, 10);
            Note(p, g, 11.5, 12, 5.5, 1, 10);
            // The highest note has a shorter stem: 9 - 8 ends at y = 1, while the length of 10
            // used for the others would leave the button.
            Note(p, g, 19, 9, 5.5, 1, 8);
            Arrow(p, g, 2, 21.5, 22, 21.5);
        };
    case NoteCut:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Scissors over a note's length.
            p.fillRect(g.Box(1, 18, 22, 3), Grey());
            p.setPen(QPen(Ink(), g.S(1.3)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(g.Box(3, 2, 6, 5));
            p.drawEllipse(g.Box(3, 9.5, 6, 5));
            // The blades cross: the one from the upper ring runs down, the one from the lower ring
            // runs up.
            Line(p, g, 8.2, 6.2, 21, 13, 1.5);
            Line(p, g, 8.2, 10.3, 21, 3.5, 1.5);
            Line(p, g, 17, 16, 17, 23, 1.6, Red(), Qt::DashLine);
        };
    case NoteNoDot:
    case NoteOneDot:
    case NoteTwoDots:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Note(p, g, 7, 18, 7.5, 1, 15);
            // The stem has left its pen set, which would give the dots an outline.
            p.setPen(Qt::NoPen);
            p.setBrush(command == NoteNoDot ? Grey() : Ink());
            // No dot also counts one: a grey dot is drawn and then struck out, as an empty place
            // would not explain the option.
            const int dots = command == NoteTwoDots ? 2 : 1;
            for (int i = 0; i < dots; ++i) p.drawEllipse(g(14 + i * 4.5, 17.5), g.S(1.6), g.S(1.6));
            if (command == NoteNoDot) Strike(p, g, 11, 21.5, 18, 13.5);
        };
    case NoteNoTuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 0, ETupletContent::Note); };
    case NoteTriplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 3, ETupletContent::Note); };
    case NoteQuintuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 5, ETupletContent::Note); };
    case NoteTripletDoubleFirst:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 33, ETupletContent::Note); };
    case NoteDoubleFlat:
    case NoteFlat:
    case NoteNatural:
    case NoteSharp:
    case NoteDoubleSharp: {
        // The accidental is worked out now, once, and the lambda keeps the resulting glyph code.
        // Whatever is not one of the first four commands is the double sharp.
        const LONG acc = command == NoteDoubleFlat ? KE::kAccDoubleFlat
                         : command == NoteFlat     ? KE::kAccFlat
                         : command == NoteNatural  ? KE::kAccNatural
                         : command == NoteSharp    ? KE::kAccSharp
                                                   : KE::kAccDoubleSharp;
        const unsigned char code = Code(KE::GetAccidentalGlyph(acc));
        // The double sharp is a small glyph. In the tall box of the others it would be blown up to
        // the full width of 11.
        const bool small = acc == KE::kAccDoubleSharp;
        return [code, small](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, code, small ? g.Box(1, 7, 10, 10) : g.Box(1, 2, 11, 20));
            // A flat has its round part low in the glyph, so the head sits at 14 beside it and not
            // at 12.
            Note(p, g, 17.5, small ? 12 : (code == kFlat || code == kDoubleFlat ? 14 : 12), 7.5, 0);
        };
    }
    case NoteRemoveAccidental:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, Code(KE::GetAccidentalGlyph(KE::kAccSharp)), g.Box(1, 2, 11, 20), Grey());
            Note(p, g, 17.5, 12, 7.5, 0);
            CrossMark(p, g, 2, 7, 9);
        };
    case NoteAddCourtesy:
    case NoteRemoveCourtesy:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const bool remove = command == NoteRemoveCourtesy;
            // Removing greys the sign out and crosses it; adding keeps it dark and puts a plus
            // next to the note.
            Glyph(p, kCourtesySharp, g.Box(0, 3, 13, 18), remove ? Grey() : Ink());
            Note(p, g, 18.5, 12, 7, 0);
            if (remove)
                CrossMark(p, g, 2.5, 7.5, 8);
            else
                PlusMark(p, g, 15.5, 16, 7);
        };
    case NoteRespell:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kSharp, g.Box(0.5, 2, 8, 14));
            Glyph(p, kFlat, g.Box(15.5, 2, 8, 14));
            // Two arrows in opposite directions on the same line make one arrow with a head at
            // each end, since either spelling may turn into the other.
            Arrow(p, g, 6, 20, 18, 20, Accent(), 1.2, 2.8);
            Arrow(p, g, 18, 20, 6, 20, Accent(), 1.2, 2.8);
        };
    case NoteSingleVoice:
        return [](QPainter& p, const QRectF& r) { Voices(p, CGrid(r), 0); };
    case NoteUpperVoice:
        return [](QPainter& p, const QRectF& r) { Voices(p, CGrid(r), 1); };
    case NoteLowerVoice:
        return [](QPainter& p, const QRectF& r) { Voices(p, CGrid(r), 2); };
    // ---- note ruler ----
    case ViewRulerSpacingUp:
    case ViewRulerSpacingDown:
        return [command](QPainter& p, const QRectF& r) { RulerSpacing(p, CGrid(r), command == ViewRulerSpacingUp); };
    case NoteRulerEighth:
    case NoteRulerSixteenth:
    case NoteRulerThirtySecond:
    case NoteRulerSixtyFourth: {
        // Each step halves the value, from 240 for the eighth to 30 for the sixty-fourth, which is
        // the last branch and so also the fallback.
        const int duration = command == NoteRulerEighth         ? 240
                             : command == NoteRulerSixteenth    ? 120
                             : command == NoteRulerThirtySecond ? 60
                                                                : 30;
        return [duration](QPainter& p, const QRectF& r) { RulerValue(p, CGrid(r), duration); };
    }
    // ---- ties ----
    case NoteAddTie:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The notes stay dark and only the arc has the accent colour, as it is the part being
            // added.
            Tie(p, g, false, Accent(), 9);
            PlusMark(p, g, 8.5, 16, 7);
        };
    case TieDelete:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Tie(p, g, false, Grey(), 9);
            CrossMark(p, g, 8.5, 15.5, 7);
        };
    case NoteCollapseTie:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Tie(p, g, false, Ink(), 7);
            // The arrows meet below the tie, at 10 and 14: two notes become one.
            Arrow(p, g, 1, 20, 10, 20, Accent(), 1.2, 2.8);
            Arrow(p, g, 23, 20, 14, 20, Accent(), 1.2, 2.8);
        };
    case TieArcUp:
    case TieArcDown:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The heads move away from the arc to keep the picture balanced. Up, they sit at 16
            // and the arc peaks at 10; down, they sit at 8 and it reaches 14.
            Tie(p, g, command == TieArcUp, Accent(), command == TieArcUp ? 16 : 8);
        };
    case TieArcDefault:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Placed high, so the arc ends near y = 11 and the mark below it has room from 14.5
            // on.
            Tie(p, g, false, Ink(), 5);
            AutoMark(p, g, 7.5, 14.5);
        };
    // ---- beams ----
    case BeamRight:
        return [](QPainter& p, const QRectF& r) { BeamSide(p, CGrid(r), 1); };
    case BeamLeft:
        return [](QPainter& p, const QRectF& r) { BeamSide(p, CGrid(r), -1); };
    case BeamBoth:
        return [](QPainter& p, const QRectF& r) { BeamSide(p, CGrid(r), 2); };
    case BeamFewerLeft:
    case BeamFewerRight:
        return [command](QPainter& p, const QRectF& r) { BeamFewer(p, CGrid(r), command == BeamFewerLeft); };
    case BeamFlags:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The same stems as in the beamed pair, each with its own flag in place of the beam.
            Note(p, g, 5, 20, 6, 1, 14, kFilledHead, Ink(), 1);
            Note(p, g, 15, 20, 6, 1, 14, kFilledHead, Ink(), 1);
        };
    case BeamDefault:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            BeamedPair(p, g);
            // Painted last, since the disc overlaps the second head and must stay readable.
            AutoMark(p, g, 8.5, 12, 8);
        };
    // ---- octave lines ----
    case Octave8va:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            OctaveLine(p, g, QStringLiteral("8va"), false);
            // The note is low because the line lies above; for 8vb both change places.
            Note(p, g, 7, 19, 6.5, 0);
        };
    case Octave8vb:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            OctaveLine(p, g, QStringLiteral("8vb"), true);
            Note(p, g, 7, 6, 6.5, 0);
        };
    case Octave15ma:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            OctaveLine(p, g, QStringLiteral("15"), false);
            Note(p, g, 7, 19, 6.5, 0);
        };
    case OctaveStartPrevious:
        return [](QPainter& p, const QRectF& r) { OctaveExtent(p, CGrid(r), true, -1); };
    case OctaveStartNext:
        return [](QPainter& p, const QRectF& r) { OctaveExtent(p, CGrid(r), true, 1); };
    case OctaveEndNext:
        return [](QPainter& p, const QRectF& r) { OctaveExtent(p, CGrid(r), false, 1); };
    case OctaveEndPrevious:
        return [](QPainter& p, const QRectF& r) { OctaveExtent(p, CGrid(r), false, -1); };
    // ---- accents ----
    case AccentStaccatoReplace:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Note(p, g, 6, 19, 6.5, 1, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(Accent());
            // The dot sits above the head and left of the stem, which stands near x = 8.8.
            p.drawEllipse(g(6, 12.5), g.S(1.7), g.S(1.7));
            Glyph(p, kEighthRest, g.Box(15, 6, 7, 12), Grey());
            // The rest is grey and crossed because the staccato dot takes its place.
            CrossMark(p, g, 15, 9, 7);
        };
    case AccentAtNoteHead:
    case AccentAtStem:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const bool head = command == AccentAtNoteHead;
            Note(p, g, 10, 16, 7, 1, 11);
            // The stem points up, so the stem side is also the upper side; the flag that selects
            // the glyph is therefore the opposite of head.
            const unsigned char code = Code(KE::CScrivelDC::ArticulationGlyph(3, !head));
            Glyph(p, code, head ? g.Box(6, 19.5, 9, 4) : g.Box(9, 0.5, 9, 4), Accent());
        };
    // ---- note heads ----
    case NoteHeadNormal:
    case NoteHeadDiamond:
    case NoteHeadTriangle:
    case NoteHeadX:
    case NoteHeadPlus:
    case NoteHeadSquare: {
        // The cast gives the first branch the same type as the byte constants in the others.
        const unsigned char head = command == NoteHeadNormal     ? static_cast<unsigned char>(kFilledHead)
                                   : command == NoteHeadDiamond  ? kDiamond
                                   : command == NoteHeadTriangle ? kTriangleHead
                                   : command == NoteHeadX        ? kXHead
                                   : command == NoteHeadPlus     ? kPlusHead
                                                                 : kSquareHead;
        return [head](QPainter& p, const QRectF& r) { Note(p, CGrid(r), 9.5, 17, 11, 1, 15, head); };
    }
    // ---- rests ----
    case RestOneDot:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kQuarterRest, g.Box(3, 3, 9, 18));
            p.setPen(Qt::NoPen);
            p.setBrush(Accent());
            p.drawEllipse(g(16, 9.5), g.S(1.8), g.S(1.8));
        };
    case RestNoTuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 0, ETupletContent::Rest); };
    case RestTriplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 3, ETupletContent::Rest); };
    case RestQuintuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 5, ETupletContent::Rest); };
    case NoteDivideTuplet:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            TupletBracket(p, g, 1, 10.5, 6, QStringLiteral("3"));
            TupletBracket(p, g, 13.5, 23, 6, QStringLiteral("3"));
            // Arrows that part from a dashed cut mean dividing. Joining uses one wide bracket and
            // arrows that meet.
            Arrow(p, g, 10, 17, 2, 17, Accent(), 1.2, 2.8);
            Arrow(p, g, 14, 17, 22, 17, Accent(), 1.2, 2.8);
            Line(p, g, 12, 2, 12, 22, 1.2, Red(), Qt::DashLine);
        };
    case NoteJoinTuplets:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            TupletBracket(p, g, 1, 23, 6, QStringLiteral("6"));
            Arrow(p, g, 2, 17, 10, 17, Accent(), 1.2, 2.8);
            Arrow(p, g, 22, 17, 14, 17, Accent(), 1.2, 2.8);
        };
    case ViewCollapseMultiMeasureRests:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The number over a thick bar with end strokes is the usual sign for a rest of several
            // measures.
            Txt(p, g, QStringLiteral("4"), 6, -1, 12, 11, 10, true);
            p.fillRect(g.Box(4, 13, 16, 4), Ink());
            Line(p, g, 3.5, 10.5, 3.5, 19.5, 1.2);
            Line(p, g, 20.5, 10.5, 20.5, 19.5, 1.2);
        };
    case RestRevealHidden:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Grey plus an open eye: the rest is hidden and gets shown. The toggle below uses a
            // dark rest and a crossed eye.
            Glyph(p, kQuarterRest, g.Box(2, 2, 8, 17), Grey());
            Eye(p, g, 16.5, 16, 11);
        };
    case RestToggleHidden:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kQuarterRest, g.Box(2, 2, 8, 17));
            Eye(p, g, 16.5, 16, 11, true);
        };
    // ---- grace notes ----
    case ViewShowOrnaments:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kTurn, g.Box(2, 2, 16, 8));
            Eye(p, g, 15, 17, 12);
        };
    case GraceToNormal:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            GraceNote(p, g, 3.5, 11);
            // The arrow runs below both notes from the small one to the full-sized one.
            Arrow(p, g, 7.5, 20, 13, 20, Accent(), 1.2, 2.6);
            Note(p, g, 17, 17, 7, 1, 14);
        };
    case NoteDeleteGraceNote:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            GraceNote(p, g, 6, 15, 1, true, Grey());
            CrossMark(p, g, 12, 13, 9);
        };
    case GraceBorrowLeft:
    case GraceBorrowRight:
        return [command](QPainter& p, const QRectF& r) { GraceBorrow(p, CGrid(r), command == GraceBorrowLeft); };
    case GraceSlurToggle:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            GraceNote(p, g, 4, 13);
            Note(p, g, 18, 14, 7, 1, 12);
            QPainterPath slur;
            slur.moveTo(g(4, 17));
            // Outer and inner curve enclose a crescent about one unit thick, as in Tie, here with
            // ends of unequal height.
            slur.quadTo(g(11, 24), g(18, 18));
            slur.quadTo(g(11, 22), g(4, 17));
            p.setPen(QPen(Accent(), g.S(0.9)));
            p.setBrush(Accent());
            p.drawPath(slur);
        };
    case GraceSlash:
    case GraceNoSlash:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const QPointF end = Note(p, g, 9, 18, 7, 1, 14, kFilledHead, Ink(), 1);
            if (command == GraceSlash) {
                // The slash is placed from the real stem position, so it still crosses the stem if
                // the head size changes.
                const qreal sx = (end.x() - g.r.left()) / g.k;
                Line(p, g, sx - 4.5, 14, sx + 5, 7.5, 1.3, Accent());
            }
        };
    case GraceStemAuto:
    case GraceStemUp:
    case GraceStemDown:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The slash is left out because the option is about the stem. The head is placed so
            // the stem fits: at 6 with the stem down to 15, or at 17 with the stem up to 8.
            if (command == GraceStemDown)
                GraceNote(p, g, 9, 6, -1, false);
            else
                GraceNote(p, g, 9, command == GraceStemUp ? 17 : 13, 1, false);
            // The automatic choice has no direction to show, so it gets the circled letter where
            // the others have an arrow.
            if (command == GraceStemAuto)
                AutoMark(p, g, 14, 14);
            else
                Arrow(p, g, 19, command == GraceStemUp ? 20 : 4, 19, command == GraceStemUp ? 4 : 20);
        };
    case GraceNoTuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 0, ETupletContent::Grace); };
    case GraceTriplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 3, ETupletContent::Grace); };
    case GraceQuintuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 5, ETupletContent::Grace); };
    // ---- ornaments ----
    case OrnamentToNormalNotes:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kTurn, g.Box(0, 3, 9, 5));
            Arrow(p, g, 1, 13, 8, 13, Accent(), 1.1, 2.4);
            // Starts at x = 11, to the right of the turn and its arrow; the last of the four heads
            // is at 20.6.
            WrittenOut(p, g, 11);
        };
    case OrnamentDeletePerformance:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            WrittenOut(p, g, 4, Grey());
            CrossMark(p, g, 12, 13, 9);
        };
    case OrnamentTrill:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kTrill, g.Box(4, 2, 16, 10));
            Note(p, g, 12, 18, 7, 0);
        };
    case OrnamentTrillWavy:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kTrill, g.Box(0, 2, 10, 8));
            // WaveLine takes painter coordinates, so each grid value goes through g first and just
            // the needed part, x or y, is used.
            WaveLine(p, g(11, 0).x(), g(23, 0).x(), g(0, 6).y(), g.S(1.3));
            Note(p, g, 6, 18, 7, 0);
        };
    case OrnamentTurnAt:
    case OrnamentTurnAfter:
        return [command](QPainter& p, const QRectF& r) { TurnOnNote(p, CGrid(r), command == OrnamentTurnAfter); };
    case OrnamentMordentUp:
    case OrnamentMordentDown:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, command == OrnamentMordentUp ? kUpperMordent : kLowerMordent, g.Box(3, 2, 18, 9));
            Note(p, g, 12, 18, 7, 0);
        };
    case OrnamentArpeggioUp:
    case OrnamentArpeggioDown:
        return [command](QPainter& p, const QRectF& r) { Arpeggio(p, CGrid(r), command == OrnamentArpeggioUp); };
    case OrnamentTremoloOne:
    case OrnamentTremoloTwo:
        return [command](QPainter& p, const QRectF& r) { Tremolo(p, CGrid(r), command == OrnamentTremoloTwo); };
    case OrnamentAccidentalDialog:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The accidental stands above the turn in the accent colour, as it is what the dialog
            // sets.
            Glyph(p, kSharp, g.Box(6, 0.5, 6, 9), Accent());
            Glyph(p, kTurn, g.Box(1, 11, 16, 8));
            DialogMark(p, g, 16, 21.5);
        };
    case OrnamentPlayedNoTuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 0, ETupletContent::Played); };
    case OrnamentPlayedTriplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 3, ETupletContent::Played); };
    case OrnamentPlayedQuintuplet:
        return [](QPainter& p, const QRectF& r) { TupletOption(p, CGrid(r), 5, ETupletContent::Played); };

    // ---- text, shared by the text tools ----
    case TextFontProperties:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const QRectF inside = Window(p, g, 1, 2, 22, 19);
            // The area is already in painter coordinates, so Text is called directly. Its box
            // moves from 5 to 21 up to 4 to 19, which lifts the letters away from the dots below.
            Text(p, QStringLiteral("Aa"), inside.adjusted(0, -g.S(1), 0, -g.S(2)), g.S(10), false, false);
            DialogMark(p, g, 13.5, 18);
        };
    case TextDefaultFonts:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("Aa"), 0, 0, 20, 16, 12, false, false);
            Check(p, g, 13, 14, 8);
        };
    case TextLarger:
    case TextSmaller:
        return [command](QPainter& p, const QRectF& r) { TextSize(p, CGrid(r), command == TextLarger); };
    case TextBold:
        return [](QPainter& p, const QRectF& r) { Txt(p, CGrid(r), QStringLiteral("B"), 0, 0, 24, 24, 18, true); };
    case TextItalic:
        return
            [](QPainter& p, const QRectF& r) { Txt(p, CGrid(r), QStringLiteral("I"), 0, 0, 24, 24, 18, false, true); };
    case TextAlignTop:
    case TextAlignBottom:
        return [command](QPainter& p, const QRectF& r) { AlignEdges(p, CGrid(r), command == TextAlignTop); };
    // ---- lyrics ----
    case ViewShowLyrics:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("la"), 0, 0, 14, 12, 10, false, true);
            Eye(p, g, 15, 17, 12);
        };
    case LyricNext:
    case LyricPrevious:
        return [command](QPainter& p, const QRectF& r) {
            // Both directions share one picture routine; the sign turns the layout around.
            LyricMove(p, CGrid(r), command == LyricNext ? 1 : -1, false, false);
        };
    case LyricShiftRight:
    case LyricShiftLeft:
        return [command](QPainter& p, const QRectF& r) {
            LyricMove(p, CGrid(r), command == LyricShiftRight ? 1 : -1, true, false);
        };
    case LyricShiftFollowingRight:
    case LyricShiftFollowingLeft:
        return [command](QPainter& p, const QRectF& r) {
            LyricMove(p, CGrid(r), command == LyricShiftFollowingRight ? 1 : -1, true, true);
        };
    case LyricSpaceTip:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("a"), -1, 2, 8, 12, 9, false, true);
            Txt(p, g, QStringLiteral("b"), 17, 2, 8, 12, 9, false, true);
            // A flat bar with two raised ends is the common sign for a space. The uprights reach
            // down to 15.6, into the bar, so the corners are closed.
            Line(p, g, 7, 15, 17, 15, 1.6, Accent());
            Line(p, g, 7, 11, 7, 15.6, 1.6, Accent());
            Line(p, g, 17, 11, 17, 15.6, 1.6, Accent());
        };
    case LyricHyphenBreak:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Note(p, g, 4, 7, 5, 0);
            Note(p, g, 20, 7, 5, 0);
            Txt(p, g, QStringLiteral("la"), -1, 10, 10, 12, 8, false, true);
            Txt(p, g, QStringLiteral("la"), 15, 10, 10, 12, 8, false, true);
            // The hyphen lies in the free space between the syllables, under the gap between the
            // two heads.
            Line(p, g, 9.5, 16.5, 14.5, 16.5, 1.6, Accent());
        };
    case LyricRevealHidden:
    case LyricHideSelected:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const bool hide = command == LyricHideSelected;
            // Grey text with an open eye means that hidden text is brought back; dark text with a
            // crossed eye means that it will be hidden.
            Txt(p, g, QStringLiteral("la"), 0, 0, 14, 12, 10, false, true, hide ? Ink() : Grey());
            Eye(p, g, 15, 17, 12, hide);
        };
    case ViewKaraokeLineBreaks:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Line(p, g, 2, 4, 10, 4, 1.6);
            Line(p, g, 2, 9, 12, 9, 1.6);
            Txt(p, g, QStringLiteral("/"), 10, -1, 8, 12, 11, true, false, Accent());
            Eye(p, g, 15, 17.5, 12);
        };
    case LyricPageBreakSlash:
    case LyricLineBreakSlash:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("la"), 0, 3, 13, 16, 11, false, true);
            // Page and line breaks differ just in the character shown: a backslash for the page, a
            // slash for the line.
            Txt(p, g, command == LyricPageBreakSlash ? QStringLiteral("\\") : QStringLiteral("/"), 12, 1, 10, 20, 16,
                true, false, Accent());
        };
    case LyricsAddKaraokeLineBreaks:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Line(p, g, 2, 4, 10, 4, 1.6);
            Line(p, g, 2, 9, 12, 9, 1.6);
            Line(p, g, 2, 14, 8, 14, 1.6);
            Txt(p, g, QStringLiteral("/"), 10, -1, 8, 12, 11, true, false, Accent());
            // Same lines and slash as the option that shows the breaks, but with the automatic
            // mark in place of the eye.
            AutoMark(p, g, 13, 13, 10);
        };
    // ---- free text ----
    case TextMixedText:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("A"), 0, 1, 11, 18, 15, false, true);
            Glyph(p, kEighthNote, g.Box(11, 2, 11, 16), Accent());
            Line(p, g, 2, 21.5, 22, 21.5, 1.0, Grey());
        };
    // ---- page text ----
    case ToolLayout:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The staves are laid out from the rectangle that Page answers, not from the grid, so
            // they stay inside the sheet wherever it is placed.
            const QRectF page = Page(p, r);
            p.setPen(QPen(Ink(), g.S(0.8)));
            for (int s = 0; s < 3; ++s) {
                // Three pairs of lines, 5, 11 and 17 units below the top of the page. Each pair is
                // 2 apart and stands for one staff.
                const qreal y = page.top() + g.S(5 + s * 6);
                p.drawLine(QPointF(page.left() + g.S(2.5), y), QPointF(page.right() - g.S(2.5), y));
                p.drawLine(QPointF(page.left() + g.S(2.5), y + g.S(2)), QPointF(page.right() - g.S(2.5), y + g.S(2)));
            }
            // Both arrows start at the middle height and point away from each other, for moving
            // things up or down.
            Arrow(p, g, 22, 12, 22, 3.5, Accent(), 1.2, 2.6);
            Arrow(p, g, 22, 12, 22, 20.5, Accent(), 1.2, 2.6);
        };
    case PageTextFieldPage:
    case PageTextFieldTitle:
    case PageTextFieldFile:
    case PageTextFieldPart:
    case PageTextFieldDate:
    case PageTextFieldTime:
        return [command](QPainter& p, const QRectF& r) { FieldOption(p, CGrid(r), command); };
    case PageTextFirstPageOnly:
    case PageTextAllPages:
    case PageTextAllButFirst:
    case PageTextLeftPages:
    case PageTextRightPages:
        return [command](QPainter& p, const QRectF& r) { PagesOption(p, CGrid(r), command); };
    case PageTextLeftJustify:
        return [](QPainter& p, const QRectF& r) { Justify(p, CGrid(r), -1); };
    case PageTextCentre:
        return [](QPainter& p, const QRectF& r) { Justify(p, CGrid(r), 0); };
    case PageTextRightJustify:
        return [](QPainter& p, const QRectF& r) { Justify(p, CGrid(r), 1); };
    // ---- chord names ----
    case ViewShowChordNames:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("C7"), 0, 0, 15, 12, 9.5, true);
            Eye(p, g, 15, 17, 12);
        };
    case ChordDialog:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const QRectF inside = Window(p, g, 1, 2, 22, 19);
            Text(p, QStringLiteral("C7"), inside.adjusted(0, -g.S(1), 0, -g.S(2)), g.S(9), true);
            DialogMark(p, g, 13.5, 18);
        };
    case StaffTranscribeChordNames:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Three heads 4.5 apart form a chord, and the arrow leads from it to its name.
            Note(p, g, 4.5, 20, 5.5, 0);
            Note(p, g, 4.5, 15.5, 5.5, 0);
            Note(p, g, 4.5, 11, 5.5, 0);
            Arrow(p, g, 9, 16, 14, 16, Accent(), 1.2, 2.6);
            Txt(p, g, QStringLiteral("C"), 13, 8, 11, 14, 11, true);
            DialogMark(p, g, 15, 22);
        };
    case StaffChordNameDisplayStyles:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The escape is the Greek capital delta, a usual chord symbol for the major seventh;
            // as an escape it does not depend on the file's encoding.
            Txt(p, g, QStringLiteral("C\u0394"), 0, 0, 13, 11, 8, true);
            Txt(p, g, QStringLiteral("Cm7"), 7, 9, 17, 11, 8, true);
            DialogMark(p, g, 2, 21.5);
        };
    case ChordRaiseSpelling:
    case ChordLowerSpelling:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const bool raise = command == ChordRaiseSpelling;
            // Raising the letter: C sharp becomes D flat.
            Txt(p, g, raise ? QStringLiteral("C") : QStringLiteral("D"), 0, 1, 9, 11, 9, true);
            // The pair reads from top to bottom: C sharp becomes D flat when raising, D flat
            // becomes C sharp when lowering. The lower, new spelling has the accent colour.
            Glyph(p, raise ? kSharp : kFlat, g.Box(8, 1, 4, 9));
            Txt(p, g, raise ? QStringLiteral("D") : QStringLiteral("C"), 0, 12, 9, 11, 9, true, false, Accent());
            Glyph(p, raise ? kFlat : kSharp, g.Box(8, 12, 4, 9), Accent());
            Arrow(p, g, 18, raise ? 20 : 4, 18, raise ? 4 : 20);
        };
    case ChordNext:
    case ChordPrevious:
        return
            [command](QPainter& p, const QRectF& r) { ChordMove(p, CGrid(r), command == ChordNext ? 1 : -1, false); };
    case ChordShiftRight:
    case ChordShiftLeft:
        return [command](QPainter& p, const QRectF& r) {
            ChordMove(p, CGrid(r), command == ChordShiftRight ? 1 : -1, true);
        };
    // ---- rehearsal marks, symbols ----
    case ViewShowRehearsalMarks:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            p.setPen(QPen(Ink(), g.S(1.2)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(g.Box(1.5, 1.5, 11, 11));
            Txt(p, g, QStringLiteral("A"), 1.5, 1.5, 11, 11, 8.5, true);
            Eye(p, g, 15, 17.5, 12);
        };
    case SymbolSet:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Glyph(p, kSegno, g.Box(2, 1, 14, 17));
            DialogMark(p, g, 14, 21);
        };

    // ---- brackets ----
    case ViewShowBrackets:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            BracketStaves(p, g, true);
            Eye(p, g, 15.5, 12, 12);
        };
    case BracketBrace:
    case BracketBracket:
        return [command](QPainter& p, const QRectF& r) { BracketStaves(p, CGrid(r), command == BracketBrace); };
    case BracketGroupNames:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The staves start at 14 and not at 9 as in BracketStaves, to leave the left side free
            // for the name.
            Staff(p, g, 14, 23, 3.5, 3, 3);
            Staff(p, g, 14, 23, 14.5, 3, 3);
            p.fillRect(g.Box(10.5, 2, 2, 20), Ink());
            Txt(p, g, QStringLiteral("Str."), -1, 6, 12, 12, 6.5, true, true, Accent());
        };
    // ---- clefs ----
    case ClefTreble:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefTreble); };
    case ClefBass:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefBass); };
    case ClefAlto:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefAlto); };
    case ClefTenor:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefTenor); };
    case ClefTreble8va:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefTreble8va); };
    case ClefTreble8vb:
        return [](QPainter& p, const QRectF& r) { Clef(p, CGrid(r), KE::kClefTreble8vb); };
    // ---- key signatures ----
    case KeySigChange:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Staff(p, g, 1, 23, 4.5, 3.5);
            Glyph(p, kSharp, g.Box(2, 0, 6.5, 10.5));
            // The three sharps follow the order of a key signature, the second lower than the
            // first and the third the highest, so the boxes start at 0, 5.5 and -1.5.
            Glyph(p, kSharp, g.Box(9, 5.5, 6.5, 10.5));
            Glyph(p, kSharp, g.Box(16, -1.5, 6.5, 10.5));
            DialogMark(p, g, 14, 21.5);
        };
    case StaffShowConcertPitches:
    case StaffShowTransposedPitches:
        return [command](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            const bool concert = command == StaffShowConcertPitches;
            Staff(p, g, 1, 23, 10, 3);
            // The same music is placed differently: the head is on a staff line at 16 for concert
            // pitch and lower, at 19.5, in the transposed view.
            Note(p, g, 17, concert ? 16 : 19.5, 6, 1, 10);
            if (concert) {
                Txt(p, g, QStringLiteral("C"), 0, 0, 12, 11, 9.5, true, false, Accent());
            } else {
                Txt(p, g, QStringLiteral("B"), -1, 0, 9, 11, 9.5, true, false, Accent());
                // The flat is a music glyph set beside the letter, not a character of the text
                // font.
                Glyph(p, kFlat, g.Box(7, 0.5, 4.5, 8.5), Accent());
            }
        };
    // ---- meters ----
    case MeterChange:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Meter(p, g, QStringLiteral("3"), QStringLiteral("4"), 2, 1, 14, 20);
            DialogMark(p, g, 15, 21.5);
        };
    case MeterScale:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Both meters last equally long: doubling both numbers turns 2/4 into 4/8, which the
            // small factor below the arrow states.
            Meter(p, g, QStringLiteral("2"), QStringLiteral("4"), 0, 2, 9, 15);
            Arrow(p, g, 8.5, 9.5, 14, 9.5, Accent(), 1.1, 2.4);
            Meter(p, g, QStringLiteral("4"), QStringLiteral("8"), 14, 2, 9, 15);
            Txt(p, g, QStringLiteral("\u00D72"), 5, 16, 14, 8, 7, true, false, Accent());
        };
    // ---- barlines ----
    case BarlineInsert:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The value appears twice, once as the line to draw and once as the chosen line, which
            // colours it.
            Barlines(p, g, {8}, 8);
            PlusMark(p, g, 14, 2, 7);
        };
    case BarlineShift:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Barlines(p, g, {12}, 12);
            // Both arrows point away from the barline, because it can be shifted either way.
            Arrow(p, g, 9, 4, 2, 4, Accent(), 1.2, 2.6);
            Arrow(p, g, 15, 4, 22, 4, Accent(), 1.2, 2.6);
        };
    case BarlineSingle:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::Single); };
    case BarlineDouble:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::Double); };
    case BarlineDotted:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::Dotted); };
    case BarlineDashed:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::Dashed); };
    case BarlineStart:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::Start); };
    case BarlineEnd:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::End); };
    case BarlineEndAndStart:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::EndStart); };
    case BarlineStartRepeat:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::RepeatStart); };
    case BarlineEndRepeat:
        return [](QPainter& p, const QRectF& r) { Barline(p, CGrid(r), EBar::RepeatEnd); };
    case StaffRepetitionInstructions:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Txt(p, g, QStringLiteral("D.C."), 0, 0, 24, 11, 8.5, true, true);
            Glyph(p, kSegno, g.Box(3, 11, 8, 11));
            DialogMark(p, g, 14, 18);
        };
    case BarlineEnding:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Four lines from 12 to 21 leave the upper half to the ending bracket.
            Staff(p, g, 1, 23, 12, 3, 4);
            Line(p, g, 2.5, 11, 2.5, 3, 1.2);
            // There is no stroke down at the right end, so the bracket stays open and can stand
            // for an ending of any length.
            Line(p, g, 2.5, 3, 22, 3, 1.2);
            Txt(p, g, QStringLiteral("1."), 3, 3, 10, 8, 7.5, true);
        };
    // ---- moving barlines ----
    case RebarBeatMode:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // The first of the four beats is thicker, like a downbeat.
            for (int i = 0; i < 4; ++i) Line(p, g, 2 + i * 4, 14, 2 + i * 4, 21, i == 0 ? 1.6 : 0.9);
            p.setPen(QPen(Accent(), g.S(1.4)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(g(14, 8), g.S(6), g.S(6));
            // The handle starts on the rim: at 45 degrees a lens with centre (14, 8) and radius 6
            // reaches 14 + 4.24 and 8 + 4.24.
            Line(p, g, 18.2, 12.2, 22.5, 16.5, 2.4, Accent());
            Line(p, g, 14, 5, 14, 11, 1.4);
            Line(p, g, 11, 8, 17, 8, 1.4);
        };
    case RebarRecord:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Without a chosen value the barline keeps the plain colour, so the red record button
            // stands out.
            Barlines(p, g, {5});
            p.setPen(Qt::NoPen);
            p.setBrush(Red());
            p.drawEllipse(g(15.5, 14), g.S(5.5), g.S(5.5));
        };
    case RebarMakeEditable:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Barlines(p, g, {6}, 6);
            // A pencil.
            QPainterPath pencil;
            pencil.moveTo(g(11, 21));
            pencil.lineTo(g(12, 17));
            pencil.lineTo(g(20, 6));
            pencil.lineTo(g(23, 8.5));
            pencil.lineTo(g(15, 19.5));
            pencil.closeSubpath();
            p.setPen(QPen(Ink(), g.S(0.9)));
            // The outline from the tip to the blunt end is one closed path, filled in one go and
            // drawn over the barline's staff.
            p.setBrush(QColor(235, 190, 80));
            p.drawPath(pencil);
        };
    case RebarSetMeter:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Barlines(p, g, {4});
            Meter(p, g, QStringLiteral("3"), QStringLiteral("4"), 8, 2, 14, 20);
        };
    case RebarDelete:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Barlines(p, g, {8}, 8);
            CrossMark(p, g, 12, 3, 9);
        };
    case RebarDeleteAll:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // Four plain barlines under one large cross. Deleting a single barline shows one
            // coloured line with a smaller cross.
            Barlines(p, g, {4, 10, 16, 22});
            CrossMark(p, g, 6, 1, 12);
        };
    case RebarSelectPrevious:
    case RebarSelectNext:
        return
            [command](QPainter& p, const QRectF& r) { RebarSelect(p, CGrid(r), command == RebarSelectNext ? 1 : -1); };
    case RebarToPreviousNote:
    case RebarToNextNote:
        return
            [command](QPainter& p, const QRectF& r) { RebarToNote(p, CGrid(r), command == RebarToNextNote ? 1 : -1); };
    case RebarLeft:
    case RebarRight:
        return [command](QPainter& p, const QRectF& r) { RebarNudge(p, CGrid(r), command == RebarRight ? 1 : -1); };
    case RebarShowAdjusted:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Staff(p, g, 1, 23, 2, 2.5);
            // The line runs exactly from the first staff line at 2 to the last at 12, since five
            // lines with space 2.5 end there.
            Line(p, g, 12, 2, 12, 12, 1.2, Accent());
            Note(p, g, 6, 7, 4.5, 0);
            Note(p, g, 18, 4.5, 4.5, 0);
            Eye(p, g, 12, 18.5, 12);
        };
    case RebarFinalize:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            Barlines(p, g, {5});
            Check(p, g, 10, 6, 12);
        };
    case CalibrateDeviceDelay:
        return [](QPainter& p, const QRectF& r) {
            const CGrid g(r);
            // A stopwatch.
            p.setPen(QPen(Ink(), g.S(1.3)));
            // The face is filled with paper so the dial is opaque; crown and hand are drawn on top
            // of it or beside it.
            p.setBrush(Paper());
            p.drawEllipse(g(12, 13.5), g.S(8.5), g.S(8.5));
            p.fillRect(g.Box(10, 1.5, 4, 2.5), Ink());
            // Joins the crown, which ends at y = 4, to the rim, whose top is at 13.5 - 8.5 = 5.
            Line(p, g, 12, 4, 12, 5, 1.3);
            Line(p, g, 12, 13.5, 16, 8.5, 1.6, Accent());
            DialogMark(p, g, 15, 23);
        };
    default:
        // A command without a picture here gives an empty Painter, so a caller has to check the
        // result before using it.
        return {};
    }
}

}  // namespace CX::palettedraw
