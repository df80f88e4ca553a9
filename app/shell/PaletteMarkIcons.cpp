// The option pictures of the Expressions, Lines, Layout, Piano Roll, Note
// Velocity, Sound Changes and graph pages. Objects show themselves (a dynamic
// in the music font, a hairpin, a slur, a pedal mark); commands that act on
// an object show it with an arrow in the accent colour for what changes.
#include <QApplication>
#include <QGlyphRun>
#include <QPalette>
#include <QRawFont>
#include <cmath>
#include <string>

#include "app/shell/CommandId.h"
#include "app/shell/PaletteOptionPainters.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/symbols/Pedal.h"

namespace CX::palettedraw {

namespace {

constexpr unsigned char kInstrumentChange = 103;  // the score's instrument-change sign
constexpr unsigned char kPadlock = 201;

QColor Grey() { return QColor(135, 135, 135); }
QColor Paper() { return QApplication::palette().color(QPalette::Base); }
QColor Written() { return QColor(70, 140, 80); }  // the piano roll's colours, as its buttons show them
QColor Performed() { return QColor(200, 120, 40); }
QColor Loudness() { return QColor(190, 70, 60); }

// A coordinate on a pixel's middle, so that one-pixel lines stay sharp at 100 %.
qreal Px(qreal v) { return std::floor(v) + 0.5; }

// A line with an open arrow head at `to`; level and upright arrows sit on pixel middles.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color = Accent(), qreal width = 1.2) {
    // Exact equality is what marks an arrow as level or upright, and both ends then move to the
    // same pixel middle: a level arrow at 19 is drawn at 19.5. Slanted arrows keep their
    // coordinates. The points are copies, so the caller's values stay as they are.
    if (from.y() == to.y()) from.ry() = to.ry() = Px(from.y());
    if (from.x() == to.x()) from.rx() = to.rx() = Px(from.x());
    p.setPen(Pen(width, color));
    p.drawLine(from, to);
    const qreal a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal head = 3.6;
    // The head is two strokes running back from the tip, 0.6 radians, about 34 degrees, to either
    // side of the shaft and 3.6 points long. Working from the shaft's angle makes the same code
    // serve arrows in any direction.
    for (qreal side : {-0.6, 0.6}) p.drawLine(to, to - QPointF(std::cos(a + side) * head, std::sin(a + side) * head));
}

// Staff lines: `count` lines `gap` whole pixels apart, from y0 down.
void HLines(QPainter& p, qreal x0, qreal x1, qreal y0, int count, int gap, const QColor& color = Grey()) {
    QPen pen(color, 1.0);
    // A flat cap ends the lines at x0 and x1 exactly; another cap would run past them by half the
    // pen's width.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The first line is moved to a pixel middle and the others follow by whole steps, so they are
    // equally sharp and evenly spaced. From y0 = 3 with a gap of 2 they lie at 3.5, 5.5, 7.5 and
    // on.
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(x0, Px(y0) + i * gap), QPointF(x1, Px(y0) + i * gap));
}

// Moves x alone to a pixel middle. The ends stay where the caller puts them, and the flat cap
// keeps them from growing, so barlines can stop level with the outer staff lines.
void VLine(QPainter& p, qreal x, qreal y0, qreal y1, const QColor& color, qreal width = 1.0) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(Px(x), y0), QPointF(Px(x), y1));
}

// Upright bars on whole pixels, three wide with a gap of one, from the box's bottom.
void CrispBars(QPainter& p, const QRectF& box, std::initializer_list<qreal> heights, const QColor& color) {
    // The count divides below, so the list of heights must not be empty.
    const int n = int(heights.size());
    // A step is a bar plus a gap of one. The 1 is added to the width because the last bar needs no
    // gap: a box 15 wide gives four heights a step of 4, so bars of 3, and three heights a step of
    // 5, so bars of 4.
    const int step = std::max(2, int(box.width() + 1) / n);
    qreal x = std::floor(box.left() + (box.width() + 1 - step * n) / 2);
    const qreal bottom = std::floor(box.bottom());
    for (qreal h : heights) {
        // Rounds to whole pixels and keeps at least one, so a very small value still shows as a
        // bar.
        const qreal height = std::max(1.0, std::round(box.height() * h));
        p.fillRect(QRectF(x, bottom - height, step - 1, height), color);
        x += step;
    }
}

void Head(QPainter& p, qreal x, qreal y, const QColor& color = Ink()) {
    // (x, y): the head's centre; about a staff space tall.
    Glyph(p, kFilledHead, QRectF(x - 3.2, y - 2.3, 6.4, 4.6), color);
}

// A slur of thickness `bow` bulging by `height` (negative: downwards).
void SlurCurve(QPainter& p, QPointF a, QPointF b, qreal height, const QColor& color = Ink()) {
    const qreal dx = (b.x() - a.x()) * 0.22;
    // The thickness takes the sign of the height, so the returning curve lies nearer the ends'
    // level whether the slur bulges up or down. For a height of 7 the control points lie 7 and 5.5
    // points above the ends; a cubic's middle follows three quarters of that, which puts the top
    // 5.25 points up.
    const qreal thick = height > 0 ? 1.5 : -1.5;
    QPainterPath path;
    path.moveTo(a);
    path.cubicTo(a + QPointF(dx, -height), b + QPointF(-dx, -height), b);
    path.cubicTo(b + QPointF(-dx, -height + thick), a + QPointF(dx, -height + thick), a);
    p.setPen(Pen(0.6, color));
    p.setBrush(color);
    p.drawPath(path);
}

// The music font at the size its letters are measured in; copies of it at
// other sizes share the loaded face.
const QRawFont& MusicFont() {
    // Runs once, on the first call. A failure is kept like a success, so later calls get the same
    // invalid font and DynamicLetters draws nothing.
    static const QRawFont font = [] {
        try {
            return KE::CMusicFont::Get()->Load(100);
        } catch (...) {
            return QRawFont();  // without the music font the button keeps its frame and tooltip
        }
    }();
    return font;
}

// Music-font letters at one size for every dynamic, so that "p" stays smaller
// than "pp". Drawn as a glyph run at a whole pixel size: the font's
// rasterizer is several times quicker than filling outlines, and the
// dynamics share their rasterized letters.
void DynamicLetters(QPainter& p, const std::string& text, const QRectF& box, const QColor& color = Ink()) {
    // A copy, because its size is changed further down and the shared face has to stay at the size
    // the letters are measured in.
    QRawFont font = MusicFont();
    if (!font.isValid()) return;
    const auto music = KE::CMusicFont::Get();
    QList<quint32> glyphs;
    QList<qreal> origins;  // each letter just after the last, at the measuring size
    QRectF all;
    qreal x = 0;
    for (char c : text) {
        const quint32 glyph = music->GlyphIndex(static_cast<unsigned char>(c));
        const QRectF b = font.boundingRect(glyph);
        glyphs.push_back(glyph);
        // Taking off the left bearing makes the letter's ink start at x, whatever space the font
        // leaves before it. Spacing follows the ink as well: the next letter starts after 1.02
        // times this one's width, a gap of 2 %.
        origins.push_back(x - b.left());
        all |= b.translated(x - b.left(), 0);
        x += b.width() * 1.02;
    }
    // The height of f serves as a common yardstick. Without it a mark made of lower letters would
    // be enlarged to fill the box and look bigger than its neighbours.
    const QRectF f = font.boundingRect(music->GlyphIndex(kDynF));
    // Stops before the divisions below, which need a width and heights above zero. Empty text or a
    // font without these glyphs ends here.
    if (all.isEmpty() || f.isEmpty()) return;
    const qreal fit = std::min({box.width() / all.width(), box.height() / all.height(), box.height() / f.height()});
    // Rounds the size down to a whole pixel, but not below 4, and turns it back into a factor. A
    // face of 100 pixels with a fit of 0.187 gives 18.7, then 18, and a scale of 0.18.
    const qreal scale = std::max(4.0, std::floor(font.pixelSize() * fit)) / font.pixelSize();
    QTransform place;
    place.translate(box.center().x(), box.center().y());
    place.scale(scale, scale);
    // The transform's last step is applied first: the text's centre goes to the origin, is scaled
    // there and then moves to the box's centre. In another order the scaling would also shift the
    // text.
    place.translate(-all.center().x(), -all.center().y());
    // Comes after the scale is worked out, since that reads the old size. The letters themselves
    // change size through the font, while the transform just places their origins.
    font.setPixelSize(font.pixelSize() * scale);
    QList<QPointF> positions;
    for (qreal origin : origins) positions.push_back(place.map(QPointF(origin, 0)));
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(color);
    p.drawGlyphRun(QPointF(0, 0), run);
}

