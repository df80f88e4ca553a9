/*
 * Turns a command number or tab row into an icon drawn in code. The painter pickers answer with a
 * function that draws the picture, or with an empty one when they know no picture, so asking
 * whether a picture exists costs no drawing. MakeIcon wraps a found function in an icon engine,
 * which runs it through DrawPixmap when Qt first needs pixels and keeps the result. Option icons
 * first pass through a cache keyed by command and position. Their tests come in a fixed order,
 * from number ranges down to a numbered circle as the last resort.
 */
#include "app/shell/PaletteIcons.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QRawFont>
#include <cmath>
#include <functional>

#include "app/shell/CommandId.h"
#include "app/shell/PaletteDrawing.h"
#include "app/shell/PaletteOptionPainters.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/draw/SymbolPreview.h"

namespace CX {

using namespace palettedraw;

namespace {

// One picture at a number of device pixels per point.
QPixmap DrawPixmap(int size, int scale, const Painter& paint) {
    // The pixmap is measured in device pixels, the painter in points. For size 24 at scale 2 it
    // holds 48 by 48 pixels, yet the paint function still gets a rectangle of 24 by 24 and need
    // not know the scale.
    QPixmap pm(size * scale, size * scale);
    // Has to be set before the painter opens on the pixmap, because the painter takes its
    // coordinate scale from it.
    pm.setDevicePixelRatio(scale);
    // A new pixmap's contents are undefined, so without this fill the unpainted parts could show
    // garbage instead of the button behind.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size));
    p.end();
    return pm;
}

// The palette is hidden until a score opens, and most of its pictures are
// never looked at: each is drawn the first time a picture of it is asked
// for, and from then on answers as the drawn icon does.
class CDeferredIconEngine final : public QIconEngine {
public:
    // Keeps the size and its own copy of the paint function and draws nothing. The function runs
    // long after the code that made it has returned, so it must hold what it needs by value.
    CDeferredIconEngine(int size, Painter paint) : m_size(size), m_paint(std::move(paint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        // The ratio comes from the device being painted on, since two screens may differ; the
        // application's value stands in when the painter has no device.
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        // scaledPixmap expects device pixels and divides by the scale again. A rectangle of 24 by
        // 24 at ratio 2 asks for 48 by 48, which comes back as a picture 24 points wide.
        painter->drawPixmap(rect, scaledPixmap(rect.size() * dpr, mode, state, dpr));
    }
    // The drawn icon's size at one pixel per point, fitted into the asked size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual(m_size, m_size);
        // Shrinks but never enlarges. An icon of 24 asked to fit 16 by 32 answers 16 by 16, and
        // asked for 48 by 48 it stays 24 by 24.
        if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Drawn(1).pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The negated comparison sends a scale of 1 or less, and one that is not a number, down
        // the single-size path.
        if (!(scale > 1.0)) return pixmap(size, mode, state);
        // A fractional scale uses the doubled drawing too, and QIcon scales it down. At 1.5 a
        // request for 36 by 36 pixels becomes 24 by 24 points.
        return Drawn(2).pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Drawn(1).availableSizes(mode, state);
    }
    // Known without drawing, because MakeIcon's callers pass a function that isn't empty. The
    // inner icon would call itself null until its first picture is added.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new CDeferredIconEngine(*this); }

private:
    // Each scale is drawn the first time it is asked for: a screen shows one.
    const QIcon& Drawn(int scale) {
        // The two scales have separate flags but share one QIcon, which picks the pixmap that
        // suits the size and ratio asked for. Any scale above 1 counts as the doubled one.
        bool& drawn = scale > 1 ? m_drawnTwice : m_drawnOnce;
        if (!drawn) {
            // Adds to the inner icon without replacing the other scale's picture. The flag is set
            // only afterwards, so a drawing that throws is tried again next time.
            m_drawn.addPixmap(DrawPixmap(m_size, scale > 1 ? 2 : 1, m_paint));
            drawn = true;
        }
        return m_drawn;
    }

