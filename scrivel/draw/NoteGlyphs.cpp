// CScrivelDC: single music glyphs and the note-level signs built from them.
#include <algorithm>
#include <string>

#include <QFontMetrics>
#include <QPainterPathStroker>

#include "scrivel/draw/BoundsUnion.h"
#include "scrivel/draw/CueGuard.h"
#include "scrivel/draw/DrawModeScope.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/PitchColors.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Accidental.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// A code from stored data indexes a 256-entry table only inside 0..255.
bool ToGlyphCode(LONG value, BYTE& code) {
    if (value < 0 || value > 255) return false;
    code = BYTE(value);
    return true;
}

constexpr BYTE kDot = 46;
constexpr BYTE kBreveHead = 68;
constexpr BYTE kWholeHead = 69;
constexpr BYTE kHalfHead = 70;
constexpr BYTE kFilledHead = 71;
// The letter heads: DrawNoteheadGlyph lays a letter glyph over these two codes only, in black on
// this one and in white on the next.
constexpr BYTE kLetterHead = 229;
constexpr BYTE kFilledRoundHead = 230;

// Ledger-line ends relative to the stem attachment x: [cue][side right][wide].
constexpr LONG kLedgerEnds[2][2][2][2] = {
    {{{-30, 98}, {-95, 88}}, {{-100, 40}, {-40, 100}}},
    {{{-35, 76}, {-84, 76}}, {{-64, 42}, {-28, 84}}},
};

}  // namespace

// ---- single glyphs ----

void CScrivelDC::DrawGlyph(LONG x, LONG y, BYTE code, const DWORD* state) {
    if (!CanDraw(state)) return;
    // The cell's top lies one ascent of the current pair above the point.
    DrawGlyphDevice(LogToDevX(x), LogToDevY(y) - m_ascent + CurrentTable().ascent, code, GetDrawColor(state));
}

// Box tops count from the cell top, so taking off the ascent makes y the baseline: with ascent 100
// and a box top of 60, the rectangle starts 40 above y. The boxes are those of the normal size,
// even while the cue size is selected.
CRect CScrivelDC::GetGlyphCellRect(LONG x, LONG y, BYTE code) const {
    const CRect& b = m_m.boxes[code];
    return CRect(x + b.left, y + b.top - m_ascentLogical, x + b.right, y + b.bottom - m_ascentLogical);
}

// x is already in device pixels, while the step is converted here. The last argument shifts the
// glyph vertically in pixels; cue heads and accidentals use it to stay at the height of their
// normal-size counterparts.
void CScrivelDC::DrawGlyphAtStep(LONG xDevice, LONG step, BYTE code, const DWORD* state, LONG yOffsetDevice) {
    if (!CanDraw(state)) return;
    DrawGlyphDevice(xDevice, StaffStepToDeviceY(step, true) + yOffsetDevice + CurrentTable().ascent, code,
                    GetDrawColor(state));
}

// The logical counterpart of DrawGlyphAtStep. Boxes and ascent must come from the same size: a cue
// box with the normal ascent would be off by the difference of the two ascents.
CRect CScrivelDC::GetGlyphBoxAtStep(LONG x, LONG step, BYTE code, bool cue, LONG extraY) {
    const CRect& b = cue ? CueMetrics().boxes[code] : m_m.boxes[code];
    const LONG ascent = cue ? CueMetrics().ascentLogical : m_m.ascentLogical;
    const LONG y = StaffStepToY(step) + extraY - ascent;
    return CRect(x + b.left, y + b.top, x + b.right, y + b.bottom);
}

// x is in pixels and y in logical units, so that DrawFlags can pass on the pixel column of the
// stem without converting it back.
void CScrivelDC::DrawGlyphAtY(LONG xDevice, LONG y, BYTE code, const DWORD* state) {
    if (!CanDraw(state)) return;
    DrawGlyphDevice(xDevice, LogToDevY(y) - m_ascent + CurrentTable().ascent, code, GetDrawColor(state));
}

void CScrivelDC::DrawGlyphStringAtY(LONG xDevice, LONG y, std::string_view codes, const DWORD* state) {
    if (!CanDraw(state)) return;
    DrawGlyphsDevice(xDevice, LogToDevY(y) - m_ascent + CurrentTable().ascent, codes, GetDrawColor(state));
}

void CScrivelDC::DrawGlyphStringAtStep(LONG xDevice, LONG step, std::string_view codes, const DWORD* state) {
    if (!CanDraw(state)) return;
    DrawGlyphsDevice(xDevice, StaffStepToDeviceY(step, true) + CurrentTable().ascent, codes, GetDrawColor(state));
}

void CScrivelDC::DrawTextAt(LONG x, LONG y, std::string_view text, const DWORD* state) {
    if (!CanDraw(state) || text.empty()) return;
    const COLORREF color = GetDrawColor(state);
    // Font kind 2 is a song's text font, drawn by Qt from UTF-8. With other kinds the bytes are
    // glyph codes of the music font and go to DrawGlyphsDevice further down.
    if (m_fontKind == 2) {
        // Song fonts are sized in logical units.
        LONG lx = x, ly = y;
        // Painting goes on in logical units here. In mapping mode 7 the point is already logical;
        // in other modes it is in pixels and has to be converted first. The music-font branch
        // below needs pixels and converts the other way round.
        if (m_mapMode != 7) {
            lx = DevToLogX(x);
            ly = DevToLogY(y);
        }
        UseMapping(EMapping::Scaled);
        QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Control characters draw nothing, and an SVG page holding one is not XML.
        s.removeIf([](QChar c) {
            return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || c.unicode() == 0xFFFE ||
                   c.unicode() == 0xFFFF;
        });
        m_painter->setFont(m_songFont);
        if (m_opaqueText) {
            const QFontMetrics fm(m_songFont);
            m_painter->fillRect(QRect(lx, ly, fm.horizontalAdvance(s), fm.height()), Qt::white);
        }
        const QPen previous = m_painter->pen();
        m_painter->setPen(ColorrefToQColor(color));
        // The caller's y is the top of the text, but drawText takes the baseline, so the ascent is
        // added.
        m_painter->drawText(QPointF(lx, ly + m_songAscent), s);
        m_painter->setPen(previous);
        return;
    }
    LONG dx = x, dy = y;
    if (m_mapMode == 7) {
        dx = LogToDevX(x);
        dy = LogToDevY(y);
    }
    DrawGlyphsDevice(dx, dy + CurrentTable().ascent, text, color);
}