// Text as outlines of the application's font as it stands, whose engine is
// loaded already (a new size or style would load another), fitted into the
// box; slanted for italic.
void FitText(QPainter& p, const QString& text, const QRectF& box, bool italic, const QColor& color = Ink()) {
    QPainterPath path;
    path.addText(0, 0, QApplication::font(), text);
    // Slants by moving points sideways in proportion to their height. Outlines above the baseline
    // have negative y, so the factor is negative too: a point 10 above moves 2.2 to the right.
    if (italic) path = QTransform().shear(-0.22, 0).map(path);
    FitPath(p, path, box, color);
}

// Maps a command to the engine's numbered dynamic text. The empty string for other commands is how
// DynamicPainter tells a letter mark from a command that needs another drawing.
std::string DynamicOf(int command) {
    switch (command) {
    case CommandId::DynamicPPPP:
        return KE::CScrivelDC::DynamicText(1);
    case CommandId::DynamicPPP:
        return KE::CScrivelDC::DynamicText(2);
    case CommandId::DynamicPP:
        return KE::CScrivelDC::DynamicText(3);
    case CommandId::DynamicP:
        return KE::CScrivelDC::DynamicText(4);
    case CommandId::DynamicMP:
        return KE::CScrivelDC::DynamicText(5);
    case CommandId::DynamicMF:
        return KE::CScrivelDC::DynamicText(6);
    case CommandId::DynamicF:
        return KE::CScrivelDC::DynamicText(7);
    case CommandId::DynamicFF:
        return KE::CScrivelDC::DynamicText(8);
    case CommandId::DynamicFFF:
        return KE::CScrivelDC::DynamicText(9);
    case CommandId::DynamicFFFF:
        return KE::CScrivelDC::DynamicText(10);
    case CommandId::DynamicSP:
        return KE::CScrivelDC::DynamicText(11);
    case CommandId::DynamicSF:
        return KE::CScrivelDC::DynamicText(12);
    case CommandId::DynamicSFZ:
        return KE::CScrivelDC::DynamicText(13);
    case CommandId::DynamicFZ:
        return KE::CScrivelDC::DynamicText(14);
    case CommandId::DynamicFP:
        return KE::CScrivelDC::DynamicText(15);
    default:
        return {};
    }
}

// ---- spanning marks and the moves of their ends

enum class EMark { Hairpin, Slur, Pedal, Line };

// One path instead of three lines, so the corners are joined. The top is left open, which makes
// the bracket's two upright hooks.
void PedalLine(QPainter& p, qreal x0, qreal x1, qreal top, qreal bottom, const QColor& color = Ink()) {
    p.setPen(Pen(1.4, color));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(x0, top);
    path.lineTo(x0, bottom);
    path.lineTo(x1, bottom);
    path.lineTo(x1, top);
    p.drawPath(path);
}

// y is the level around which the mark is drawn, and every kind stays within about 4 points of it,
// so MoveEnd can use one layout for the four. The slur's ends lie 3 below y and its top about 2
// above.
void Mark(QPainter& p, EMark mark, qreal x0, qreal x1, qreal y) {
    switch (mark) {
    case EMark::Hairpin:
        p.setPen(Pen(1.3));
        p.drawLine(QPointF(x0, y), QPointF(x1, y - 3.5));
        p.drawLine(QPointF(x0, y), QPointF(x1, y + 3.5));
        break;
    case EMark::Slur:
        SlurCurve(p, QPointF(x0, y + 3), QPointF(x1, y + 3), 7);
        break;
    case EMark::Pedal:
        PedalLine(p, x0, x1, y - 4, y + 3);
        break;
    case EMark::Line:
        p.setPen(Pen(1.8));
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        break;
    }
}

enum class EMove { StartPrevious, StartNext, EndNext, EndPrevious };

// The mark over two measures, and an arrow from the end that moves to where it goes.
void MoveEnd(QPainter& p, const QRectF& r, EMark mark, EMove move) {
    // Left edge, middle and right edge of the two measures: 1.5, 12 and 22.5 in 24 points. The
    // mark lies in the upper half at 8.5 and the arrow below it at 19.
    const qreal l = r.left() + 1.5, m = r.center().x(), e = r.right() - 1.5;
    for (qreal x : {l, m, e}) VLine(p, x, r.top() + 2, r.bottom() - 2, Grey(), 0.8);
    const qreal y = r.top() + 8.5, ay = r.bottom() - 5;
    // Both ends start at the outer edges. The cases that lengthen the mark pull the moving end
    // back to the middle first, so the picture shows the state before the command and the arrow
    // the change. For EndNext the mark ends at 10.5 and the arrow runs from there to 21.5; for
    // EndPrevious it spans both measures and the arrow goes from 21 to 13.
    qreal x0 = l + 1.5, x1 = e - 1.5;
    QPointF from, to;
    switch (move) {
    case EMove::EndNext:
        x1 = m - 1.5;
        from = QPointF(x1, ay), to = QPointF(e - 1, ay);
        break;
    case EMove::EndPrevious:
        from = QPointF(x1, ay), to = QPointF(m + 1, ay);
        break;
    case EMove::StartPrevious:
        x0 = m + 1.5;
        from = QPointF(x0, ay), to = QPointF(l + 1, ay);
        break;
    case EMove::StartNext:
        from = QPointF(x0, ay), to = QPointF(m - 1, ay);
        break;
    }
    Mark(p, mark, x0, x1, y);
    // A short upright at the arrow's tail marks where the end stands now.
    VLine(p, from.x(), ay - 2.5, ay + 2.5, Accent(), 1.2);
    Arrow(p, from, to);
}

EMove MoveOf(int command) {
    switch (command) {
    case CommandId::HairpinStartPrevious:
    case CommandId::SlurStartPrevious:
    case CommandId::PedalStartPrevious:
    case CommandId::LineStartPrevious:
        return EMove::StartPrevious;
    case CommandId::HairpinStartNext:
    case CommandId::SlurStartNext:
    case CommandId::PedalStartNext:
    case CommandId::LineStartNext:
        return EMove::StartNext;
    case CommandId::HairpinEndNext:
    case CommandId::SlurEndNext:
    case CommandId::PedalEndNext:
    case CommandId::LineEndNext:
        return EMove::EndNext;
    // Catches the EndPrevious commands and whatever else is passed in, so call this for the move
    // commands alone; a new kind of mark has to be listed above or its other moves would be drawn
    // as EndPrevious.
    default:
        return EMove::EndPrevious;
    }
}

// ---- small drawings