    int m_size;
    Painter m_paint;
    // These flags say which pixmaps m_drawn already holds and must change together with it;
    // otherwise a scale would be added twice or never drawn.
    bool m_drawnOnce = false;
    bool m_drawnTwice = false;
    QIcon m_drawn;
};

// The returned QIcon owns the engine and deletes it. The paint function must not be empty, as
// DrawPixmap calls it without a check.
QIcon MakeIcon(int size, const Painter& paint) { return QIcon(new CDeferredIconEngine(size, paint)); }

// Picks the picture of a tab button but doesn't draw it. The lambdas get a rectangle of 24 points
// for a button or an option and of 20 when TabPainter borrows them, so sizes are partly fractions
// of the rectangle and partly fixed offsets from its edges. Lambdas that depend on the command
// capture it by value, because they run after this function has returned.
Painter ButtonPainter(int command) {
    switch (command) {
    // Notes and rests
    case CommandId::PaletteAddNotes:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kQuarterNote, Inset(r, 0.1)); };
    case CommandId::NoteRuler:
        return [](QPainter& p, const QRectF& r) {
            p.setPen(Pen(1.2));
            const qreal y = r.bottom() - 4;
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
            // Five ticks at equal steps, the even ones 5 points high and the odd ones 3. In a
            // rectangle 24 wide they stand at 2, 7, 12, 17 and 22.
            for (int i = 0; i <= 4; ++i) {
                const qreal x = r.left() + 2 + i * (r.width() - 4) / 4;
                p.drawLine(QPointF(x, y), QPointF(x, y - (i % 2 ? 3 : 5)));
            }
            Glyph(p, kQuarterNote, QRectF(r.left() + 6, r.top() + 1, r.width() - 12, r.height() * 0.6));
        };
    case CommandId::ToolTie:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kFilledHead, QRectF(r.left() + 2, r.center().y(), r.width() * 0.3, r.height() * 0.25));
            Glyph(p, kFilledHead,
                  QRectF(r.right() - 2 - r.width() * 0.3, r.center().y(), r.width() * 0.3, r.height() * 0.25));
            QPainterPath tie;
            const qreal y = r.center().y() + r.height() * 0.3;
            tie.moveTo(r.left() + 5, y);
            // Two curves between the same ends close into a filled crescent. A quadratic curve
            // reaches half its control point's offset, so these dip 2.5 and 1.5 points and leave
            // the tie 1 point thick in the middle and pointed at the ends.
            tie.quadTo(r.center().x(), y + 5, r.right() - 5, y);
            tie.quadTo(r.center().x(), y + 3, r.left() + 5, y);
            p.setPen(Pen(1.0));
            p.setBrush(Ink());
            p.drawPath(tie);
        };
    case CommandId::ToolBeam:
        return [](QPainter& p, const QRectF& r) {
            const QRectF h1(r.left() + 2, r.bottom() - 8, 7, 5), h2(r.right() - 10, r.bottom() - 6, 7, 5);
            Glyph(p, kFilledHead, h1);
            Glyph(p, kFilledHead, h2);
            p.setPen(Pen(1.2));
            // Half the pen's width of 1.2 is taken off, so the stem's outer side lines up with the
            // right edge of the head's box.
            const qreal x1 = h1.right() - 0.6, x2 = h2.right() - 0.6;
            p.drawLine(QPointF(x1, h1.center().y()), QPointF(x1, r.top() + 4));
            p.drawLine(QPointF(x2, h2.center().y()), QPointF(x2, r.top() + 5.5));
            QPainterPath beam;
            beam.moveTo(x1, r.top() + 3);
            beam.lineTo(x2, r.top() + 4.5);
            beam.lineTo(x2, r.top() + 7.5);
            beam.lineTo(x1, r.top() + 6);
            beam.closeSubpath();
            p.fillPath(beam, Ink());
        };
    case CommandId::ToolOctave:
        return [](QPainter& p, const QRectF& r) {
            Text(p, QStringLiteral("8va"), QRectF(r.left(), r.top() + 2, r.width() * 0.7, r.height() * 0.5),
                 r.height() * 0.42, true, true);
            p.setPen(Pen(1.0, Ink(), Qt::DashLine));
            const qreal y = r.top() + r.height() * 0.3;
            p.drawLine(QPointF(r.width() * 0.72, y), QPointF(r.right() - 2, y));
            p.setPen(Pen(1.0));
            p.drawLine(QPointF(r.right() - 2, y), QPointF(r.right() - 2, y + 5));
            Glyph(p, kFilledHead, QRectF(r.left() + 6, r.bottom() - 8, 8, 6));
        };
    case CommandId::ToolAccent:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kAccent, QRectF(r.left() + 5, r.top() + 3, r.width() - 10, r.height() * 0.3));
            Glyph(p, kFilledHead, QRectF(r.left() + 7, r.bottom() - 10, r.width() - 14, 7));
        };
    case CommandId::PaletteNoteHeads:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kDiamondHead, QRectF(r.left() + 1, r.top() + 3, r.width() * 0.45, r.height() * 0.4));
            Glyph(p, kCrossHead, QRectF(r.center().x() + 1, r.center().y(), r.width() * 0.45, r.height() * 0.4));
        };
    case CommandId::ToolRest:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kQuarterRest, Inset(r, 0.12)); };
    case CommandId::ToolGraceNote:
        return [](QPainter& p, const QRectF& r) {
            const QRectF box(r.left() + 5, r.top() + 3, r.width() - 10, r.height() - 6);
            Glyph(p, kEighthNote, box);
            p.setPen(Pen(1.2));
            p.drawLine(QPointF(box.left() + 2, box.center().y() + 1), QPointF(box.right(), box.top() + 4));
        };
    case CommandId::ToolOrnament:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kTurn, Inset(r, 0.15)); };
    // Text
    case CommandId::ToolLyric:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kQuarterNote, QRectF(r.left() + 2, r.top() + 1, r.width() * 0.4, r.height() * 0.55));
            Text(p, QStringLiteral("la"),
                 QRectF(r.center().x() - 4, r.center().y() - 2, r.width() / 2 + 4, r.height() / 2 + 2),
                 r.height() * 0.5, false, true);
        };
    case CommandId::ToolText:
        return [](QPainter& p, const QRectF& r) {
            Text(p, QStringLiteral("Ab"), r, r.height() * 0.6, false, true, Accent());
        };
    case CommandId::ToolPageText:
    case CommandId::ToolPageTextAlt:
        return [](QPainter& p, const QRectF& r) {
            const QRectF page = Page(p, r);
            Text(p, QStringLiteral("T"), page.adjusted(0, 0, 0, -page.height() * 0.35), page.height() * 0.45, true);
        };
    case CommandId::ToolChordName:
        return [](QPainter& p, const QRectF& r) { Text(p, QStringLiteral("C7"), r, r.height() * 0.55, true); };
    case CommandId::ToolRehearsal:
        return [](QPainter& p, const QRectF& r) {
            const QRectF box = Inset(r, 0.18);
            p.setPen(Pen(1.3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            Text(p, QStringLiteral("A"), box, box.height() * 0.75, true);
        };
    case CommandId::ToolSymbol:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kSegno, Inset(r, 0.12)); };
    // Staff symbols
    case CommandId::ToolBracket:
        return [](QPainter& p, const QRectF& r) {
            Text(p, QStringLiteral("{"), QRectF(r.left(), r.top() - 2, r.width() * 0.5, r.height()), r.height(), false);
            p.setPen(Pen(1.8));
            const qreal x = r.right() - r.width() * 0.35;
            p.drawLine(QPointF(x, r.top() + 3), QPointF(x, r.bottom() - 3));
            p.setPen(Pen(1.2));
            p.drawLine(QPointF(x, r.top() + 3), QPointF(x + 5, r.top() + 3));
            p.drawLine(QPointF(x, r.bottom() - 3), QPointF(x + 5, r.bottom() - 3));
        };
    case CommandId::ToolClef:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kTrebleClef, Inset(r, 0.06)); };
    case CommandId::ToolKeySig:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kSharp, QRectF(r.left() + 2, r.top() + 2, r.width() * 0.42, r.height() * 0.6));
            Glyph(p, kSharp, QRectF(r.center().x(), r.top() + r.height() * 0.35, r.width() * 0.42, r.height() * 0.6));
        };
    case CommandId::ToolMeter:
        return [](QPainter& p, const QRectF& r) {
            Text(p, QStringLiteral("3"), QRectF(r.left(), r.top(), r.width(), r.height() / 2 + 1), r.height() * 0.55,
                 true);
            Text(p, QStringLiteral("4"), QRectF(r.left(), r.center().y() - 1, r.width(), r.height() / 2 + 1),
                 r.height() * 0.55, true);
        };
    case CommandId::ToolBarline:
    case CommandId::ToolRebar:
        return [command](QPainter& p, const QRectF& r) {
            p.setPen(Pen(0.8, QColor(130, 130, 130)));
            for (int i = 0; i < 5; ++i) {
                const qreal y = r.top() + 4 + i * (r.height() - 8) / 4;
                p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
            }
            const qreal x = r.center().x();
            p.setPen(Pen(command == CommandId::ToolBarline ? 1.6 : 1.4,
                         command == CommandId::ToolBarline ? Ink() : Accent()));
            p.drawLine(QPointF(x, r.top() + 4), QPointF(x, r.bottom() - 4));
            // Rebarring adds an arrow on either side, pointing away from the barline. The arrows
            // start 3 points from it so that they stay separate.
            if (command == CommandId::ToolRebar) {
                p.setPen(Pen(1.3, Accent()));
                const qreal y = r.center().y();
                p.drawLine(QPointF(x - 8, y), QPointF(x - 3, y));
                p.drawLine(QPointF(x + 3, y), QPointF(x + 8, y));
                p.drawLine(QPointF(x - 8, y), QPointF(x - 6, y - 2));
                p.drawLine(QPointF(x - 8, y), QPointF(x - 6, y + 2));
                p.drawLine(QPointF(x + 8, y), QPointF(x + 6, y - 2));
                p.drawLine(QPointF(x + 8, y), QPointF(x + 6, y + 2));
            }
        };
    // Expressions
    case CommandId::ToolDynamic:
        return [](QPainter& p, const QRectF& r) { Glyphs(p, {kDynM, kDynF}, Inset(r, 0.1)); };
    case CommandId::ToolHairpin:
        return [](QPainter& p, const QRectF& r) {
            p.setPen(Pen(1.4));
            const qreal y = r.center().y();
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y - 5));
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y + 5));
        };
    case CommandId::ToolSlur:
        return [](QPainter& p, const QRectF& r) {
            Glyph(p, kFilledHead, QRectF(r.left() + 2, r.bottom() - 9, 7, 5));
            Glyph(p, kFilledHead, QRectF(r.right() - 9, r.bottom() - 11, 7, 5));
            QPainterPath slur;
            slur.moveTo(r.left() + 4, r.center().y() - 1);
            slur.cubicTo(r.left() + 7, r.top() + 1, r.right() - 7, r.top() + 1, r.right() - 4, r.center().y() - 3);
            // Runs back along a flatter curve to close the slur. Its control points lie 2.5 points
            // lower, and a cubic's middle follows three quarters of that, so the slur is just
            // under 2 points thick at its highest part.
            slur.cubicTo(r.right() - 7, r.top() + 3.5, r.left() + 7, r.top() + 3.5, r.left() + 4, r.center().y() - 1);
            p.setPen(Pen(0.8));
            p.setBrush(Ink());
            p.drawPath(slur);
        };
    case CommandId::ToolPedal:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kPed, Inset(r, 0.1)); };
    // Lines
    case CommandId::LineSolid:
    case CommandId::LineDotted:
    case CommandId::LineDashed:
        return [command](QPainter& p, const QRectF& r) {
            const Qt::PenStyle style = command == CommandId::LineSolid    ? Qt::SolidLine
                                       : command == CommandId::LineDotted ? Qt::DotLine
                                                                          : Qt::DashLine;
            p.setPen(Pen(1.8, Ink(), style));
            p.drawLine(QPointF(r.left() + 3, r.bottom() - 5), QPointF(r.right() - 3, r.top() + 5));
        };
    case CommandId::LineWave:
        return [](QPainter& p, const QRectF& r) { WaveLine(p, r.left() + 2, r.right() - 2, r.center().y(), 2.5); };
    case CommandId::LineGlissando:
    case CommandId::LinePortamento:
        return [command](QPainter& p, const QRectF& r) {
            Text(p, command == CommandId::LineGlissando ? QStringLiteral("gliss.") : QStringLiteral("port."),
                 QRectF(r.left(), r.top(), r.width(), r.height() * 0.5), r.height() * 0.33, false, true);
            WaveLine(p, r.left() + 2, r.right() - 2, r.bottom() - 6, 2.0);
        };
    // Layout
    case CommandId::FilePageSetup:
        return [](QPainter& p, const QRectF& r) {
            const QRectF page = Page(p, r);
            p.setPen(Pen(0.8, Accent(), Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(page.adjusted(3, 5, -3, -3));
        };
    case CommandId::ToolLayout:
        return [](QPainter& p, const QRectF& r) {
            const QRectF page = Page(p, r);
            p.setPen(Pen(0.9));
            for (int s = 0; s < 3; ++s) {
                const qreal y = page.top() + 5 + s * (page.height() - 7) / 3;
                p.drawLine(QPointF(page.left() + 2.5, y), QPointF(page.right() - 2.5, y));
                p.drawLine(QPointF(page.left() + 2.5, y + 2), QPointF(page.right() - 2.5, y + 2));
            }
            p.setPen(Pen(1.4, Accent()));
            const qreal x = r.right() - 2;
            p.drawLine(QPointF(x, r.top() + 4), QPointF(x, r.bottom() - 4));
            p.drawLine(QPointF(x, r.top() + 4), QPointF(x - 2, r.top() + 7));
            p.drawLine(QPointF(x, r.top() + 4), QPointF(x + 2, r.top() + 7));
            p.drawLine(QPointF(x, r.bottom() - 4), QPointF(x - 2, r.bottom() - 7));
            p.drawLine(QPointF(x, r.bottom() - 4), QPointF(x + 2, r.bottom() - 7));
        };
    // Piano roll
    case CommandId::PianoRollEditBoth:
    case CommandId::PianoRollEditAsWritten:
    case CommandId::PianoRollEditAsPerformed:
        return [command](QPainter& p, const QRectF& r) {
            const QColor written(70, 140, 80), played(200, 120, 40);
            const QRectF box = Inset(r, 0.08);
            if (command != CommandId::PianoRollEditAsPerformed) RollBars(p, box, written);
            if (command != CommandId::PianoRollEditAsWritten)
                RollBars(p, box.translated(2.5, 1.5), command == CommandId::PianoRollEditBoth ? played : played);
            // Painted a second time so that the written bars end up on top. The performed ones,
            // shifted 2.5 points right and 1.5 down, then show just past their edges.
            if (command == CommandId::PianoRollEditBoth) RollBars(p, box, written);
        };
    case CommandId::PianoRollAdjustDurations:
        return [](QPainter& p, const QRectF& r) {
            RollBars(p, Inset(r, 0.08), QColor(70, 140, 80));
            p.setPen(Pen(2.0, Accent()));
            p.drawLine(QPointF(r.left() + 6, r.bottom() - 7), QPointF(r.left() + 10, r.bottom() - 3));
            p.drawLine(QPointF(r.left() + 10, r.bottom() - 3), QPointF(r.right() - 3, r.top() + 6));
        };
    // Velocity, sound changes
    case CommandId::PaletteVelocity:
        return [](QPainter& p, const QRectF& r) {
            Bars(p, Inset(r, 0.1), {0.35, 0.8, 0.55, 1.0, 0.45}, QColor(190, 70, 60));
        };
    case CommandId::ToolInstrumentSound:
        return [](QPainter& p, const QRectF& r) {
            const QRectF keys = Inset(r, 0.12);
            p.setPen(Pen(1.0));
            p.setBrush(QApplication::palette().color(QPalette::Base));
            p.drawRect(keys);
            const qreal w = keys.width() / 4;
            for (int i = 1; i < 4; ++i)
                p.drawLine(QPointF(keys.left() + i * w, keys.top()), QPointF(keys.left() + i * w, keys.bottom()));
            // The black keys are centred on the first two of the three dividing lines: each starts
            // 0.3 of a key's width to the left of its line and is 0.6 wide.
            for (int i : {1, 2})
                p.fillRect(QRectF(keys.left() + i * w - w * 0.3, keys.top(), w * 0.6, keys.height() * 0.55), Ink());
        };
    // Graph tools
    case CommandId::GraphTypeTempo:
        return [](QPainter& p, const QRectF& r) {
            QPainterPath body;
            body.moveTo(r.center().x() - 3, r.top() + 3);
            body.lineTo(r.center().x() + 3, r.top() + 3);
            body.lineTo(r.right() - 4, r.bottom() - 3);
            body.lineTo(r.left() + 4, r.bottom() - 3);
            body.closeSubpath();
            p.setPen(Pen(1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(body);
            p.setPen(Pen(1.4, Accent()));
            p.drawLine(QPointF(r.center().x(), r.bottom() - 6), QPointF(r.right() - 6, r.top() + 5));
        };
    case CommandId::GraphTypeVolume:
        return [](QPainter& p, const QRectF& r) {
            QPainterPath sp;
            const qreal cy = r.center().y();
            sp.moveTo(r.left() + 3, cy - 3);
            sp.lineTo(r.left() + 7, cy - 3);
            sp.lineTo(r.left() + 12, cy - 7);
            sp.lineTo(r.left() + 12, cy + 7);
            sp.lineTo(r.left() + 7, cy + 3);
            sp.lineTo(r.left() + 3, cy + 3);
            sp.closeSubpath();
            p.fillPath(sp, Ink());
            p.setPen(Pen(1.2, Accent()));
            p.setBrush(Qt::NoBrush);
            // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at -50 and spanning 100 degrees gives arcs that bulge to the right, evenly
            // above and below the level line.
            p.drawArc(QRectF(r.left() + 9, cy - 5, 8, 10), -50 * 16, 100 * 16);
            p.drawArc(QRectF(r.left() + 9, cy - 8, 13, 16), -50 * 16, 100 * 16);
        };
    case CommandId::GraphTypePan:
        return [](QPainter& p, const QRectF& r) {
            Text(p, QStringLiteral("L"), QRectF(r.left(), r.top(), r.width() * 0.4, r.height() * 0.55),
                 r.height() * 0.38, true);
            Text(p, QStringLiteral("R"),
                 QRectF(r.right() - r.width() * 0.4, r.top(), r.width() * 0.4, r.height() * 0.55), r.height() * 0.38,
                 true);
            p.setPen(Pen(1.4, Accent()));
            const qreal y = r.bottom() - 6;
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.left() + 6, y - 3));
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.left() + 6, y + 3));
            p.drawLine(QPointF(r.right() - 3, y), QPointF(r.right() - 6, y - 3));
            p.drawLine(QPointF(r.right() - 3, y), QPointF(r.right() - 6, y + 3));
        };
    case CommandId::GraphTypePitchBend:
        return [](QPainter& p, const QRectF& r) {
            QPainterPath bend;
            bend.moveTo(r.left() + 2, r.center().y() + 4);
            bend.cubicTo(r.left() + 8, r.center().y() + 4, r.left() + 9, r.top() + 4, r.center().x() + 2, r.top() + 4);
            bend.cubicTo(r.right() - 6, r.top() + 4, r.right() - 5, r.center().y(), r.right() - 2, r.center().y());
            p.setPen(Pen(1.6, Accent()));
            p.setBrush(Qt::NoBrush);
            p.drawPath(bend);
            p.setPen(Pen(0.8, QColor(130, 130, 130)));
            p.drawLine(QPointF(r.left() + 2, r.bottom() - 3), QPointF(r.right() - 2, r.bottom() - 3));
        };
    case CommandId::GraphTypeSustainPedal:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kPed, Inset(r, 0.1)); };
    case CommandId::GraphTypeControllerType:
    case CommandId::GraphTypeSeventh:
        return [command](QPainter& p, const QRectF& r) {
            const QRectF knob = Inset(r, 0.2);
            p.setPen(Pen(1.3));
            p.setBrush(QApplication::palette().color(QPalette::Base));
            p.drawEllipse(knob);
            p.setPen(Pen(1.6, Accent()));
            p.drawLine(knob.center(), QPointF(knob.center().x() + knob.width() * 0.3, knob.top() + 2));
            if (command == CommandId::GraphTypeSeventh)
                Text(p, QStringLiteral("CC"), QRectF(r.left(), r.bottom() - 8, r.width(), 8), 7, true);
        };
    default:
        return {};
    }
}