void CScrivelDC::DrawPenLine(CPoint from, CPoint to, COLORREF color, LONG width) {
    if (!m_painter || m_measureOnly) return;
    // Held-back outlines get a one-pixel edge: the stroke is that much thinner.
    const double edge = 64.0 / std::max<LONG>(1, m_m.staffSpaceX);
    // One pixel is 64 / staffSpaceX logical units: 4 at 16 pixels per space. A width of 7 leaves 3
    // for the stroke, less than a pixel, and is drawn as a plain device line; a width of 12 is
    // stroked 8 wide and gets the rest from the edge.
    if (width - edge < edge) {
        LineDevice(LogToDevX(from.x), LogToDevY(from.y), LogToDevX(to.x), LogToDevY(to.y), color);
        return;
    }
    QPainterPath line(QPointF(from.x, from.y));
    line.lineTo(QPointF(to.x, to.y));
    QPainterPathStroker stroker;
    stroker.setWidth(width - edge);
    stroker.setCapStyle(Qt::RoundCap);
    FillPathLogical(stroker.createStroke(line).simplified(), ColorrefToQColor(color));
}

// Adds up whole pixels and converts once at the end, so the rounding of the conversion doesn't
// pile up glyph by glyph. The BYTE cast matters because char may be signed, and codes above 127
// would then index below the table.
LONG CScrivelDC::GlyphTextWidth(std::string_view codes) const {
    const CGlyphTable& t = CurrentTable();
    LONG w = 0;
    for (char c : codes) w += t.advances[BYTE(c)];
    return DevToLogX(w);
}

// Top and bottom are logical from the start, left and right are pixels until the return. With
// advances of 10 and 8 and a second glyph whose ink reaches from -2 to 11, the ink ends at 10 + 11
// = 21 and the right side is 21, not the advance width of 18. In cue size m_cueMetrics is read
// directly, so it must have been made before.
CRect CScrivelDC::MeasureGlyphString(std::string_view codes) const {
    if (m_drawMode != EDrawMode::MusicText || codes.empty()) KE_INTERNAL_ERROR();
    const CGlyphTable& t = CurrentTable();
    const auto& boxes = m_cue ? m_cueMetrics->boxes : m_m.boxes;
    LONG top = boxes[BYTE(codes[0])].top, bottom = boxes[BYTE(codes[0])].bottom;
    // Glyphs may reach past their advance (the italic dynamic letters do):
    // the sides are where the ink ends, never inside the text's width.
    LONG left = 0, right = 0, x = 0;
    for (char c : codes) {
        const BYTE code = BYTE(c);
        top = std::min(top, boxes[code].top);
        bottom = std::max(bottom, boxes[code].bottom);
        left = std::min(left, x + t.boxes[code].left);
        right = std::max(right, x + t.boxes[code].right);
        x += t.advances[code];
    }
    return CRect(DevToLogX(left), top, std::max(DevToLogX(right), GlyphTextWidth(codes)), bottom);
}

// Gives the sum of the advances and the height of the tallest box, without regard to where the
// boxes sit vertically. Unlike MeasureGlyphString it accepts any draw mode and an empty string,
// whose height is 0.
CSize CScrivelDC::MeasureGlyphRun(std::string_view codes) const {
    const auto& boxes = m_cue ? m_cueMetrics->boxes : m_m.boxes;
    LONG height = 0;
    for (char c : codes) height = std::max(height, boxes[BYTE(c)].Height());
    return CSize(GlyphTextWidth(codes), height);
}

// ---- note heads and accidentals ----

void CScrivelDC::DrawNoteheadGlyph(LONG headCode, bool cue, LONG step, LONG x, EStemSide side, bool farSide,
                                   char letter, const DWORD* state, int pitchClass) {
    BYTE code = 0;
    if (!CanDraw(state) || !ToGlyphCode(headCode, code)) return;
    const LONG gx = StemAttachDeviceX(x, side, cue, farSide);
    if (cue) {
        const CCueMetrics& c = CueMetrics();
        // The difference is cue minus normal attachment height, counted upwards. If the normal
        // head is met 10 pixels above the baseline and the cue head 6, it is -4: the small head is
        // raised by 4 pixels and its stem starts at the same height. Cue heads return here, so
        // they get neither pitch colours nor letters.
        const LONG offset = side == EStemSide::Right ? c.rightDelta.y : c.leftDelta.y;
        CCueGuard scope(*this, true);
        DrawGlyphAtStep(gx, step, code, state, offset);
        return;
    }
    const LONG baseline = StaffStepToDeviceY(step, true) + CurrentTable().ascent;
    // The white round head goes first and hides what lies under the note, because the letter head
    // itself is drawn over it afterwards. The order of these calls is the stacking order of the
    // whole head.
    if (code == kLetterHead) DrawGlyphDevice(gx, baseline, kFilledRoundHead, RGB(255, 255, 255));
    // A negative pitch class means that the caller has no pitch to colour by; the head then takes
    // the colour of its draw state.
    if (m_colorByPitch && pitchClass >= 0) {
        const COLORREF pc = CPitchColors::GetColor(m_printing, pitchClass);
        if (pc == CPitchColors::kNoColor) {
            // No colour: a filled head shows hollow, in black.
            DrawGlyphDevice(gx, baseline, code == kFilledHead ? kHalfHead : code, RGB(0, 0, 0));
        } else {
            DrawGlyphDevice(gx, baseline, code, pc);
            // The hollow head drawn over the coloured filled one serves as its black outline, so
            // it has to come second.
            if (CPitchColors::GetOutline() && code == kFilledHead)
                DrawGlyphDevice(gx, baseline, kHalfHead, RGB(0, 0, 0));
        }
    } else {
        DrawGlyphDevice(gx, baseline, code, GetDrawColor(state));
    }
    // Letters map to consecutive codes: 'A' (65) gives 188 and 'G' (71) gives 194. Other values,
    // such as the 0 passed by DrawNoteValue, draw no letter.
    if (letter >= 'A' && letter <= 'G') {
        if (code == kLetterHead) DrawGlyphDevice(gx, baseline, BYTE(letter + 123), RGB(0, 0, 0));
        if (code == kFilledRoundHead) DrawGlyphDevice(gx, baseline, BYTE(letter + 123), RGB(255, 255, 255));
    }
}