void StepCurve(QPainter& p, const QRectF& box, const QColor& color, bool axes) {
    if (axes) {
        p.setPen(Pen(0.9, Grey()));
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.drawLine(box.bottomLeft(), box.bottomRight());
    }
    // The low and high levels stay 2 points inside the box, so the curve touches neither the lower
    // axis nor the top edge. The path changes level with upright strokes: low, high, low and high
    // again, with the corners at fixed fractions of the width.
    const qreal lo = box.bottom() - 2, hi = box.top() + 2;
    const qreal w = box.width();
    QPainterPath path;
    path.moveTo(box.left() + 1, lo);
    path.lineTo(box.left() + w * 0.2, lo);
    path.lineTo(box.left() + w * 0.2, hi);
    path.lineTo(box.left() + w * 0.55, hi);
    path.lineTo(box.left() + w * 0.55, lo);
    path.lineTo(box.left() + w * 0.7, lo);
    path.lineTo(box.left() + w * 0.7, hi);
    path.lineTo(box.right(), hi);
    p.setPen(Pen(1.4, color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void GraphAxes(QPainter& p, const QRectF& r) {
    p.setPen(Pen(0.9, Grey()));
    p.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.left() + 2, r.bottom() - 2));
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 1, r.bottom() - 2));
}

// A pencil lying from upper right to its tip at `tip`.
void Pencil(QPainter& p, QPointF tip, qreal length) {
    p.save();
    // From here the drawing is in the pencil's own coordinates: the tip is at 0, 0 and the shaft
    // runs along x. The turn of -45 degrees points x to the upper right. restore() at the end is
    // needed, or what the caller draws next would be turned as well.
    p.translate(tip);
    p.rotate(-45);
    // The parts scale with the length. At 15 the pencil is 4.2 thick, its point 4.62 long, and the
    // body takes the rest.
    const qreal w = length * 0.28;
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(w * 1.1, -w / 2);
    point.lineTo(w * 1.1, w / 2);
    point.closeSubpath();
    p.setPen(Pen(0.9));
    p.setBrush(Paper());
    p.drawPath(point);
    p.fillRect(QRectF(0, -w * 0.15, w * 0.35, w * 0.3), Ink());
    p.setBrush(QColor(235, 190, 60));
    p.drawRect(QRectF(w * 1.1, -w / 2, length - w * 1.1, w));
    p.restore();
}

void Eye(QPainter& p, QPointF c, qreal w) {
    QPainterPath eye;
    eye.moveTo(c.x() - w / 2, c.y());
    // The control points lie 0.55 of the width above and below, and the lids reach half of that.
    // An eye 13 wide is thus about 7 high, and the pupil, about 4.4 across, fits between the lids.
    eye.quadTo(c.x(), c.y() - w * 0.55, c.x() + w / 2, c.y());
    eye.quadTo(c.x(), c.y() + w * 0.55, c.x() - w / 2, c.y());
    p.setPen(Pen(1.0));
    p.setBrush(Paper());
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent());
    p.drawEllipse(c, w * 0.17, w * 0.17);
}

void Table(QPainter& p, const QRectF& box) {
    p.setPen(Pen(0.9));
    p.setBrush(Paper());
    p.drawRect(box);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), box.height() / 3), QColor(200, 210, 225));
    p.drawRect(box);
    for (int i = 1; i < 3; ++i) {
        const qreal y = box.top() + i * box.height() / 3;
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
}

// Piano-roll bars of the edit mode: as written, as performed, or both.
enum class ERoll { Both, Written, Performed };

ERoll RollOf(int command) {
    // Depends on the numbers of the commands: the six of a group must follow one another from
    // NoteAttackLeft to NoteShiftRight. A command outside both ranges counts as Both, which is how
    // the first group gets here.
    if (command >= CommandId::NoteAttackLeftButton2 && command <= CommandId::NoteShiftRightButton2)
        return ERoll::Written;
    if (command >= CommandId::NoteAttackLeftButton3 && command <= CommandId::NoteShiftRightButton3)
        return ERoll::Performed;
    return ERoll::Both;
}

// x0 and x1 are the bar's ends. For Both there are two bars 5 high with a gap of 1 between them,
// for a single mode one bar 7 high; Timing starts its guide lines at the same heights, 3 or 5, and
// has to follow a change here.
void RollNote(QPainter& p, const QRectF& r, ERoll roll, qreal x0, qreal x1) {
    if (roll == ERoll::Both) {
        p.fillRect(QRectF(x0, r.top() + 3, x1 - x0, 5), Written());
        p.fillRect(QRectF(x0, r.top() + 9, x1 - x0, 5), Performed());
    } else {
        p.fillRect(QRectF(x0, r.top() + 5, x1 - x0, 7), roll == ERoll::Written ? Written() : Performed());
    }
}

enum class ETiming { AttackLeft, AttackRight, ShorterLeft, LongerRight, ShiftLeft, ShiftRight };

ETiming TimingOf(int command) {
    // Finds the group by testing the highest start first, so the three starts must rise from
    // Button1 to Button3. What remains after taking off the start is the place in the group, from
    // 0 for an attack to the left to 5 for a shift to the right.
    const int base = command >= CommandId::NoteAttackLeftButton3   ? CommandId::NoteAttackLeftButton3
                     : command >= CommandId::NoteAttackLeftButton2 ? CommandId::NoteAttackLeftButton2
                                                                   : CommandId::NoteAttackLeftButton1;
    // Named by itself because the first group's range, as PianoRollPainter tests it, ends at
    // NoteShiftLeftButton1. This way nothing rests on its number following on.
    if (command == CommandId::NoteShiftRightButton1) return ETiming::ShiftRight;
    switch (command - base) {
    case 0:
        return ETiming::AttackLeft;
    case 1:
        return ETiming::AttackRight;
    case 2:
        return ETiming::ShorterLeft;
    case 3:
        return ETiming::LongerRight;
    case 4:
        return ETiming::ShiftLeft;
    default:
        return ETiming::ShiftRight;
    }
}

// The note's bar where it stands before the edit, and an arrow from each end
// that moves: one end for the attack or the duration, both for a shift.
void Timing(QPainter& p, const QRectF& r, ERoll roll, ETiming timing) {
    const qreal l = r.left();
    // The full bar runs from 3 to 21 in 24 points. The cases below shorten it where an arrow needs
    // room outside it, and leave it whole when the arrow points inwards.
    qreal x0 = l + 3, x1 = r.right() - 3;
    bool moveStart = false, moveEnd = false, left = false;
    switch (timing) {
    case ETiming::AttackLeft:
        x0 = l + 11, moveStart = left = true;
        break;
    case ETiming::AttackRight:
        moveStart = true;
        break;
    case ETiming::ShorterLeft:
        moveEnd = left = true;
        break;
    case ETiming::LongerRight:
        x1 = l + 13, moveEnd = true;
        break;
    case ETiming::ShiftLeft:
        x0 = l + 9, x1 = l + 17, moveStart = moveEnd = left = true;
        break;
    case ETiming::ShiftRight:
        x0 = l + 7, x1 = l + 15, moveStart = moveEnd = true;
        break;
    }
    RollNote(p, r, roll, x0, x1);
    const qreal y = r.bottom() - 5, top = r.top() + (roll == ERoll::Both ? 3 : 5);
    // A shift draws two arrows in one row, so they are 7 long instead of 8. For ShiftRight they
    // run from 7 to 14 and from 14 to 21, and just meet.
    const qreal reach = moveStart && moveEnd ? 7 : 8;
    // -1 stands for an end that doesn't move and is skipped. That works because the picture's
    // rectangle starts at 0, so a real end is never negative. The right end is taken 1 point in,
    // on the bar's last pixel.
    for (qreal from : {moveStart ? x0 : -1.0, moveEnd ? x1 - 1 : -1.0}) {
        if (from < 0) continue;
        VLine(p, from, top, y + 2.5, Accent());
        Arrow(p, QPointF(from, y), QPointF(from + (left ? -reach : reach), y));
    }
}