// Rows count from 0 to 9, and a row outside that gets an empty Painter. Five rows reuse a button's
// picture, so a change in ButtonPainter shows on the tab as well, where it is drawn at 20 points
// instead of 24.
Painter TabPainter(int row) {
    switch (row) {
    case 0:
        return ButtonPainter(CommandId::PaletteAddNotes);
    case 1:
        return [](QPainter& p, const QRectF& r) { Text(p, QStringLiteral("T"), r, r.height() * 0.85, true); };
    case 2:
        return ButtonPainter(CommandId::ToolClef);
    case 3:
        return [](QPainter& p, const QRectF& r) { Glyph(p, kDynF, Inset(r, 0.1)); };
    case 4:
        return [](QPainter& p, const QRectF& r) {
            p.setPen(Pen(1.6));
            p.drawLine(QPointF(r.left() + 2, r.bottom() - 6), QPointF(r.right() - 2, r.top() + 3));
            p.setPen(Pen(1.6, Ink(), Qt::DashLine));
            p.drawLine(QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 2, r.top() + 8));
        };
    case 5:
        return ButtonPainter(CommandId::ToolLayout);
    case 6:
        return [](QPainter& p, const QRectF& r) { RollBars(p, Inset(r, 0.05), QColor(70, 140, 80)); };
    case 7:
        return ButtonPainter(CommandId::PaletteVelocity);
    case 8:
        return ButtonPainter(CommandId::ToolInstrumentSound);
    case 9:
        return [](QPainter& p, const QRectF& r) {
            p.setPen(Pen(1.0, QColor(130, 130, 130)));
            p.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.left() + 2, r.bottom() - 2));
            p.drawLine(QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 2, r.bottom() - 2));
            QPainterPath curve;
            // Level and upright strokes by turns make three rising steps. At 20 points the levels
            // are 15, 8 and 4, counted from the top.
            curve.moveTo(r.left() + 3, r.bottom() - 5);
            curve.lineTo(r.left() + 8, r.bottom() - 5);
            curve.lineTo(r.left() + 8, r.top() + 8);
            curve.lineTo(r.left() + 13, r.top() + 8);
            curve.lineTo(r.left() + 13, r.top() + 4);
            curve.lineTo(r.right() - 2, r.top() + 4);
            p.setPen(Pen(1.6, Accent()));
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve);
        };
    default:
        return {};
    }
}