// Follows DrawNoteheadGlyph step by step, with the logical attachment differences in place of the
// device ones. A change to the position there has to be made here too, or the measured box no
// longer matches the drawn head. A code outside 0..255 gives an empty rectangle.
CRect CScrivelDC::GetNoteheadBounds(LONG headCode, bool cue, LONG step, LONG x, EStemSide side, bool farSide) {
    BYTE code = 0;
    if (!ToGlyphCode(headCode, code)) return CRect();
    const LONG gx = DevToLogX(StemAttachDeviceX(x, side, cue, farSide));
    LONG offset = 0;
    if (cue) offset = side == EStemSide::Right ? CueMetrics().rightDeltaLogical.y : CueMetrics().leftDeltaLogical.y;
    return GetGlyphBoxAtStep(gx, step, code, cue, offset);
}

// x is logical here, unlike in DrawGlyphAtStep. A cue accidental is shifted by the same attachment
// difference as a cue head; cueOffsetRight has to name the stem side of that head, or the two end
// up at different heights.
void CScrivelDC::DrawAccidental(LONG code, bool cue, LONG step, bool cueOffsetRight, LONG x, const DWORD* state) {
    if (code == kAccNone || !CanDraw(state)) return;
    const BYTE glyph = BYTE(GetAccidentalGlyph(code));
    if (!cue) {
        DrawGlyphAtStep(LogToDevX(x), step, glyph, state);
        return;
    }
    const CCueMetrics& c = CueMetrics();
    CCueGuard scope(*this, true);
    DrawGlyphAtStep(LogToDevX(x), step, glyph, state, cueOffsetRight ? c.rightDelta.y : c.leftDelta.y);
}

// The box of what DrawAccidental draws for the same arguments; kAccNone is answered with an empty
// rectangle before the glyph is looked up.
CRect CScrivelDC::GetSymbolBounds(LONG code, bool cue, LONG step, bool cueOffsetRight, LONG x) {
    if (code == kAccNone) return CRect();
    const BYTE glyph = BYTE(GetAccidentalGlyph(code));
    LONG offset = 0;
    if (cue) offset = cueOffsetRight ? CueMetrics().rightDeltaLogical.y : CueMetrics().leftDeltaLogical.y;
    return GetGlyphBoxAtStep(x, step, glyph, cue, offset);
}

// ---- stems, flags, beams, tremolo, ledger lines ----

void CScrivelDC::DrawStem(EStemDirection direction, bool cue, bool slash, LONG flagCount, LONG x, LONG startStep,
                          LONG endY, const DWORD* state, bool lowered) {
    if (!CanDraw(state)) return;
    // An up stem stands at the right of the head and a down stem at the left. GetStemBounds,
    // DrawFlags and DrawTremolo make the same choice, which keeps stem, flags and strokes on one
    // pixel column.
    const EStemSide side = direction == EStemDirection::Up ? EStemSide::Right : EStemSide::Left;
    const LONG sx = StemAttachDeviceX(x, side, cue, false);
    const LONG sy = StemAttachDeviceY(startStep, side, lowered);
    const LONG ey = LogToDevY(endY);
    const COLORREF color = GetDrawColor(state);
    const LONG t = m_m.stemThickness;
    FillDevice(sx, std::min(sy, ey), t, std::abs(ey - sy), color);
    if (!slash) return;
    // The slash is placed from the stem's end, in percent of the head width and the staff space,
    // and moves half a space towards the head for each flag. With a space of 10, a head of 13 and
    // one flag on an up stem, it runs from 9 left of the stem and 14 below its end to 6 right and
    // 4 below.
    const LONG s = m_m.staffSpace, w = m_m.noteheadWidth, k = flagCount;
    const auto pct = [](LONG n, LONG p) { return n * p / 100; };
    LONG ax, ay, bx, by;
    if (direction == EStemDirection::Up) {
        if (k > 0) {
            ax = sx - pct(w, 75), ay = ey + k * s / 2 + pct(s, 90);
            bx = sx + pct(w, 50), by = ey + k * s / 2 - pct(s, 10);
        } else {
            ax = sx - pct(w, 75), ay = ey + pct(s, 125);
            bx = sx + pct(w, 75), by = ey + pct(s, 25);
        }
    } else if (k > 0) {
        ax = sx - pct(w, 60), ay = ey - pct(s, 85) - k * s / 2;
        bx = sx + pct(w, 75), by = ey - pct(s, 10) - k * s / 2;
    } else {
        ax = sx - pct(w, 75), ay = ey - pct(s, 115);
        bx = sx + pct(w, 75), by = ey - pct(s, 15);
    }
    // Repeats the one-pixel line side by side until the slash is as thick as the stem.
    for (LONG i = 0; i < t; ++i) LineDevice(ax + i, ay, bx + i, by, color);
}

// endY is already logical, while the start goes through the device position that DrawStem uses.
// Sorting the two makes the box valid for both directions. The slash isn't included;
// GetNoteValueBounds widens the box for it.
CRect CScrivelDC::GetStemBounds(EStemDirection direction, bool cue, LONG x, LONG startStep, LONG endY, bool lowered) {
    const EStemSide side = direction == EStemDirection::Up ? EStemSide::Right : EStemSide::Left;
    const LONG sx = DevToLogX(StemAttachDeviceX(x, side, cue, false));
    const LONG sy = DevToLogY(StemAttachDeviceY(startStep, side, lowered));
    return CRect(sx, std::min(sy, endY), sx + m_m.stemThicknessLogical, std::max(sy, endY));
}