// Written (above) and performed (below) bars, the performed ends pulled to the written ones.
void Snap(QPainter& p, const QRectF& r, bool attack, bool release) {
    const qreal w0 = r.left() + 3, w1 = r.right() - 3;
    // The performed bar is cut by 7 points at the ends that will snap. With both ends it runs from
    // 10 to 14 under a written bar from 3 to 21, and the arrows lead from its ends to the written
    // ones.
    const qreal p0 = attack ? w0 + 7 : w0, p1 = release ? w1 - 7 : w1;
    p.fillRect(QRectF(w0, r.top() + 3, w1 - w0, 5), Written());
    p.fillRect(QRectF(p0, r.top() + 10, p1 - p0, 5), Performed());
    const qreal y = r.bottom() - 4;
    QPen guide(Accent(), 1.0, Qt::DotLine);
    if (attack) {
        p.setPen(guide);
        p.drawLine(QPointF(Px(w0), r.top() + 2), QPointF(Px(w0), r.bottom() - 1));
        Arrow(p, QPointF(p0, y), QPointF(w0 + 1.5, y));
    }
    if (release) {
        // The dotted pen is set again here, since Arrow changes it in the attack branch.
        p.setPen(guide);
        p.drawLine(QPointF(Px(w1 - 1), r.top() + 2), QPointF(Px(w1 - 1), r.bottom() - 1));
        Arrow(p, QPointF(p1, y), QPointF(w1 - 2, y));
    }
}

void VelocityArrowBars(QPainter& p, const QRectF& r, std::initializer_list<qreal> heights) {
    // Fifteen points of width leave the right side of the picture free for the arrows, which the
    // callers draw 4 points from the edge.
    CrispBars(p, QRectF(r.left() + 1, r.top() + 3, 15, r.height() - 4), heights, Loudness());
}

void ShortStaff(QPainter& p, qreal x0, qreal x1, qreal top, int lines = 5, int gap = 2) {
    HLines(p, x0, x1, top, lines, gap);
}

void Link(QPainter& p, QPointF c) {
    p.setPen(Pen(1.3, Accent()));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 2, 6.5, 4), 2, 2);
    p.drawRoundedRect(QRectF(c.x() - 1, c.y() - 2, 6.5, 4), 2, 2);
}

void Keyboard(QPainter& p, const QRectF& box) { Glyph(p, kInstrumentChange, box); }

Painter DynamicPainter(int command) {
    // Looked up once when the painter is chosen. The lambda keeps its own copy of the text, as it
    // may be drawn much later.
    const std::string text = DynamicOf(command);
    if (!text.empty())
        return [text](QPainter& p, const QRectF& r) {
            DynamicLetters(p, text, QRectF(r.left() + 1, r.top() + 3, r.width() - 2, r.height() - 6));
        };
    switch (command) {
    case CommandId::DynamicCresc:
    case CommandId::DynamicDim: {
        const QString word = command == CommandId::DynamicCresc
                                 ? QString::fromStdString(KE::CScrivelDC::DynamicText(16)) + '.'
                                 : QString::fromStdString(KE::CScrivelDC::DynamicText(18)) + '.';
        return [word](QPainter& p, const QRectF& r) { FitText(p, word, Inset(r, 0.04), true); };
    }
    case CommandId::DynamicAboveChord:
    case CommandId::DynamicBelowChord:
        return [command](QPainter& p, const QRectF& r) {
            const bool above = command == CommandId::DynamicAboveChord;
            const qreal x = r.center().x() - 1;
            // y is the upper of the two heads, the other lies 5 below. The dynamic takes the free
            // side, so above the chord the heads move down to 13 and 18 and the stem hangs from
            // the left; below the chord they sit at 7 and 12 with the stem rising on the right.
            const qreal y = above ? r.top() + 13 : r.top() + 7;
            Head(p, x, y);
            Head(p, x, y + 5);
            // The stem is set 2.8 from the centre, a little inside the half width of 3.2 that Head
            // gives its box, so that the two touch.
            const qreal stemX = above ? x - 2.8 : x + 2.8;
            VLine(p, stemX, above ? y : y + 5, above ? r.bottom() - 1 : r.top() + 1, Ink());
            DynamicLetters(p, "p", above ? QRectF(x - 3, r.top() + 1, 8, 9) : QRectF(x - 3, r.bottom() - 10, 8, 9));
        };
    case CommandId::DynamicAboveStaff:
    case CommandId::DynamicBelowStaff:
        return [command](QPainter& p, const QRectF& r) {
            const bool above = command == CommandId::DynamicAboveStaff;
            // The staff's five lines cover 8 points, from 12.5 to 20.5 or from 3.5 to 11.5, and
            // the letter's box of 10 fits in the space left on the other side.
            ShortStaff(p, r.left() + 1, r.right() - 1, above ? r.top() + 12 : r.top() + 3, 5, 2);
            DynamicLetters(
                p, "p",
                above ? QRectF(r.left() + 6, r.top() + 0.5, 12, 10) : QRectF(r.left() + 6, r.bottom() - 10.5, 12, 10));
        };
    case CommandId::DynamicBetweenStaves:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 1, 3, 2);
            // Two short staves of three lines leave the middle free. Their lines end at 5.5 and
            // begin again at 18.5, and the letter takes 7 to 17.
            ShortStaff(p, r.left() + 1, r.right() - 1, r.bottom() - 5.4, 3, 2);
            DynamicLetters(p, "p", QRectF(r.left() + 6, r.top() + 7, 12, 10));
        };
    default:
        return {};
    }
}