// The rest glyph of a note value (1920 ticks the whole note).
int RestCode(int duration) {
    // Some codes are derived by adding to a named glyph, so the font has to keep the half rest
    // right after the whole one and the 16th, 32nd and 64th after the eighth. A length not listed,
    // such as a dotted quarter of 720, gives 0, which the callers read as no rest.
    switch (duration) {
    case 1920:
        return kWholeRest;
    case 960:
        return kWholeRest + 1;
    case 480:
        return kQuarterRest;
    case 240:
        return kEighthRest;
    case 120:
        return kEighthRest + 1;
    case 60:
        return kEighthRest + 2;
    case 30:
        return kEighthRest + 3;
    default:
        return 0;
    }
}

// Matches exact lengths alone. The empty result for other lengths isn't just a missing name:
// IsNoteValue uses it to decide whether a number is a note value, so a name added here also makes
// its length count as one.
QString ValueName(int duration) {
    switch (duration) {
    case 1920:
        return QStringLiteral("Whole");
    case 960:
        return QStringLiteral("Half");
    case 480:
        return QStringLiteral("Quarter");
    case 240:
        return QStringLiteral("Eighth");
    case 120:
        return QStringLiteral("16th");
    case 60:
        return QStringLiteral("32nd");
    case 30:
        return QStringLiteral("64th");
    default:
        return {};
    }
}