void CScrivelDC::DrawFlags(LONG count, EStemDirection direction, bool cue, LONG x, LONG y, const DWORD* state) {
    if (count <= 0 || !CanDraw(state)) return;
    const bool up = direction == EStemDirection::Up;
    const LONG ax = StemAttachDeviceX(x, up ? EStemSide::Right : EStemSide::Left, cue, false);
    CCueGuard scope(*this, cue);
    LONG yy = y;
    // Works from the stem's end towards the head, one staff space (64) per flag, also in cue size.
    // The last flag has a glyph of its own: three flags on an up stem are 73 at y, 73 at y + 64
    // and 72 at y + 128.
    for (LONG n = count - 1; n >= 0; --n) {
        const BYTE glyph = n > 0 ? (up ? 73 : 75) : (up ? 72 : 74);
        DrawGlyphAtY(ax, yy, glyph, state);
        yy += up ? 64 : -64;
    }
}

// Takes the same walk and the same glyph choice as DrawFlags and joins the boxes. Spacing and
// codes have to be changed in both places together.
CRect CScrivelDC::GetFlagsBounds(LONG count, EStemDirection direction, bool cue, LONG x, LONG y) {
    if (count <= 0) return CRect();
    const bool up = direction == EStemDirection::Up;
    const LONG ax = DevToLogX(StemAttachDeviceX(x, up ? EStemSide::Right : EStemSide::Left, cue, false));
    const auto& boxes = cue ? CueMetrics().boxes : m_m.boxes;
    const LONG ascent = cue ? CueMetrics().ascentLogical : m_m.ascentLogical;
    CRect r;
    LONG yy = y;
    for (LONG n = count - 1; n >= 0; --n) {
        const CRect& b = boxes[n > 0 ? (up ? 73 : 75) : (up ? 72 : 74)];
        r = UnionBounds(r, CRect(ax + b.left, yy + b.top - ascent, ax + b.right, yy + b.bottom - ascent));
        yy += up ? 64 : -64;
    }
    return r;
}

void CScrivelDC::DrawBeamSegment(EStemDirection direction, bool cue, LONG beamNumber, bool halfSpacing, bool shorten,
                                 LONG x0, LONG y0, LONG x1, LONG y1, LONG visibleX0, LONG visibleX1,
                                 const DWORD* state) {
    // All coordinates are device pixels, which is why only mapping mode 1 is accepted. x0..x1 with
    // its two heights defines the slope of the whole beam, and visibleX0..visibleX1 is the part of
    // that line to draw.
    if (m_mapMode != 1) KE_INTERNAL_ERROR();
    if (!CanDraw(state)) return;
    if (direction == EStemDirection::Up) {
        --y0, --y1, ++visibleX0;
    } else {
        ++y0, ++y1, --visibleX1;
    }
    // Besides skipping an empty beam, this keeps the division by x1 - x0 in lineY from meeting 0.
    if (x0 >= x1) return;
    // Neither end gives up more than a quarter of the visible length, so something is left of a
    // short beam. With 40 pixels visible and a head of 13, the left end loses 10 and the right end
    // 7, which leaves 23.
    if (shorten) {
        const LONG m = (visibleX1 - visibleX0) / 4;
        visibleX0 += std::min(m_m.noteheadWidth, m);
        visibleX1 -= std::min(3 * m_m.noteheadWidth / 5, m);
    }
    // The spacing stays the normal staff space; the thickness is the cue one.
    const LONG space = halfSpacing && m_m.staffSpace > 1 ? m_m.staffSpace / 2 : m_m.staffSpace;
    CCueGuard scope(*this, cue);
    const LONG thickness = m_m.halfSpace;
    // Beam 1 lies at the stem's end and further beams follow towards the heads. With a space of 10
    // and a thickness of 5, beam 2 covers y + 10 to y + 15 on up stems and y - 15 to y - 10 on
    // down stems.
    const LONG offset = space * (beamNumber - 1);
    if (direction == EStemDirection::Down) {
        y0 -= offset + thickness;
        y1 -= offset + thickness;
    } else {
        y0 += offset;
        y1 += offset;
    }
    // Interpolates on the full beam line, so separate segments of one beam stay in line. From (0,
    // 50) to (100, 30), x = 25 gives 50 - 5 = 45. The product is taken in 64 bits so that long
    // steep beams can't overflow.
    const auto lineY = [&](LONG vx) { return y0 + LONG(std::int64_t(y1 - y0) * (vx - x0) / (x1 - x0)); };
    const LONG ya = lineY(visibleX0), yb = lineY(visibleX1);
    QueuePolygon({QPoint(visibleX0, ya), QPoint(visibleX1, yb), QPoint(visibleX1, yb + thickness),
                  QPoint(visibleX0, ya + thickness)},
                 ColorrefToQColor(GetDrawColor(state)));
}

void CScrivelDC::DrawTremolo(LONG count, EStemDirection direction, bool cue, LONG x, LONG y, const DWORD* state) {
    if (count <= 0 || !CanDraw(state)) return;
    const EStemSide side = direction == EStemDirection::Up ? EStemSide::Right : EStemSide::Left;
    const LONG sx = StemAttachDeviceX(x, side, cue, false);
    // Centres the group on y. Three strokes start at y - 96, y - 32 and y + 32 and are 64 high
    // each, so together they reach from y - 96 to y + 96.
    const LONG firstY = y - (count * 64 - 64) / 2 - 32;
    const LONG half = LogToDevX(64);
    // DrawBeamSegment raises an internal error in any mapping mode but 1, so the strokes are drawn
    // in Text mode; the scope puts the caller's mode back. Each stroke is a first beam rising one
    // staff space from left to right.
    CDrawModeScope mode(*this, EDrawMode::Text);
    for (LONG i = 0; i < count; ++i) {
        const LONG top = firstY + 64 * i;
        DrawBeamSegment(direction, cue, 1, false, false, sx - half, LogToDevY(top + 64), sx + half, LogToDevY(top),
                        sx - half, sx + half, state);
    }
}