Painter ExpressionPainter(int command) {
    switch (command) {
    case CommandId::HairpinCrescendo:
    case CommandId::HairpinDecrescendo:
        return [command](QPainter& p, const QRectF& r) {
            const bool cresc = command == CommandId::HairpinCrescendo;
            const qreal narrow = cresc ? r.left() + 3 : r.right() - 3, open = cresc ? r.right() - 3 : r.left() + 3;
            const qreal y = r.center().y();
            p.setPen(Pen(1.5));
            p.drawLine(QPointF(narrow, y), QPointF(open, y - 5.5));
            p.drawLine(QPointF(narrow, y), QPointF(open, y + 5.5));
        };
    case CommandId::HairpinCenter:
        return [](QPainter& p, const QRectF& r) {
            const qreal y = r.center().y();
            p.setPen(Pen(0.9, Accent(), Qt::DotLine));
            p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
            p.setPen(Pen(1.4));
            p.drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 2, y - 5.5));
            p.drawLine(QPointF(r.left() + 8, y), QPointF(r.right() - 2, y + 5.5));
            Arrow(p, QPointF(r.left() + 4, r.top() + 2), QPointF(r.left() + 4, y - 1.5), Accent(), 1.2);
            Arrow(p, QPointF(r.left() + 4, r.bottom() - 2), QPointF(r.left() + 4, y + 1.5), Accent(), 1.2);
        };
    case CommandId::HairpinStartPrevious:
    case CommandId::HairpinStartNext:
    case CommandId::HairpinEndNext:
    case CommandId::HairpinEndPrevious:
        return [command](QPainter& p, const QRectF& r) { MoveEnd(p, r, EMark::Hairpin, MoveOf(command)); };
    // Slurs
    case CommandId::SlurAcross:
        return [](QPainter& p, const QRectF& r) {
            Head(p, r.left() + 4, r.top() + 17);
            Head(p, r.center().x(), r.top() + 14);
            Head(p, r.right() - 4, r.top() + 18);
            SlurCurve(p, QPointF(r.left() + 3, r.top() + 12), QPointF(r.right() - 3, r.top() + 12), 8);
        };
    case CommandId::SlurPair:
        return [](QPainter& p, const QRectF& r) {
            Head(p, r.left() + 6, r.top() + 16);
            Head(p, r.right() - 6, r.top() + 16);
            SlurCurve(p, QPointF(r.left() + 5, r.top() + 11.5), QPointF(r.right() - 5, r.top() + 11.5), 6);
        };
    case CommandId::SlurAccentAndSlur:
        return [](QPainter& p, const QRectF& r) {
            Head(p, r.left() + 6, r.top() + 18);
            Head(p, r.right() - 6, r.top() + 18);
            Glyph(p, kAccent, QRectF(r.left() + 2, r.top() + 1, 8, 5));
            SlurCurve(p, QPointF(r.left() + 6, r.top() + 14), QPointF(r.right() - 5, r.top() + 14), 6);
        };
    case CommandId::SlurFitAbove:
    case CommandId::SlurFitBelow:
        return [command](QPainter& p, const QRectF& r) {
            const bool above = command == CommandId::SlurFitAbove;
            const qreal y = r.center().y();
            Head(p, r.left() + 5, y);
            Head(p, r.right() - 9, y);
            // The ends keep 4 points away from the heads' centres on the side asked for, and the
            // sign of the height turns the bulge the same way. The arrow at the right runs in that
            // direction too.
            const qreal ends = above ? y - 4 : y + 4;
            SlurCurve(p, QPointF(r.left() + 4, ends), QPointF(r.right() - 8, ends), above ? 6 : -6, Accent());
            Arrow(p, QPointF(r.right() - 2.5, above ? r.bottom() - 3 : r.top() + 3),
                  QPointF(r.right() - 2.5, above ? r.top() + 3 : r.bottom() - 3), Accent(), 1.2);
        };
    case CommandId::SlurMoveUp:
    case CommandId::SlurMoveDown:
    case CommandId::SlurMoveLeft:
    case CommandId::SlurMoveRight:
        return [command](QPainter& p, const QRectF& r) {
            const QPointF c = r.center();
            if (command == CommandId::SlurMoveUp || command == CommandId::SlurMoveDown) {
                const bool up = command == CommandId::SlurMoveUp;
                const qreal y = up ? r.top() + 8 : r.top() + 9;
                SlurCurve(p, QPointF(r.left() + 2, y), QPointF(r.right() - 2, y), 6);
                Arrow(p, QPointF(c.x(), up ? r.bottom() - 2 : y - 1), QPointF(c.x(), up ? y - 1 : r.bottom() - 2));
            } else {
                const bool right = command == CommandId::SlurMoveRight;
                // The slur is drawn off centre, against the movement, to leave room on the side it
                // goes to: from 2 to 17 for a move to the right, from 7 to 22 for one to the left.
                SlurCurve(p, QPointF(r.left() + (right ? 2 : 7), r.top() + 12),
                          QPointF(r.right() - (right ? 7 : 2), r.top() + 12), 7);
                Arrow(p, QPointF(right ? r.left() + 4 : r.right() - 4, r.bottom() - 4),
                      QPointF(right ? r.right() - 2 : r.left() + 2, r.bottom() - 4));
            }
        };
    case CommandId::SlurBowOut:
    case CommandId::SlurBowIn:
        return [command](QPainter& p, const QRectF& r) {
            const bool out = command == CommandId::SlurBowOut;
            const QPointF a(r.left() + 2, r.bottom() - 5), b(r.right() - 2, r.bottom() - 5);
            // Grey shows the slur as it is and ink how it becomes, with heights of 5 and 16
            // changing places between out and in. Grey goes first so that the new curve covers it
            // near the shared ends.
            SlurCurve(p, a, b, out ? 5 : 16, QColor(175, 175, 175));
            SlurCurve(p, a, b, out ? 16 : 5);
            const qreal x = r.center().x();
            Arrow(p, QPointF(x, out ? r.bottom() - 8 : r.top() + 1), QPointF(x, out ? r.top() + 1 : r.bottom() - 8),
                  Accent(), 1.2);
        };
    case CommandId::SlurStartPrevious:
    case CommandId::SlurStartNext:
    case CommandId::SlurEndNext:
    case CommandId::SlurEndPrevious:
        return [command](QPainter& p, const QRectF& r) { MoveEnd(p, r, EMark::Slur, MoveOf(command)); };
    // Pedal marks
    case CommandId::PedalBracket:
        return [](QPainter& p, const QRectF& r) {
            PedalLine(p, r.left() + 3, r.right() - 3, r.top() + 6, r.bottom() - 7);
        };
    case CommandId::PedalText:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, KE::CPedal::kPressGlyph, QRectF(r.left(), r.top() + 1, 17, 14));
            Glyph(p, KE::CPedal::kReleaseGlyph, QRectF(r.right() - 8.5, r.bottom() - 9, 8, 8));
        };
    case CommandId::PedalStartPrevious:
    case CommandId::PedalStartNext:
    case CommandId::PedalEndNext:
    case CommandId::PedalEndPrevious:
        return [command](QPainter& p, const QRectF& r) { MoveEnd(p, r, EMark::Pedal, MoveOf(command)); };
    case CommandId::PedalShowGraph:
        return [](QPainter& p, const QRectF& r) {
            StepCurve(p, QRectF(r.left() + 2, r.top() + 8, r.width() - 4, r.height() - 10), Accent(), true);
            Glyph(p, KE::CPedal::kPressGlyph, QRectF(r.left() + 1, r.top() + 0.5, 11, 7));
        };
    case CommandId::PedalCreatePerformance:
    case CommandId::PedalConvertToMarks:
        return [command](QPainter& p, const QRectF& r) {
            const bool create = command == CommandId::PedalCreatePerformance;
            const QRectF top(r.left() + 2, r.top() + 1, r.width() - 8, 8),
                bottom(r.left() + 2, r.bottom() - 9, r.width() - 8, 8);
            // What exists stands on top and what is made from it below, so the arrow can point
            // down for both commands. Creating puts the mark on top, converting puts the graph
            // there.
            const QRectF mark = create ? top : bottom, graph = create ? bottom : top;
            PedalLine(p, mark.left() + 1, mark.right(), mark.top() + 1, mark.bottom() - 1);
            StepCurve(p, graph, Accent(), false);
            Arrow(p, QPointF(r.right() - 2.5, r.top() + 3), QPointF(r.right() - 2.5, r.bottom() - 3), Accent(), 1.2);
        };
    default:
        // Not an empty result as in the other page painters: dynamics are asked from here, so
        // MarkOptionPainter needs no entry for them.
        return DynamicPainter(command);
    }
}

// Dynamic marks with a line between them, placed by the staff.
void DynamicsLine(QPainter& p, const QRectF& r, qreal y) {
    DynamicLetters(p, "p", QRectF(r.left(), y - 4, 7, 8));
    DynamicLetters(p, "f", QRectF(r.right() - 7, y - 4.5, 7, 9));
    p.setPen(Pen(1.3, Accent()));
    // Starts and ends half a point beyond the letter boxes, which are 7 wide: in 24 points the
    // line runs from 7.5 to 16.5.
    p.drawLine(QPointF(r.left() + 7.5, y), QPointF(r.right() - 7.5, y));
}