bool IsNoteValue(int duration) { return !ValueName(duration).isEmpty(); }

// Options that are also tab buttons show the button's picture.
bool SharesButtonPicture(int command) {
    return command == CommandId::PaletteAddNotes || command == CommandId::ToolRest ||
           command == CommandId::FilePageSetup;
}

Painter OptionPainter(int command) {
    // The note and symbol painter is asked first and wins if both know the command. When neither
    // does, the result is empty and the option falls back to its number.
    if (Painter paint = NoteSymbolOptionPainter(command)) return paint;
    return MarkOptionPainter(command);
}

}  // namespace

QIcon CPaletteIcons::TabIcon(int row) {
    const Painter paint = TabPainter(row);
    // A null QIcon for an unknown row, unlike ButtonIcon, which shows a question mark.
    return paint ? MakeIcon(20, paint) : QIcon();
}

bool CPaletteIcons::HasButtonPicture(int command) { return bool(ButtonPainter(command)); }

QIcon CPaletteIcons::ButtonIcon(int command) {
    const Painter paint = ButtonPainter(command);
    if (paint) return MakeIcon(kSize, paint);
    return MakeIcon(kSize, [](QPainter& p, const QRectF& r) { Circled(p, r, QStringLiteral("?")); });
}

QIcon CPaletteIcons::OptionIcon(int command, int position) {
    // Options are drawn again at every tool switch: keep them.
    static QHash<qint64, QIcon> cache;
    // Joins both numbers into one key: command 10480 at position 3 gives 686817283. The position
    // is cut to 16 bits so that a negative one can't spill into the command's bits; positions
    // 65536 apart would share a key. It belongs in the key because the fallback picture shows it.
    const qint64 key = (qint64(command) << 16) | (position & 0xFFFF);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const QIcon icon = DrawOptionIcon(command, position);
    // The stored icon and the returned copies share one engine, so a picture drawn through one
    // copy serves the others. The cache has no lock and its pictures are QPixmaps, so this belongs
    // on the GUI thread.
    cache.insert(key, icon);
    return icon;
}