void CScrivelDC::DrawLedgerLines(LONG step, bool cue, LONG x, EStemSide side, bool wide, const DWORD* state) {
    if (!CanDraw(state)) return;
    const LONG ax = StemAttachDeviceX(x, side, cue, false);
    // The table holds logical distances from the stem column. A narrow line at a normal head with
    // the stem on the right reaches from 100 left of it to 40 right of it.
    const auto& ends = kLedgerEnds[cue ? 1 : 0][side == EStemSide::Right ? 1 : 0][wide ? 1 : 0];
    const LONG left = ax + LogToDevX(ends[0]), right = ax + LogToDevX(ends[1]);
    FillDevice(left, StaffStepToDeviceY(step - 1), right - left, m_m.staffLine, GetDrawColor(state));
}

CRect CScrivelDC::GetLedgerLineBounds(LONG step, bool cue, LONG x, EStemSide side, bool wide) {
    const LONG ax = DevToLogX(StemAttachDeviceX(x, side, cue, false));
    const auto& ends = kLedgerEnds[cue ? 1 : 0][side == EStemSide::Right ? 1 : 0][wide ? 1 : 0];
    return CRect(ax + ends[0], step * 32, ax + ends[1], step * 32 + m_m.staffLineLogical);
}

// ---- rests and dots ----

namespace {
struct CRestGlyph {
    BYTE glyph = 0;
    LONG step = 0;
    bool shifted = false;  // drawn one note-head width to the right
};

// Chooses glyph and position for both DrawRest and GetRestBounds. Half and whole rests change to
// another glyph outside steps 0..8, the height of the staff, and a whole rest is placed two steps
// (one staff space) off the given step. Other codes up to 5 are glyph 90 + code, so 2 gives 92;
// false means that there is nothing to draw.
bool RestGlyph(LONG code, LONG step, CRestGlyph& out) {
    out.step = step;
    if (code == kRestHalf) {
        out.glyph = step < 0 || step > 8 ? 121 : 89;
        out.shifted = true;
        return true;
    }
    if (code == kRestWhole) {
        out.glyph = step < 0 || step > 8 ? 120 : 88;
        out.step = step - 2;
        out.shifted = true;
        return true;
    }
    if (code > 5) return false;
    if (!ToGlyphCode(90 + code, out.glyph)) return false;
    out.shifted = code < 0;
    return true;
}

// The logical space between a rest and its first dot. GetRestBounds spells out the values 10 and
// 18 again, so they have to be changed together.
LONG RestDotGap(LONG code) { return code == kRestHalf ? 0 : (code == 0 ? 10 : 18); }
}  // namespace

void CScrivelDC::DrawRest(LONG restCode, LONG step, LONG dots, const DWORD* state) {
    if (dots < 0 || dots > 4) KE_INTERNAL_ERROR();
    CRestGlyph r;
    if (!CanDraw(state) || !RestGlyph(restCode, step, r)) return;
    const LONG x = r.shifted ? m_m.noteheadWidth : 0;
    DrawGlyphAtStep(x, r.step, r.glyph, state);
    if (dots == 0) return;
    // The dots start at the right edge of the rest's box plus the gap: for code 0 with a box right
    // of 60, at 70. They sit on the caller's step and not on r.step, so the shift of a whole rest
    // doesn't move them.
    const LONG dotX = DevToLogX(x) + m_m.boxes[r.glyph].right + RestDotGap(restCode);
    DrawGlyphStringAtY(LogToDevX(dotX), StaffStepToY(step), std::string(size_t(dots), char(kDot)), state);
}

CRect CScrivelDC::GetRestBounds(LONG restCode, LONG step, LONG dots) {
    CRestGlyph g;
    if (!RestGlyph(restCode, step, g)) return CRect();
    const LONG x = g.shifted ? m_m.noteheadWidthLogical : 0;
    CRect r = GetGlyphBoxAtStep(x, g.step, g.glyph, false, 0);
    if (dots > 0) {
        // Each dot counts with the right edge of its box, and rests with code 0 or more add the
        // gap before the first dot. Negative codes get two head widths of extra room below
        // instead, with or without dots.
        r.right += dots * m_m.boxes[kDot].right;
        if (restCode >= 0) r.right += restCode == 0 ? 10 : 18;
    }
    if (restCode < 0) r.right += 2 * m_m.noteheadWidthLogical;
    // The box never starts right of -1, so it always includes the origin column, even for rests
    // shifted by a head width.
    if (r.left >= 0) r.left = -1;
    return r;
}

LONG CScrivelDC::GetRestExtent(LONG step, EStemDirection direction, LONG restCode, LONG extra) {
    const CRect r = GetRestBounds(restCode, step, 0);
    // Codes above 0 reserve one staff space more per code: code 2 moves the limit by 128. Negative
    // codes add nothing. The result is the y a neighbour must stay above for Up, or below for
    // Down.
    const LONG moved = 64 * std::max<LONG>(0, restCode);
    return direction == EStemDirection::Up ? r.top - moved - extra : r.bottom + moved + extra;
}

void CScrivelDC::DrawDots(LONG count, LONG step, LONG x, LONG yOffset, const DWORD* state) {
    if (count < 0 || count > 4) KE_INTERNAL_ERROR();
    if (count == 0 || !CanDraw(state)) return;
    DrawGlyphStringAtY(LogToDevX(x), StaffStepToY(step) + yOffset, std::string(size_t(count), char(kDot)), state);
}

CRect CScrivelDC::GetAugmentationDotBounds(LONG count, LONG step, LONG x, LONG yOffset) {
    if (count < 0 || count > 4) KE_INTERNAL_ERROR();
    if (count == 0) return CRect();
    const CRect& b = m_m.boxes[kDot];
    const LONG y = StaffStepToY(step) + yOffset - m_m.ascentLogical;
    // The last dot counts with its ink and the ones before it with their advance. With an advance
    // of 30 and a box right of 25, two dots end at x + 55.
    return CRect(x + b.left, y + b.top, x + GlyphTextWidth(std::string(size_t(count - 1), char(kDot))) + b.right,
                 y + b.bottom);
}