Painter LinePainter(int command) {
    switch (command) {
    case CommandId::LineDynamicsAbove:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 13, 5, 2);
            DynamicsLine(p, r, r.top() + 6);
        };
    case CommandId::LineDynamicsBelow:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 2, 5, 2);
            DynamicsLine(p, r, r.bottom() - 6);
        };
    case CommandId::LineDynamicsCentred:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 1, 3, 2);
            ShortStaff(p, r.left() + 1, r.right() - 1, r.bottom() - 5.4, 3, 2);
            DynamicsLine(p, r, r.center().y());
        };
    case CommandId::LineCenterHorizontally:
        return [](QPainter& p, const QRectF& r) {
            VLine(p, r.left() + 1.5, r.top() + 3, r.bottom() - 3, Grey());
            VLine(p, r.right() - 1.5, r.top() + 3, r.bottom() - 3, Grey());
            p.setPen(Pen(1.8));
            p.drawLine(QPointF(r.left() + 7.5, r.top() + 8), QPointF(r.right() - 7.5, r.top() + 8));
            const qreal y = r.bottom() - 6;
            Arrow(p, QPointF(r.left() + 2.5, y), QPointF(r.left() + 7, y), Accent(), 1.2);
            Arrow(p, QPointF(r.right() - 2.5, y), QPointF(r.right() - 7, y), Accent(), 1.2);
        };
    case CommandId::LineCenterVertically:
        return [](QPainter& p, const QRectF& r) {
            HLines(p, r.left() + 1, r.right() - 1, r.top() + 1.5, 1, 0);
            HLines(p, r.left() + 1, r.right() - 1, r.bottom() - 1.5, 1, 0);
            p.setPen(Pen(1.8));
            const qreal y = r.center().y();
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 9, y));
            const qreal x = r.right() - 4.5;
            Arrow(p, QPointF(x, r.top() + 2.5), QPointF(x, y - 2), Accent(), 1.2);
            Arrow(p, QPointF(x, r.bottom() - 2.5), QPointF(x, y + 2), Accent(), 1.2);
        };
    case CommandId::LineStartPrevious:
    case CommandId::LineStartNext:
    case CommandId::LineEndNext:
    case CommandId::LineEndPrevious:
        return [command](QPainter& p, const QRectF& r) { MoveEnd(p, r, EMark::Line, MoveOf(command)); };
    case CommandId::LineDashed:
        return [](QPainter& p, const QRectF& r) {
            // The same pen and slant as LineDashed in ButtonPainter in PaletteIcons.cpp, so the
            // two pictures match; change them together.
            p.setPen(Pen(1.8, Ink(), Qt::DashLine));
            p.drawLine(QPointF(r.left() + 3, r.bottom() - 5), QPointF(r.right() - 3, r.top() + 5));
        };
    default:
        return {};
    }
}

// A short system: a few staff lines with barlines at both ends.
void System(QPainter& p, qreal x0, qreal x1, qreal top) {
    ShortStaff(p, x0, x1, top, 3, 2);
    VLine(p, x0, top, Px(top) + 4.5, Ink(), 1.0);
    VLine(p, x1, top, Px(top) + 4.5, Ink(), 1.0);
}

Painter LayoutPainter(int command) {
    switch (command) {
    case CommandId::PageTextFieldTime:
        return [](QPainter& p, const QRectF& r) {
            const QRectF face = Inset(r, 0.14);
            p.setPen(Pen(1.3));
            p.setBrush(Paper());
            p.drawEllipse(face);
            const QPointF c = face.center();
            p.setPen(Pen(1.4, Accent()));
            p.drawLine(c, QPointF(c.x(), face.top() + 3.5));
            p.drawLine(c, QPointF(face.right() - 4.5, c.y() + 1.5));
        };
    case CommandId::LayoutFreeze:
        return [](QPainter& p, const QRectF& r) {
            System(p, r.left() + 1, r.right() - 1, r.top() + 2);
            System(p, r.left() + 1, r.right() - 8, r.top() + 9);
            Glyph(p, kPadlock, QRectF(r.right() - 10, r.bottom() - 11, 10, 11), Accent());
        };
    case CommandId::LayoutSelectMode:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 3, 5, 2);
            VLine(p, r.left() + 9, r.top() + 3, r.top() + 12, Ink(), 1.3);
            QPainterPath arrow;
            const QPointF t(r.left() + 10, r.top() + 8);
            arrow.moveTo(t);
            arrow.lineTo(t + QPointF(0, 12));
            arrow.lineTo(t + QPointF(3, 9.5));
            arrow.lineTo(t + QPointF(5.5, 14));
            arrow.lineTo(t + QPointF(7.5, 13));
            arrow.lineTo(t + QPointF(5.2, 8.6));
            arrow.lineTo(t + QPointF(9, 8.6));
            arrow.closeSubpath();
            p.setPen(Pen(1.0));
            p.setBrush(Paper());
            p.drawPath(arrow);
        };
    case CommandId::LayoutBarsPerLine:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 12, 5, 2);
            // Five barlines bound four measures, matching the 4 above. In 24 points they stand at
            // 1, 6.5, 12, 17.5 and 23.
            for (int i = 0; i <= 4; ++i)
                VLine(p, r.left() + 1 + i * (r.width() - 2) / 4, r.top() + 12, r.top() + 21, Ink());
            FitText(p, QStringLiteral("4"), QRectF(r.left(), r.top() + 1.5, r.width(), 8), false, Accent());
        };
    case CommandId::LayoutSystemBreak:
        return [](QPainter& p, const QRectF& r) {
            System(p, r.left() + 1, r.right() - 6, r.top() + 3);
            System(p, r.left() + 1, r.right() - 6, r.bottom() - 7.5);
            QPainterPath back;
            back.moveTo(r.right() - 4, r.top() + 5);
            back.lineTo(r.right() - 1.5, r.top() + 5);
            back.lineTo(r.right() - 1.5, r.center().y());
            back.lineTo(r.left() + 4, r.center().y());
            p.setPen(Pen(1.3, Accent()));
            p.setBrush(Qt::NoBrush);
            p.drawPath(back);
            Arrow(p, QPointF(r.left() + 6, r.center().y()), QPointF(r.left() + 2.5, r.center().y()), Accent(), 1.3);
        };
    case CommandId::LayoutPageBreak:
        return [](QPainter& p, const QRectF& r) {
            p.setPen(Pen(1.0));
            p.setBrush(Paper());
            // The sheets reach 2 points beyond the top and bottom of the picture and are cut off
            // there, so they look like the end of one page and the start of the next.
            p.drawRect(QRectF(r.left() + 5, r.top() - 2, r.width() - 10, 10));
            p.drawRect(QRectF(r.left() + 5, r.bottom() - 8, r.width() - 10, 10));
            HLines(p, r.left() + 7, r.right() - 7, r.top() + 2, 2, 3);
            HLines(p, r.left() + 7, r.right() - 7, r.bottom() - 5, 2, 3);
            p.setPen(Pen(1.4, Accent(), Qt::DashLine));
            p.drawLine(QPointF(r.left() + 1, r.center().y()), QPointF(r.right() - 1, r.center().y()));
        };
    case CommandId::LayoutKeepMeasure:
        return [](QPainter& p, const QRectF& r) {
            ShortStaff(p, r.left() + 1, r.right() - 1, r.top() + 3, 5, 2);
            for (qreal x : {r.left() + 1, r.center().x(), r.right() - 1}) VLine(p, x, r.top() + 3, r.top() + 12, Ink());
            Link(p, QPointF(r.center().x(), r.bottom() - 5.5));
        };
    case CommandId::LayoutKeepSystem:
        return [](QPainter& p, const QRectF& r) {
            System(p, r.left() + 9, r.right() - 1, r.top() + 3);
            System(p, r.left() + 9, r.right() - 1, r.bottom() - 7.5);
            // Turns the chain upright beside the two systems. The origin is moved first, so Link
            // is given 0, 0 and the rotation happens around the chain's own centre.
            p.save();
            p.translate(r.left() + 4.5, r.center().y());
            p.rotate(90);
            Link(p, QPointF(0, 0));
            p.restore();
        };
    case CommandId::LayoutDefault:
        return [](QPainter& p, const QRectF& r) {
            const QRectF page = Page(p, r);
            const QRectF ring(page.center().x() - 5, page.center().y() - 4, 10, 10);
            p.setPen(Pen(1.4, Accent()));
            p.setBrush(Qt::NoBrush);
            // Runs anticlockwise from 100 degrees through 290, which leaves a gap of 70 degrees at
            // the upper right. The arrow head below belongs to the start of the arc.
            p.drawArc(ring, 100 * 16, 290 * 16);
            // The start of the arc worked out by hand: 5 is the ring's radius, and the sine is
            // subtracted because y grows downwards on screen while angles are counted upwards.
            const QPointF end(ring.center().x() + 5 * std::cos(100 * M_PI / 180),
                              ring.center().y() - 5 * std::sin(100 * M_PI / 180));
            p.drawLine(end, end + QPointF(-3, -1.5));
            p.drawLine(end, end + QPointF(-1, 3));
        };
    case CommandId::ViewFontSizeUp:
    case CommandId::ViewFontSizeDown:
        return [command](QPainter& p, const QRectF& r) {
            const bool up = command == CommandId::ViewFontSizeUp;
            Glyph(p, kQuarterNote,
                  up ? QRectF(r.left(), r.top() + 1, 14, 22) : QRectF(r.left() + 3, r.top() + 9, 9, 13));
            const qreal x = r.right() - 4.5;
            Arrow(p, QPointF(x, up ? r.bottom() - 3 : r.top() + 3), QPointF(x, up ? r.top() + 3 : r.bottom() - 3),
                  Accent(), 1.4);
        };
    case CommandId::ViewSpacingUpLarge:
    case CommandId::ViewSpacingDownLarge:
    case CommandId::ViewSpacingUpSmall:
    case CommandId::ViewSpacingDownSmall:
        return [command](QPainter& p, const QRectF& r) {
            // Notes wider or closer, and chevrons: two for large steps, one for small.
            const bool wider = command == CommandId::ViewSpacingUpLarge || command == CommandId::ViewSpacingUpSmall;
            const bool large = command == CommandId::ViewSpacingUpLarge || command == CommandId::ViewSpacingDownLarge;
            const qreal cx = r.center().x();
            const qreal gap = wider ? 6.5 : 2.5;
            Head(p, cx - gap - 1.5, r.top() + 7);
            Head(p, cx + gap + 1.5, r.top() + 7);
            const qreal y = r.bottom() - 6;
            p.setPen(Pen(1.4, Accent()));
            for (int side : {-1, 1})
                for (int i = 0; i < (large ? 2 : 1); ++i) {
                    // A chevron's point faces outwards for wider, inwards for closer.
                    const qreal base = cx + side * (3 + i * 4);
                    // The tip and the back of the chevron swap places with the direction. On the
                    // right side the first one spans 15 to 18: wider has its tip at 18, closer at
                    // 15. A second one for large steps starts 4 further out.
                    const qreal tip = wider ? base + side * 3 : base, back = wider ? base : base + side * 3;
                    p.drawLine(QPointF(back, y - 3.5), QPointF(tip, y));
                    p.drawLine(QPointF(back, y + 3.5), QPointF(tip, y));
                }
        };
    default:
        return {};
    }
}