bool CPaletteIcons::HasOptionPicture(int command) {
    // Has to accept the same commands as DrawOptionIcon, or an option would be described one way
    // and drawn another. A command is a base plus a length in ticks, such as 10480 for a quarter
    // note. The bases lie closer together than the longest length, but no two note values differ
    // by 1000, 2000 or 3000, so at most one base fits.
    for (int base : {10000, 13000, 12000})
        if (IsNoteValue(command - base)) return true;
    if (command >= 37000 && command < 39000 && RestCode(command - 37000)) return true;
    if (command >= CommandId::AccentStaccato && command <= CommandId::AccentSquareFermata) return true;
    if (SharesButtonPicture(command)) return true;
    return bool(OptionPainter(command));
}

QIcon CPaletteIcons::DrawOptionIcon(int command, int position) {
    // Note values of the note, grace-note and ornament tools, and rests.
    for (int base : {10000, 13000, 12000})
        if (IsNoteValue(command - base)) {
            const int duration = command - base;
            const bool small = base != 10000;
            return MakeIcon(kSize, [duration, small](QPainter& p, const QRectF& r) {
                NoteValue(p, small ? Inset(r, 0.12) : r, duration);
            });
        }
    // Commands from 37000 to 38999 carry a rest's length: 37480 asks for the quarter rest. Outside
    // the range, or for a length without a rest, the value is 0 and the tests go on.
    if (const int rest = command >= 37000 && command < 39000 ? RestCode(command - 37000) : 0)
        return MakeIcon(kSize, [rest](QPainter& p, const QRectF& r) {
            // Sorts by glyph code, which needs the codes of the quarter and shorter rests to lie
            // above the half rest's. Those rests stand alone and need no staff line.
            if (rest > kWholeRest + 1) {
                Glyph(p, static_cast<unsigned char>(rest), Inset(r, 0.15));
                return;
            }
            // The whole rest hangs from its line and the half rest sits on
            // it: without the line the two blocks look the same.
            const qreal y = std::round(r.center().y()) + 0.5;
            p.setPen(Pen(1.0));
            p.drawLine(QPointF(r.left() + r.width() * 0.15, y), QPointF(r.right() - r.width() * 0.15, y));
            // The block is built at height 0 and then moved to the line. In 24 points it is 9.6 by
            // 4.8 and the line lies at 12.5, so the whole rest fills 12.5 to 17.3 and the half
            // rest 7.7 to 12.5.
            const QRectF block(r.center().x() - r.width() * 0.2, 0, r.width() * 0.4, r.height() * 0.2);
            Glyph(p, static_cast<unsigned char>(rest),
                  block.translated(0, rest == kWholeRest ? y : y - block.height()));
        });
    if (command >= CommandId::AccentStaccato && command <= CommandId::AccentSquareFermata) {
        // The distance from the staccato command is the articulation's number, so the accent
        // commands must keep the order that ArticulationGlyph counts in.
        const auto code = static_cast<unsigned char>(
            KE::CScrivelDC::ArticulationGlyph(command - CommandId::AccentStaccato, true));
        return MakeIcon(kSize, [code](QPainter& p, const QRectF& r) { Glyph(p, code, Inset(r, 0.25)); });
    }
    if (SharesButtonPicture(command)) {
        if (Painter paint = ButtonPainter(command)) return MakeIcon(kSize, paint);
    }
    if (Painter paint = OptionPainter(command)) return MakeIcon(kSize, paint);
    const QString label = QString::number(position);
    return MakeIcon(kSize, [label](QPainter& p, const QRectF& r) { Circled(p, r, label); });
}

// Names follow the same bases as the pictures: 10480 is a quarter note, 13240 an eighth grace
// note, 12120 16th ornament notes and 37960 a half rest. Options with other meanings get an empty
// string even if they have a picture.
QString CPaletteIcons::OptionText(int command) {
    for (int base : {10000, 13000, 12000})
        if (IsNoteValue(command - base)) {
            const QString value = ValueName(command - base);
            if (base == 10000) return value + QStringLiteral(" note");
            if (base == 13000) return value + QStringLiteral(" grace note");
            return value + QStringLiteral(" ornament notes");
        }
    if (command >= 37000 && command < 39000 && IsNoteValue(command - 37000))
        return ValueName(command - 37000) + QStringLiteral(" rest");
    return {};
}

}  // namespace CX