// ---- articulations and ornaments ----

BYTE CScrivelDC::ArticulationGlyph(LONG type, bool above) {
    // Types 1, 4, 9 and 10 have a separate glyph for each side of the note; the others use one
    // glyph for both. kNoArticulation gives 0, which callers take as no sign, and an unknown type
    // raises an internal error.
    switch (type) {
    // clang-format off
        case 0: return 163;
        case 1: return above ? 170 : 171;
        case 2: return 164;
        case 3: return 169;
        case 4: return above ? 167 : 168;
        case 5: return 172;
        case 6: return 174;
        case 7: return 175;
        case 8: return 176;
        case 9: return above ? 165 : 166;
        case 10: return above ? 177 : 178;
        case kNoArticulation: return 0;
        default: KE_INTERNAL_ERROR();
        // clang-format on
    }
}

void CScrivelDC::DrawArticulation(LONG first, LONG second, bool above, LONG x, LONG y, const DWORD* state) {
    // Both types are looked up before the draw state is checked, so an unknown type is reported
    // even if nothing would be drawn.
    const BYTE g1 = ArticulationGlyph(first, above);
    const BYTE g2 = ArticulationGlyph(second, above);
    if (!CanDraw(state) || g1 == 0) return;
    const CRect& b1 = m_m.boxes[g1];
    LONG y1 = y;
    if (g2 != 0) {
        const CRect& b2 = m_m.boxes[g2];
        // y is the top of the pair. Above the note the first sign is on top, below the note the
        // second one is, so the second is nearer to the note on both sides. With heights 40 and 30
        // and a gap of 12, the second starts at y + 52 above, and the first at y + 42 below.
        LONG y2 = y + b1.Height() + m_m.smallGap;
        if (!above) {
            y2 = y;
            y1 = y + b2.Height() + m_m.smallGap;
        }
        DrawGlyph(x - b2.Width() / 2, y2 + b2.Height(), g2, state);
    }
    DrawGlyph(x - b1.Width() / 2, y1 + b1.Height(), g1, state);
}

CRect CScrivelDC::GetArticulationBounds(LONG first, LONG second, bool above, LONG x, LONG y) {
    const BYTE g1 = ArticulationGlyph(first, above);
    const BYTE g2 = ArticulationGlyph(second, above);
    if (g1 == 0) return CRect();
    const CRect& b1 = m_m.boxes[g1];
    LONG half = b1.Width() / 2, height = b1.Height();
    if (g2 != 0) {
        const CRect& b2 = m_m.boxes[g2];
        half = std::max(half, b2.Width() / 2);
        // The total height is the same in either stacking order, so the side only matters for the
        // choice of glyphs.
        height += m_m.smallGap + b2.Height();
    }
    return CRect(x - half, y, x + half, y + height);
}

namespace {
// Types without a glyph give 0; DrawOrnament then draws nothing and GetOrnamentBounds returns an
// empty rectangle. Types 4 and 5 share one sign.
BYTE OrnamentGlyph(LONG type) {
    switch (type) {
    case 4:
    case 5:
        return 180;
    case 6:
        return 181;
    case 7:
        return 182;
    default:
        return 0;
    }
}

// A cue-size accidental beside an ornament: its glyph at x on the baseline.
struct COrnamentAccidental {
    bool shown = false;
    BYTE glyph = 0;
    LONG x = 0;
    LONG baseline = 0;
};

// Where an ornament's glyph goes and its accidentals, centred over it: the
// one above clears it by 80, the one below hangs 16 under it and lifts the
// glyph by its own height.
struct COrnamentPlacement {
    LONG glyphX = 0;
    LONG glyphY = 0;
    COrnamentAccidental above;
    COrnamentAccidental below;
};

COrnamentPlacement PlaceOrnament(CScrivelDC& dc, BYTE glyph, LONG x, LONG y, LONG accidentalAbove,
                                 LONG accidentalBelow) {
    const CRect& ob = dc.Metrics().boxes[glyph];
    const CCueMetrics& cue = dc.CueMetrics();
    COrnamentPlacement place;
    place.glyphX = x - ob.Width() / 3;
    const bool hasAbove = accidentalAbove != kAccNone && accidentalAbove > 0;
    const bool hasBelow = accidentalBelow != kAccNone && accidentalBelow > 0;
    place.glyphY = y;
    // Only an accidental below moves the ornament, and it must do so before the positions are
    // worked out, because both accidentals are placed from glyphY.
    if (hasBelow) place.glyphY -= cue.boxes[GetAccidentalGlyph(accidentalBelow)].Height();
    const LONG centre = place.glyphX + ob.left + ob.Width() / 2;
    const auto accidental = [&](LONG code, bool above) {
        COrnamentAccidental a;
        a.shown = true;
        a.glyph = BYTE(GetAccidentalGlyph(code));
        const CRect& ab = cue.boxes[GetAccidentalGlyph(code)];
        // Centres the ink and not the origin. With the centre at 115 and an accidental whose box
        // starts at 2 and is 20 wide, x is 103 and the ink covers 105 to 125.
        a.x = centre - ab.left - ab.Width() / 2;
        // Above, the ink's bottom ends 80 over the ornament's baseline: if it hangs 12 below its
        // own baseline, that baseline goes to glyphY - 92. Below, the value set is the
        // accidental's baseline, not its top.
        a.baseline = above ? place.glyphY - (ab.bottom - cue.ascentLogical) - 80 : place.glyphY + ob.Height() + 16;
        return a;
    };
    if (hasAbove) place.above = accidental(accidentalAbove, true);
    if (hasBelow) place.below = accidental(accidentalBelow, false);
    return place;
}

}  // namespace