Painter PianoRollPainter(int command) {
    // The third range runs from the second group's start to the third group's end in one go, so no
    // other command may be numbered between the two. The first group's shift to the right is
    // tested singly because the first range stops at NoteShiftLeftButton1.
    const bool timing = (command >= CommandId::NoteAttackLeftButton1 && command <= CommandId::NoteShiftLeftButton1) ||
                        command == CommandId::NoteShiftRightButton1 ||
                        (command >= CommandId::NoteAttackLeftButton2 && command <= CommandId::NoteShiftRightButton3);
    if (timing) return [command](QPainter& p, const QRectF& r) { Timing(p, r, RollOf(command), TimingOf(command)); };
    switch (command) {
    case CommandId::NoteSnapAttack:
    case CommandId::NoteSnapRelease:
    case CommandId::NoteSnapBoth:
        return [command](QPainter& p, const QRectF& r) {
            // Each flag is false for just one command, the one for the opposite end, so
            // NoteSnapBoth turns both on.
            Snap(p, r, command != CommandId::NoteSnapRelease, command != CommandId::NoteSnapAttack);
        };
    case CommandId::NoteCombineChord:
        return [](QPainter& p, const QRectF& r) {
            Head(p, r.left() + 4, r.top() + 16, Grey());
            Head(p, r.left() + 8, r.top() + 9, Grey());
            Arrow(p, QPointF(r.left() + 9, r.top() + 17), QPointF(r.left() + 14, r.top() + 17), Accent(), 1.2);
            const qreal x = r.right() - 5;
            Head(p, x, r.top() + 17);
            Head(p, x, r.top() + 10);
            VLine(p, x + 2.8, r.top() + 17, r.top() + 1, Ink());
        };
    case CommandId::PianoRollDurationAdjustment:
        return [](QPainter& p, const QRectF& r) {
            Table(p, QRectF(r.left() + 1.5, r.top() + 2.5, 15, 14));
            Pencil(p, QPointF(r.left() + 11, r.bottom() - 3), 15);
        };
    case CommandId::NoteSaveAdjustments:
        return [](QPainter& p, const QRectF& r) {
            const QRectF disk = Inset(r, 0.12);
            QPainterPath body;
            body.moveTo(disk.topLeft());
            body.lineTo(disk.right() - 4, disk.top());
            body.lineTo(disk.right(), disk.top() + 4);
            body.lineTo(disk.bottomRight());
            body.lineTo(disk.bottomLeft());
            body.closeSubpath();
            p.setPen(Pen(1.1));
            p.setBrush(QColor(70, 100, 150));
            p.drawPath(body);
            p.fillRect(QRectF(disk.left() + 3.5, disk.top() + 0.6, disk.width() - 9, 5), Paper());
            p.fillRect(QRectF(disk.left() + 3, disk.bottom() - 7.5, disk.width() - 6, 6.9), Paper());
            p.fillRect(QRectF(disk.left() + 5, disk.bottom() - 5.5, 6, 1.8), Written());
            p.fillRect(QRectF(disk.left() + 7, disk.bottom() - 3, 6, 1.8), Performed());
        };
    case CommandId::NoteApplyAdjustments:
        return [](QPainter& p, const QRectF& r) {
            Table(p, QRectF(r.left() + 1.5, r.top() + 1.5, 11, 10));
            p.fillRect(QRectF(r.left() + 4, r.bottom() - 9, 10, 3.5), Written());
            p.fillRect(QRectF(r.left() + 4, r.bottom() - 4.5, 10, 3.5), Performed());
            // The accent strip continues the performed bar from 14 to 19 and so shows the
            // adjustment being added to it.
            p.fillRect(QRectF(r.left() + 14, r.bottom() - 4.5, 5, 3.5), Accent());
            Arrow(p, QPointF(r.right() - 5, r.top() + 4), QPointF(r.right() - 5, r.bottom() - 7), Accent(), 1.3);
        };
    default:
        return {};
    }
}

Painter VelocityPainter(int command) {
    switch (command) {
    case CommandId::NoteLouder:
    case CommandId::NoteSofter:
        return [command](QPainter& p, const QRectF& r) {
            const bool up = command == CommandId::NoteLouder;
            VelocityArrowBars(p, r, {0.5, 0.7, 0.55});
            const qreal x = r.right() - 4;
            Arrow(p, QPointF(x, up ? r.bottom() - 3 : r.top() + 3), QPointF(x, up ? r.top() + 3 : r.bottom() - 3),
                  Accent(), 1.4);
        };
    case CommandId::NoteCrescendo:
        return [](QPainter& p, const QRectF& r) {
            CrispBars(p, Inset(r, 0.08), {0.2, 0.4, 0.6, 0.8, 1.0}, Loudness());
        };
    case CommandId::NoteDiminuendo:
        return [](QPainter& p, const QRectF& r) {
            CrispBars(p, Inset(r, 0.08), {1.0, 0.8, 0.6, 0.4, 0.2}, Loudness());
        };
    case CommandId::NoteContrastUp:
    case CommandId::NoteContrastDown:
        return [command](QPainter& p, const QRectF& r) {
            const bool up = command == CommandId::NoteContrastUp;
            // The heights carry the meaning here: spread between 0.25 and 1.0 for more contrast,
            // gathered between 0.55 and 0.7 for less. The arrows follow, leading away from the
            // middle or towards it.
            if (up)
                VelocityArrowBars(p, r, {0.25, 1.0, 0.3, 0.95});
            else
                VelocityArrowBars(p, r, {0.55, 0.7, 0.6, 0.68});
            const qreal x = r.right() - 4, c = r.center().y();
            if (up) {
                Arrow(p, QPointF(x, c - 1), QPointF(x, r.top() + 2), Accent(), 1.2);
                Arrow(p, QPointF(x, c + 1), QPointF(x, r.bottom() - 2), Accent(), 1.2);
            } else {
                Arrow(p, QPointF(x, r.top() + 2), QPointF(x, c - 1.5), Accent(), 1.2);
                Arrow(p, QPointF(x, r.bottom() - 2), QPointF(x, c + 1.5), Accent(), 1.2);
            }
        };
    case CommandId::NoteConstantVelocityButton:
        return [](QPainter& p, const QRectF& r) {
            const QRectF box = Inset(r, 0.08);
            CrispBars(p, box.adjusted(0, 2, 0, 0), {0.6, 0.6, 0.6, 0.6, 0.6}, Loudness());
            p.setPen(Pen(1.2, Accent(), Qt::DashLine));
            // The bars fill 0.6 of a box that starts 2 points lower, so the line repeats that
            // height and adds 1.5 to run just above their tops. Change the factor here if the bar
            // heights change.
            const qreal y = box.bottom() - (box.height() - 2) * 0.6 - 1.5;
            p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
            p.setPen(Pen(1.2, Accent()));
            for (qreal dy : {0.0, 3.0})
                p.drawLine(QPointF(box.center().x() - 3, Px(box.top() + dy)),
                           QPointF(box.center().x() + 3, Px(box.top() + dy)));
        };
    default:
        return {};
    }
}

Painter SoundChangePainter(int command) {
    switch (command) {
    case CommandId::ViewShowInstrumentSoundChanges:
        return [](QPainter& p, const QRectF& r) {
            Keyboard(p, QRectF(r.left() + 1, r.top() + 1, r.width() - 5, 13));
            Eye(p, QPointF(r.right() - 8, r.bottom() - 5), 13);
        };
    case CommandId::InstrumentEditSound:
        return [](QPainter& p, const QRectF& r) {
            Keyboard(p, QRectF(r.left() + 1, r.top() + 1, r.width() - 6, 13));
            Pencil(p, QPointF(r.left() + 9, r.bottom() - 2), 15);
        };
    case CommandId::InstrumentShiftRight:
    case CommandId::InstrumentShiftLeft:
        return [command](QPainter& p, const QRectF& r) {
            const bool right = command == CommandId::InstrumentShiftRight;
            Keyboard(p, QRectF(r.left() + 3, r.top() + 2, r.width() - 6, 12));
            const qreal y = r.bottom() - 4;
            Arrow(p, QPointF(right ? r.left() + 4 : r.right() - 4, y),
                  QPointF(right ? r.right() - 2 : r.left() + 2, y));
        };
    default:
        return {};
    }
}

Painter GraphPainter(int command) {
    switch (command) {
    case CommandId::GraphCurve:
        return [](QPainter& p, const QRectF& r) {
            GraphAxes(p, r);
            QPainterPath curve;
            curve.moveTo(r.left() + 3, r.bottom() - 6);
            // The curve ends at the point where the pencil's tip is then placed; the two positions
            // must stay equal.
            curve.cubicTo(r.left() + 8, r.top() + 2, r.left() + 11, r.bottom() - 3, r.right() - 9, r.top() + 9);
            p.setPen(Pen(1.6, Accent()));
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve);
            Pencil(p, QPointF(r.right() - 9, r.top() + 9), 13);
        };
    case CommandId::GraphLine:
    case CommandId::GraphConstant:
        return [command](QPainter& p, const QRectF& r) {
            GraphAxes(p, r);
            const bool sloped = command == CommandId::GraphLine;
            const QPointF a(r.left() + 6, sloped ? r.bottom() - 7 : r.center().y()),
                b(r.right() - 4, sloped ? r.top() + 5 : r.center().y());
            p.setPen(Pen(1.6, Accent()));
            p.drawLine(a, b);
            p.setPen(Qt::NoPen);
            p.setBrush(Accent());
            p.drawEllipse(a, 2, 2);
            p.drawEllipse(b, 2, 2);
        };
    case CommandId::GraphErase:
        return [](QPainter& p, const QRectF& r) {
            GraphAxes(p, r);
            p.setPen(Pen(1.4, Accent(), Qt::DotLine));
            p.drawLine(QPointF(r.left() + 4, r.bottom() - 6), QPointF(r.right() - 2, r.bottom() - 6));
            p.save();
            // The eraser is drawn around its own origin, which is moved and turned first. Its two
            // parts meet at x = 2, and restore() takes the turn back for later drawing.
            p.translate(r.center().x() + 1, r.center().y() - 2);
            p.rotate(-35);
            p.setPen(Pen(1.0));
            p.setBrush(QColor(230, 120, 140));
            p.drawRoundedRect(QRectF(-8, -4, 10, 8), 1.5, 1.5);
            p.setBrush(Paper());
            p.drawRoundedRect(QRectF(2, -4, 6, 8), 1.5, 1.5);
            p.restore();
        };
    case CommandId::GraphNumericValue:
        return [](QPainter& p, const QRectF& r) {
            const QRectF field(r.left() + 1, r.top() + 5, r.width() - 2, 14);
            p.setPen(Pen(1.0));
            p.setBrush(Paper());
            p.drawRect(field);
            FitText(p, QStringLiteral("64"),
                    QRectF(field.left() + 2, field.top() + 3, field.width() - 9, field.height() - 6), false);
            VLine(p, field.right() - 4.5, field.top() + 3, field.bottom() - 3, Accent(), 1.1);
        };
    default:
        return {};
    }
}

}  // namespace

Painter MarkOptionPainter(int command) {
    // The pages are asked in this order and the first that knows the command wins, so a command
    // handled by two of them takes the earlier picture. An empty result tells the caller that
    // there is no picture here.
    for (auto* painter : {ExpressionPainter, LinePainter, LayoutPainter, PianoRollPainter, VelocityPainter,
                          SoundChangePainter, GraphPainter})
        if (Painter paint = painter(command)) return paint;
    return {};
}

}  // namespace CX::palettedraw