void CScrivelDC::DrawOrnament(LONG x, LONG y, LONG type, LONG accidentalAbove, LONG accidentalBelow,
                              const DWORD* state) {
    const BYTE glyph = OrnamentGlyph(type);
    if (glyph == 0 || !CanDraw(state)) return;
    const COrnamentPlacement place = PlaceOrnament(*this, glyph, x, y, accidentalAbove, accidentalBelow);
    DrawGlyph(place.glyphX, place.glyphY, glyph, state);
    // The ornament is drawn at normal size before this point; the guard switches to the cue size
    // for the accidentals, whose positions were computed from cue boxes.
    CCueGuard scope(*this, true);
    for (const COrnamentAccidental& a : {place.above, place.below})
        if (a.shown) DrawGlyph(a.x, a.baseline, a.glyph, state);
}

CRect CScrivelDC::GetOrnamentBounds(LONG x, LONG y, LONG type, LONG accidentalAbove, LONG accidentalBelow) {
    const BYTE glyph = OrnamentGlyph(type);
    if (glyph == 0) return CRect();
    // Using the same placement as DrawOrnament keeps the measured box and the drawn signs
    // together.
    const COrnamentPlacement place = PlaceOrnament(*this, glyph, x, y, accidentalAbove, accidentalBelow);
    CRect r = GetGlyphCellRect(place.glyphX, place.glyphY, glyph);
    const CCueMetrics& cue = CueMetrics();
    for (const COrnamentAccidental& a : {place.above, place.below}) {
        if (!a.shown) continue;
        const CRect& ab = cue.boxes[a.glyph];
        r = UnionBounds(r, CRect(a.x + ab.left, a.baseline + ab.top - cue.ascentLogical, a.x + ab.right,
                                 a.baseline + ab.bottom - cue.ascentLogical));
    }
    return r;
}

// ---- fingerings ----

namespace {
std::vector<std::string> FingeringLines(const std::array<LONG, 5>& fingers, const std::array<LONG, 5>& substitutes,
                                        bool& anySubstitute) {
    std::vector<std::string> lines;
    anySubstitute = false;
    // The first 0 ends the list, so fingers 1, 3, 0, 5 give two lines. A substitute is joined with
    // a hyphen: 1 replaced by 2 becomes "1-2".
    for (size_t i = 0; i < fingers.size() && fingers[i] != 0; ++i) {
        std::string line = std::to_string(fingers[i]);
        if (substitutes[i] != 0) {
            line += "-" + std::to_string(substitutes[i]);
            anySubstitute = true;
        }
        lines.push_back(line);
    }
    return lines;
}
}  // namespace

void CScrivelDC::DrawFingering(LONG songFontIndex, const std::array<LONG, 5>& fingers,
                               const std::array<LONG, 5>& substitutes, bool above, LONG y, const DWORD* state) {
    if (!CanDraw(state)) return;
    bool anySubstitute = false;
    const std::vector<std::string> lines = FingeringLines(fingers, substitutes, anySubstitute);
    if (lines.empty()) return;
    // Selecting the font has to come first, since m_songFont, m_songAscent and m_songDescent are
    // read below. It returns the former draw mode, which is set again at the end.
    const EDrawMode previous = SelectSongFont(songFontIndex);
    LONG top = y;
    // Lines follow each other at one ascent, and the descent counts once for the block. Two lines
    // with ascent 40 and descent 10 start at y - 90, have baselines at y - 50 and y - 10, and end
    // at y.
    if (above) top -= LONG(lines.size()) * m_songAscent + m_songDescent;
    const QFontMetrics fm(m_songFont);
    for (size_t i = 0; i < lines.size(); ++i) {
        const LONG w = fm.horizontalAdvance(QString::fromStdString(lines[i]));
        DrawTextAt(-w / 2, top + LONG(i) * m_songAscent, lines[i], state);
    }
    SetDrawMode(previous);
}

CRect CScrivelDC::GetFingeringBounds(LONG songFontIndex, const std::array<LONG, 5>& fingers,
                                     const std::array<LONG, 5>& substitutes, bool above, LONG y) {
    bool anySubstitute = false;
    const std::vector<std::string> lines = FingeringLines(fingers, substitutes, anySubstitute);
    if (lines.empty()) return CRect();
    const EDrawMode previous = SelectSongFont(songFontIndex);
    const QFontMetrics fm(m_songFont);
    // The width is an estimate from the average character: one character per line, or three as
    // soon as one line has a substitute. An average of 12 gives 6 or 18 to each side of the
    // centre.
    const LONG half = (anySubstitute ? 3 : 1) * LONG(fm.averageCharWidth()) / 2;
    LONG top = y;
    if (above) top -= LONG(lines.size()) * m_songAscent + m_songDescent;
    const LONG bottom = top + LONG(lines.size()) * m_songAscent + m_songDescent;
    SetDrawMode(previous);
    return CRect(-half, top, half, bottom);
}

// ---- tuplets ----

namespace {
// Turns the number into music-font digits, codes 58 to 67 for 0 to 9: 12 becomes 59, 60. The sign
// is dropped.
std::string TupletDigits(LONG number) {
    std::string s;
    for (char c : std::to_string(number < 0 ? -number : number))
        if (c >= '0' && c <= '9') s += char(58 + (c - '0'));
    return s;
}
}  // namespace

void CScrivelDC::DrawTuplet(LONG x0, LONG y0, LONG x1, LONG y1, LONG number, bool hookUp, LONG hookLength, LONG style,
                            const DWORD* state, LONG style2) {
    // Style 0 draws the number alone and style 1 adds the bracket; other values raise an internal
    // error.
    if ((style != 0 && style != 1) || style2 != 1) KE_INTERNAL_ERROR();
    if (!CanDraw(state)) return;
    const std::string digits = TupletDigits(number);
    const CSize size = MeasureGlyphRun(digits);
    const LONG nx = (x0 + x1 - size.cx) / 2;
    const LONG baseline = (y0 + y1) / 2 + size.cy / 2;
    DrawGlyphStringAtY(LogToDevX(nx), baseline, digits, state);
    if (style != 1) return;
    const LONG dx0 = LogToDevX(x0), dx1 = LogToDevX(x1), dy0 = LogToDevY(y0), dy1 = LogToDevY(y1);
    // The length of each bracket arm: half of what the number leaves free, less a quarter head as
    // clearance. A bracket of 100 pixels with a number of 20 and a quarter of 3 has arms of 37. If
    // they would be shorter than two stem widths, the bracket is left out and the number stands
    // alone.
    const LONG g = (dx1 - dx0 - LogToDevX(size.cx)) / 2 - m_m.noteheadQuarter;
    if (g < 2 * m_m.stemThickness) return;
    const COLORREF color = GetDrawColor(state);
    // Keeps both arms on one slanted line across the gap. Equal ends are answered separately, as
    // the division would fail.
    const auto yAt = [&](LONG x) {
        return dx1 == dx0 ? dy0 : dy0 + LONG(std::int64_t(dy1 - dy0) * (x - dx0) / (dx1 - dx0));
    };
    const LONG t = m_m.stemThickness;
    for (LONG i = 0; i < t; ++i) {
        LineDevice(dx0, yAt(dx0) + i, dx0 + g, yAt(dx0 + g) + i, color);
        LineDevice(dx1 - g, yAt(dx1 - g) + i, dx1, yAt(dx1) + i, color);
    }
    const LONG hook = std::max<LONG>(1, LogToDevY(hookLength));
    const auto drawHook = [&](LONG x, LONG y) {
        // An upward hook also covers the thickness of the arm, so the corner is filled. The right
        // hook starts one thickness before dx1 so that its outer edge ends with the bracket.
        if (hookUp)
            FillDevice(x, y - hook, t, hook + t, color);
        else
            FillDevice(x, y, t, hook, color);
    };
    drawHook(dx0, dy0);
    drawHook(dx1 - t, dy1);
}

CRect CScrivelDC::GetTupletBounds(LONG x0, LONG y0, LONG x1, LONG y1, LONG number, bool hookUp, LONG hookLength,
                                  LONG style) {
    const CSize size = MeasureGlyphRun(TupletDigits(number));
    const LONG nx = (x0 + x1 - size.cx) / 2;
    const LONG baseline = (y0 + y1) / 2 + size.cy / 2;
    const CRect numberBox(nx, baseline - size.cy, nx + size.cx, baseline);
    if (style == 0) return numberBox;
    if (style != 1) KE_INTERNAL_ERROR();
    // The hooks reach beyond the bracket's ends; the box holds them too.
    const LONG hook = std::max(hookLength, DevToLogY(1));
    const LONG top = std::min(y0, y1) - (hookUp ? hook : 0);
    const LONG bottom = std::max(y0, y1) + (hookUp ? 0 : hook);
    return CRect(x0, std::min(top, numberBox.top), x1, std::max(bottom, numberBox.bottom));
}

// ---- the note-value preview ----

namespace {
// Values from 0 up are filled heads, and the value is then also the number of flags in
// DrawNoteValue. Only -2 and -3 have no stem.
BYTE NoteValueHead(LONG value) {
    switch (value) {
    // clang-format off
        case -3: return kBreveHead;
        case -2: return kWholeHead;
        case -1: return kHalfHead;
        default: return kFilledHead;
        // clang-format on
    }
}
}  // namespace

void CScrivelDC::DrawNoteValue(LONG value, LONG dots, LONG tupletNumber, bool slash, const DWORD* state) {
    if (!CanDraw(state)) return;
    const LONG centre = m_m.noteheadLeftHalf;
    DrawNoteheadGlyph(NoteValueHead(value), false, -1, centre, EStemSide::Left, false, 0, state, -1);
    LONG top = -64;
    if (value >= -1) {
        // The stem is three staff spaces long up to one flag and grows by one space for each
        // further flag: value 1 ends at -192, value 2 at -256.
        const LONG stemEnd = -(value >= 1 ? value + 2 : 3) * 64;
        const LONG flags = value > 0 ? value : 0;
        DrawStem(EStemDirection::Up, false, slash, flags, centre, -1, stemEnd, state);
        DrawFlags(flags, EStemDirection::Up, false, centre, stemEnd, state);
        // The tuplet bracket is placed one staff space above this height, so it clears the stem;
        // without a stem it stays at -128.
        top = stemEnd;
    }
    if (dots > 0) DrawDots(dots, -1, 5 * m_m.noteheadWidthLogical / 4, 0, state);
    if (tupletNumber > 0)
        DrawTuplet(0, top - 64, 5 * m_m.noteheadWidthLogical / 2, top - 64, tupletNumber, true, 64, 1, state);
}

// Repeats the calls of DrawNoteValue with the bounds methods and the same numbers. Stem length,
// dot position or bracket width can only be changed in both.
CRect CScrivelDC::GetNoteValueBounds(LONG value, LONG dots, LONG tupletNumber, bool slash) {
    const LONG centre = m_m.noteheadLeftHalf;
    CRect r = GetNoteheadBounds(NoteValueHead(value), false, -1, centre, EStemSide::Left, false);
    LONG top = -64;
    if (value >= -1) {
        const LONG stemEnd = -(value >= 1 ? value + 2 : 3) * 64;
        const LONG flags = value > 0 ? value : 0;
        CRect stem = GetStemBounds(EStemDirection::Up, false, centre, -1, stemEnd);
        // GetStemBounds leaves out the slash, which reaches three quarters of a head width to the
        // side at most; a full head width on each side covers it.
        if (slash) stem.InflateRect(m_m.noteheadWidthLogical, 0);
        r = UnionBounds(r, stem);
        r = UnionBounds(r, GetFlagsBounds(flags, EStemDirection::Up, false, centre, stemEnd));
        top = stemEnd;
    }
    if (dots > 0) r = UnionBounds(r, GetAugmentationDotBounds(dots, -1, 5 * m_m.noteheadWidthLogical / 4, 0));
    if (tupletNumber > 0)
        r = UnionBounds(
            r, GetTupletBounds(0, top - 64, 5 * m_m.noteheadWidthLogical / 2, top - 64, tupletNumber, true, 64, 1));
    return r;
}

}  // namespace KE
