// CScrivelDC: the signs that belong to a staff: staff lines, barlines, clefs,
// key signatures, time signatures, endings, dynamics, instrument changes.
#include <algorithm>
#include <string>

#include <QFontMetrics>
#include <QVarLengthArray>

#include "scrivel/draw/BoundsUnion.h"
#include "scrivel/draw/DrawModeScope.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// Glyph codes in the music font. They are passed on as BYTE and also index m_m.boxes, so a changed
// code alters both what is drawn and what is measured.
constexpr BYTE kRepeatDots = 47;
constexpr BYTE kSharp = 76;
constexpr BYTE kNatural = 78;
constexpr BYTE kFlat = 79;
constexpr BYTE kCutTime = 116;
constexpr BYTE kCommonTime = 117;
constexpr BYTE kInstrumentChange = 103;

}  // namespace

// ---- staff lines and barlines ----

void CScrivelDC::DrawStaffLines(LONG leftOffset, LONG rightOffset, LONG lineCount, LONG leftBaseX, LONG rightBaseX,
                                const DWORD* state) {
    // The two bases are already device pixels, while the offsets are logical and are converted
    // before being added. Lines hang down from device y 0: with a staffSpace of 10, five lines lie
    // at 0, 10, 20, 30 and 40.
    if (!CanDraw(state)) return;
    const LONG left = leftBaseX + LogToDevX(leftOffset);
    const LONG right = rightBaseX + LogToDevX(rightOffset);
    QVarLengthArray<QRect, 8> lines;
    for (LONG i = 0; i < lineCount; ++i) lines.append(QRect(left, i * m_m.staffSpace, right - left, m_m.staffLine));
    FillDeviceRects(lines.constData(), int(lines.size()), ColorrefToQColor(GetDrawColor(state)));
}

// Draws one barline sign starting at x and growing right, or growing left from x when leftwards is
// set. The cursor cx moves outwards through dots, strokes and gaps, so the order of calls below is
// the order of the parts on the page. Type 7 draws nothing, although GetBarlineExtent still gives
// it the width of a thin line.
void CScrivelDC::DrawBarline(LONG x, LONG top, LONG bottom, LONG type, bool dotsRight, bool dotsLeft,
                             const std::vector<LONG>& dotYs, bool leftwards, const DWORD* state) {
    if (type == 7 || !CanDraw(state)) return;
    // A nonzero state decides the colour. With no state at all, types 0 to 4 take the painter's
    // current pen colour. Everything else asks the host: types 8 and 9 appear only while it
    // reports the mode on, in red, and the others turn grey with the mode on and black with it
    // off.
    QColor color;
    if (state && *state) {
        color = ColorrefToQColor(GetDrawColor(state));
    } else if (!state && type <= 4) {
        color = m_painter->pen().color();
    } else {
        const bool aids = CallEngineHost(kHostAdjustmentBarlineMode, nullptr) != 0;
        if (type == 8 || type == 9) {
            if (!aids) return;
            color = QColor(255, 0, 0);
        } else {
            color = aids ? QColor(192, 192, 192) : QColor(0, 0, 0);
        }
    }
    const Qt::PenStyle style = (type == 5 || type == 9) ? Qt::DotLine : (type == 6 ? Qt::DashLine : Qt::SolidLine);
    const LONG y0 = LogToDevY(top), y1 = LogToDevY(bottom);
    const LONG step = leftwards ? -1 : 1;
    // cx is the last pixel column already used, so the next free one is cx + step. For device x
    // 100 and a two pixel stroke, rightwards starts at 99 and fills columns 100 and 101; leftwards
    // starts at 100 and fills 99 and 98, leaving column 100 to whatever stands to the right.
    LONG cx = LogToDevX(x) - (leftwards ? 0 : 1);

    const bool solid = style == Qt::SolidLine;
    // Solid strokes and dots are held back with the rest of the page; only
    // dotted and dashed lines are drawn here, one pixel column at a time.
    bool aa = false;
    QPen previousPen;
    if (!solid) {
        // cx, y0 and y1 are device pixels already, so the lines are drawn under the text mapping.
        // A pen of width 0 is one pixel wide at any scale, and antialiasing is switched off so
        // that a column is not smeared over its neighbours. Pen and hint are put back at the end
        // of the method.
        UseMapping(EMapping::Text);
        aa = m_painter->testRenderHint(QPainter::Antialiasing);
        if (aa) m_painter->setRenderHint(QPainter::Antialiasing, false);
        previousPen = m_painter->pen();
        m_painter->setPen(QPen(color, 0, style));
    }
    // A solid stroke is one rectangle of its pixel columns; all of them are
    // filled together at the end.
    QVarLengthArray<QRect, 4> strokes;
    // Takes the next columns in the drawing direction and leaves cx on the last of them. Both
    // branches must cover the same columns, so that gaps and dots land alike for every line style.
    const auto stroke = [&](LONG lines) {
        if (solid) {
            if (lines > 0)
                strokes.append(QRect(leftwards ? cx - lines : cx + 1, std::min(y0, y1), lines, std::abs(y1 - y0)));
            cx += step * lines;
            return;
        }
        for (LONG i = 0; i < lines; ++i) {
            cx += step;
            // drawLine includes its end point, whereas a rectangle of height y1 - y0 stops before
            // y1; the - 1 makes both end on the same row.
            m_painter->drawLine(QPoint(cx, y0), QPoint(cx, y1 - 1));
        }
    };
    const auto gap = [&] { cx += step * m_m.barlineGap; };
    // Draws one dot glyph for each entry of dotYs. Dots before the strokes come first and then the
    // separation; dots after them are the mirror image. Either way cx moves by w + sep.
    const auto dots = [&](bool before) {
        const LONG w = m_m.repeatDotsWidth, sep = m_m.repeatDotsWidthThreeHalves;
        // The dots lie on the outer side; x is the edge of the whole sign.
        if (before) {
            const LONG dx = leftwards ? cx - w : cx + 1;
            for (LONG y : dotYs) DrawGlyphDevice(dx, LogToDevY(y), kRepeatDots, QColorToColorref(color));
            cx += step * (w + sep);
        } else {
            cx += step * sep;
            const LONG dx = leftwards ? cx - w : cx + 1;
            for (LONG y : dotYs) DrawGlyphDevice(dx, LogToDevY(y), kRepeatDots, QColorToColorref(color));
            cx += step * w;
        }
    };
    const LONG thin = m_m.thinBarline, thick = m_m.thickBarline;
    // The side drawn first depends on the direction: growing left, the first part met is the right
    // end of the sign, so dotsRight comes first.
    if (leftwards ? dotsRight : dotsLeft) dots(true);
    switch (type) {
    // clang-format off
        case 1: stroke(thin), gap(), stroke(thin); break;
        // Types 2 and 3 are not symmetrical, so their strokes swap when drawn leftwards. Type 2
        // thus has its thick stroke on the right in both directions, and type 3 has it on the
        // left.
        case 2: stroke(leftwards ? thick : thin), gap(), stroke(leftwards ? thin : thick); break;
        case 3: stroke(leftwards ? thin : thick), gap(), stroke(leftwards ? thick : thin); break;
        case 4: stroke(thin), gap(), stroke(thick), gap(), stroke(thin); break;
        // Types 0, 5, 6, 8 and 9 end here as a single thin line; they differ only in colour and
        // pen style.
        default: stroke(thin); break;
        // clang-format on
    }
    if (leftwards ? dotsLeft : dotsRight) dots(false);
    if (!solid) {
        m_painter->setPen(previousPen);
        if (aa) m_painter->setRenderHint(QPainter::Antialiasing, true);
    }
    FillDeviceRects(strokes.constData(), int(strokes.size()), color);
}

// Logical counterpart of DrawBarline. The rectangle runs from x to the right and there is no
// leftwards flag, so for a sign drawn leftwards the caller has to allow for x being its right
// edge. Types 8 and 9 have no extent and run into the internal error, so they must not be passed.
CRect CScrivelDC::GetBarlineExtent(LONG x, LONG top, LONG bottom, LONG type, bool dotsRight, bool dotsLeft) const {
    const CMusicMetrics& m = m_m;
    LONG width = 0;
    switch (type) {
    // clang-format off
        case 0:
        case 5:
        case 6:
        case 7: width = m.thinBarlineLogical; break;
        case 1: width = 2 * m.thinBarlineLogical + m.barlineGapLogical; break;
        case 2:
        case 3: width = m.thickBarlineLogical + m.thinBarlineLogical + m.barlineGapLogical; break;
        case 4: width = 2 * m.thinBarlineLogical + m.thickBarlineLogical + 2 * m.barlineGapLogical; break;
        default: KE_INTERNAL_ERROR();
        // clang-format on
    }
    // Each set of dots takes two and a half dot widths, one for the dots and one and a half for
    // the separation. Multiplying first keeps the half: a width of 7 gives 35 / 2 = 17, while 5 /
    // 2 taken first would give 14.
    const LONG dots = 5 * DevToLogX(m.repeatDotsWidth) / 2;
    if (dotsRight) width += dots;
    if (dotsLeft) width += dots;
    return CRect(x, top, x + width, bottom);
}

// ---- clefs ----

bool CScrivelDC::ClefGlyphAndStep(LONG clefCode, LONG lineCount, BYTE& glyph, LONG& step) {
    const bool oneLine = lineCount == 1;
    switch (clefCode) {
    // clang-format off
        case kClefNone: glyph = 0, step = 0; return true;
        // Sonoret centres this clef on its baseline: the staff's middle line.
        case kClefPercussion: glyph = 96, step = std::max<LONG>(lineCount, 1) - 1; return true;
        // Steps are half staff spaces counted down from the top line, so a five-line staff has its
        // lines at 0, 2, 4, 6 and 8. The percussion clef's lineCount - 1 is therefore the middle:
        // 4 for five lines, 0 for one. Bass and treble have separate steps for a one-line staff.
        case kClefBass: glyph = 98, step = oneLine ? -1 : 1; return true;
        case kClefTenor: glyph = 99, step = 1; return true;
        case kClefAlto: glyph = 99, step = 3; return true;
        case kClefTreble: glyph = 97, step = oneLine ? 2 : 5; return true;
        case kClefTreble8va: glyph = 100, step = 5; return true;
        case kClefTreble8vb: glyph = 101, step = 5; return true;
        // glyph and step stay untouched for an unknown code. kClefNone differs: it succeeds with
        // glyph 0, which is why callers test both the result and the glyph.
        default: return false;
        // clang-format on
    }
}

namespace {
// The cue-size clefs are their own glyphs, code + 109; the percussion clef has none.
BYTE ClefGlyphForSize(BYTE glyph, bool cue) { return cue && glyph != 96 && glyph != 0 ? BYTE(glyph + 109) : glyph; }
}  // namespace

// Draws at x 0 of the current origin, so the caller places the origin first. GetClefBounds
// resolves glyph and step in the same way; a change to one has to go into the other, or the box no
// longer fits the sign.
void CScrivelDC::DrawClef(LONG clefCode, LONG lineCount, bool cue, const DWORD* state) {
    BYTE glyph = 0;
    LONG step = 0;
    if (!CanDraw(state) || !ClefGlyphAndStep(clefCode, lineCount, glyph, step) || glyph == 0) return;
    // A cue treble clef becomes 97 + 109 = 206, still within a BYTE.
    DrawGlyphAtStep(0, step, ClefGlyphForSize(glyph, cue), state);
}

CRect CScrivelDC::GetClefBounds(LONG clefCode, LONG lineCount, bool cue) {
    BYTE glyph = 0;
    LONG step = 0;
    if (!ClefGlyphAndStep(clefCode, lineCount, glyph, step) || glyph == 0) return CRect();
    return GetGlyphBoxAtStep(0, step, ClefGlyphForSize(glyph, cue), false, 0);
}

// ---- key signatures ----

const std::array<LONG, 7>& CScrivelDC::KeyPositions(LONG clefCode, bool sharps) {
    static const std::array<LONG, 7> trebleSharps = {0, 3, -1, 2, 5, 1, 4}, trebleFlats = {4, 1, 5, 2, 6, 3, 7};
    // Each bass entry is the treble one plus 2, and each alto entry is the treble one plus 1.
    static const std::array<LONG, 7> bassSharps = {2, 5, 1, 4, 7, 3, 6}, bassFlats = {6, 3, 7, 4, 8, 5, 9};
    // Tenor is treble minus 1, except that the first and third sharps would fall at -1 and -2 and
    // are written an octave, 7 steps, lower at 6 and 5.
    static const std::array<LONG, 7> tenorSharps = {6, 2, 5, 1, 4, 0, 3}, tenorFlats = {3, 0, 4, 1, 5, 2, 6};
    static const std::array<LONG, 7> altoSharps = {1, 4, 0, 3, 6, 2, 5}, altoFlats = {5, 2, 6, 3, 7, 4, 8};
    static const std::array<LONG, 7> none = {0, 0, 0, 0, 0, 0, 0};
    switch (clefCode) {
    case kClefTreble:
    case kClefTreble8va:
    case kClefTreble8vb:
        return sharps ? trebleSharps : trebleFlats;
    case kClefBass:
        return sharps ? bassSharps : bassFlats;
    case kClefTenor:
        return sharps ? tenorSharps : tenorFlats;
    case kClefAlto:
        return sharps ? altoSharps : altoFlats;
    case kClefNone:
    case kClefPercussion:
        // No pitch belongs to a line here, so every accidental asked for under these clefs gets
        // step 0.
        return none;
    default:
        KE_INTERNAL_ERROR();
    }
}

namespace {
// The signs of a key change in drawing order: (glyph, step) pairs, and where
// the gap after the naturals goes.
struct CKeySign {
    BYTE glyph;
    LONG step;
    // Set only on the first accidental of the new key, and only when naturals stand before it.
    bool gapBefore;
};

// Lists the signs once for both drawing and measuring, so the two agree on which signs there are.
// Type 1 means sharps and any other value flats.
std::vector<CKeySign> KeySigns(LONG count, LONG type, LONG previousCount, LONG previousType, LONG clefCode) {
    std::vector<CKeySign> signs;
    // The position tables hold seven entries, so both counts are forced into 0 to 7 before they
    // are used as indices.
    count = std::clamp<LONG>(count, 0, 7);
    previousCount = std::clamp<LONG>(previousCount, 0, 7);
    const bool sharps = type == 1, previousSharps = previousType == 1;
    bool naturals = false;
    // Naturals are needed when the kind of accidental changes or the count drops; a key that
    // merely grows cancels nothing.
    if (previousCount > 0 && (sharps != previousSharps || count < previousCount)) {
        const auto& positions = CScrivelDC::KeyPositions(clefCode, previousSharps);
        // Within one kind only the dropped accidentals are cancelled. Going from four sharps to
        // two in treble gives naturals at entries 2 and 3, steps -1 and 2, then sharps at 0 and 3.
        // Going from three flats to one sharp cancels all three flats, at 4, 1 and 5.
        for (LONG i = sharps == previousSharps ? count : 0; i < previousCount; ++i) {
            signs.push_back({kNatural, positions[size_t(i)], false});
            naturals = true;
        }
    }
    const auto& positions = CScrivelDC::KeyPositions(clefCode, sharps);
    for (LONG i = 0; i < count; ++i)
        signs.push_back({sharps ? kSharp : kFlat, positions[size_t(i)], naturals && i == 0});
    return signs;
}
}  // namespace

void CScrivelDC::DrawKeySignature(LONG count, LONG type, LONG previousCount, LONG previousType, LONG clefCode,
                                  const DWORD* state) {
    // The glyph codes mean something only in the music font, so the caller must have selected
    // MusicText beforehand. This is checked even when the state forbids drawing.
    if (m_drawMode != EDrawMode::MusicText) KE_INTERNAL_ERROR();
    const std::vector<CKeySign> signs = KeySigns(count, type, previousCount, previousType, clefCode);
    if (!CanDraw(state)) return;
    LONG x = 0, lastAdvance = 0;
    for (const CKeySign& s : signs) {
        // The extra gap is half the advance of the last natural. With a glyph width of 20 and a
        // staffSpaceX of 16 the advance is 24, so the new key starts 12 further on.
        if (s.gapBefore) x += lastAdvance / 2;
        DrawGlyphAtStep(x, s.step, s.glyph, state);
        lastAdvance = m_m.normal->Width(s.glyph) + m_m.staffSpaceX / 4;
        x += lastAdvance;
    }
}

// Repeats the walk of DrawKeySignature in logical units, so spacing changes belong in both. The 16
// added to each box is a quarter of the 64 unit staff space, matching staffSpaceX / 4 there. No
// signs give an empty rectangle.
CRect CScrivelDC::GetKeySignatureBounds(LONG count, LONG type, LONG previousCount, LONG previousType, LONG clefCode) {
    const std::vector<CKeySign> signs = KeySigns(count, type, previousCount, previousType, clefCode);
    CRect r;
    LONG x = 0, lastAdvance = 0;
    for (const CKeySign& s : signs) {
        if (s.gapBefore) x += lastAdvance / 2;
        r = UnionBounds(r, GetGlyphBoxAtStep(x, s.step, s.glyph, false, 0));
        lastAdvance = m_m.boxes[s.glyph].Width() + 16;
        x += lastAdvance;
    }
    return r;
}

// ---- time signatures ----

namespace {
// The symbol flag counts only for a single group of 4/4 or 2/2. A meter such as 3+1/4, or 3/4 with
// the flag set, is still written in digits. glyph is set only on success.
bool IsMeterSymbol(const CMeterDef& meter, BYTE& glyph) {
    if (!meter.m_symbol || meter.GetGroupCount() != 1) return false;
    if (meter.m_groups[0] == 4 && meter.m_den == 4) {
        glyph = kCommonTime;
        return true;
    }
    if (meter.m_groups[0] == 2 && meter.m_den == 2) {
        glyph = kCutTime;
        return true;
    }
    return false;
}
}  // namespace

void CScrivelDC::DrawMeter(const CMeterDef& meter, LONG lineCount, const DWORD* state) {
    if (!CanDraw(state)) return;
    BYTE glyph = 0;
    if (IsMeterSymbol(meter, glyph)) {
        DrawGlyphAtStep(0, 3, glyph, state);
        return;
    }
    const std::string numerator = meter.FormatNumerator();
    const std::string denominator = std::to_string(meter.m_den);
    const auto width = [&](const std::string& s) {
        LONG w = 0;
        // char may be signed; without the cast a code above 127 would become a negative index.
        for (char c : s) w += m_m.normal->advances[BYTE(c)];
        return w;
    };
    // The narrower number is centred under or over the wider one. For 12/8 with digits 10 wide,
    // wide is 20, so the 12 starts at 0 and the 8 at 5.
    const LONG wn = width(numerator), wd = width(denominator), wide = std::max(wn, wd);
    // lineCount - 1 is the step of the staff's middle, and the numbers sit at fixed distances from
    // it: steps 1 and 5 on five lines, -3 and 1 on a single line.
    DrawGlyphStringAtStep((wide - wn) / 2, (lineCount - 1) - 3, numerator, state);
    DrawGlyphStringAtStep((wide - wd) / 2, (lineCount - 1) + 1, denominator, state);
}

CRect CScrivelDC::MeasureMeter(const CMeterDef& meter, LONG lineCount) {
    BYTE glyph = 0;
    if (IsMeterSymbol(meter, glyph)) return GetGlyphBoxAtStep(0, 3, glyph, false, 0);
    const LONG wide = std::max(GlyphTextWidth(meter.FormatNumerator()), GlyphTextWidth(std::to_string(meter.m_den)));
    // A one-line staff has its only line at y 0, so the staff-high box is centred on it instead of
    // hanging below.
    if (lineCount == 1) return CRect(0, -m_m.staffHeightLogical / 2, wide, m_m.staffHeightLogical / 2);
    return CRect(0, 0, wide, m_m.staffHeightLogical);
}

// ---- endings ----

std::string CScrivelDC::EndingNumberText(WORD numberMask) {
    std::string text;
    for (int bit = 0; bit < 16; ++bit)
        if (numberMask & (1u << bit)) {
            if (!text.empty()) text += ", ";
            text += std::to_string(bit + 1);
        }
    return text;
}

void CScrivelDC::DrawEnding(LONG songFontIndex, LONG y, LONG x0, LONG x1, WORD numberMask, bool openEnd,
                            const DWORD* state) {
    if (!CanDraw(state)) return;
    const EDrawMode previous = SelectSongFont(songFontIndex);
    const std::string text = EndingNumberText(numberMask);
    if (!text.empty()) DrawTextAt(x0 + 48, y + 16, text, state);
    // Read while the song font is still selected, before the previous mode returns.
    const LONG fontHeight = m_songAscent + m_songDescent;
    SetDrawMode(previous);
    const COLORREF color = GetDrawColor(state);
    const LONG t = m_m.stemThickness;
    const LONG dx0 = LogToDevX(x0), dx1 = LogToDevX(x1), dy = LogToDevY(y);
    // The text starts 16 below the line and the hook is 32 longer than the font height, leaving 16
    // below the text. For a height of 100 the text spans y + 16 to y + 116 and the hook ends at y
    // + 132.
    const LONG hook = LogToDevY(fontHeight + 32);
    FillDevice(dx0, dy, dx1 - dx0, t, color);
    if (!text.empty()) FillDevice(dx0, dy, t, hook, color);
    // The right hook is set inside x1, so the bracket does not stick out beyond its range.
    if (!openEnd) FillDevice(dx1 - t, dy, t, hook, color);
}

// Describes the bracket as horizontal ranges, each with its depth, so that the open middle counts
// only as thick as the line. With x from 0 to 1000, font height 100 and thickness 8, the line
// gives {0, 1000, 8} and the closing hook {992, 1000, 132}.
std::vector<CEndingSidePiece> CScrivelDC::AccumulateEndingSides(LONG songFontIndex, LONG x0, LONG x1, WORD numberMask,
                                                                bool openEnd) {
    std::vector<CEndingSidePiece> pieces;
    const EDrawMode previous = SelectSongFont(songFontIndex);
    const std::string text = EndingNumberText(numberMask);
    const QFontMetrics fm(m_songFont);
    const LONG textWidth = fm.horizontalAdvance(QString::fromStdString(text));
    const LONG fontHeight = m_songAscent + m_songDescent;
    SetDrawMode(previous);
    if (!text.empty()) pieces.push_back({x0, x0 + textWidth, fontHeight + 32});
    pieces.push_back({x0, x1, m_m.stemThicknessLogical});
    if (!openEnd) pieces.push_back({x1 - m_m.stemThicknessLogical, x1, fontHeight + 32});
    return pieces;
}

// ---- dynamics ----

std::string CScrivelDC::DynamicText(LONG type) {
    static const char* const kTexts[] = {"",   "pppp", "ppp",   "pp",        "p",   "mp",        "mf",
                                         "f",  "ff",   "fff",   "ffff",      "sp",  "sf",        "sfz",
                                         "fz", "fp",   "cresc", "crescendo", "dim", "diminuendo"};
    // Types 1 to 15 are letters of the music font and 16 to 19 are words in the song font;
    // DrawDynamic and MeasureDynamic both split at 15, so the order of the table matters.
    if (type < 1 || type > 19) return std::string();
    return kTexts[type];
}

void CScrivelDC::DrawDynamic(LONG type, LONG songFontIndex, bool above, bool extraSpace, CPoint point,
                             const DWORD* state) {
    const std::string text = DynamicText(type);
    if (text.empty() || !CanDraw(state)) return;
    if (type <= 15) {
        CDrawModeScope mode(*this, EDrawMode::MusicText);
        const CRect box = MeasureGlyphString(text);
        // Centres the glyph box, not the advance width, on the point. A box from 4 to 84 at
        // point.x 500 gives x 456, so the box covers 460 to 540.
        const LONG x = point.x - (box.left + box.right) / 2;
        const LONG shift = extraSpace ? 64 : 0;
        // Boxes are measured from the cell top; the baseline lies one ascent below it.
        const LONG baseline = above ? point.y - shift - box.bottom + m_ascentLogical
                                    : point.y + shift - box.top + m_ascentLogical;
        DrawGlyphStringAtY(LogToDevX(x), baseline, text, state);
        return;
    }
    // Words are placed by the full font height rather than by their ink, so words with and without
    // descenders keep the same baseline. The mode has to be restored by hand here, unlike in the
    // scoped branch above.
    const EDrawMode previous = SelectSongFont(songFontIndex);
    const QFontMetrics fm(m_songFont);
    const LONG w = fm.horizontalAdvance(QString::fromStdString(text));
    const LONG h = m_songAscent + m_songDescent;
    const LONG shift = extraSpace ? 64 : 0;
    const LONG top = above ? point.y - shift - h : point.y + shift;
    DrawTextAt(point.x - w / 2, top, text, state);
    SetDrawMode(previous);
}

// Has to follow the placement in DrawDynamic branch by branch; it works on the top of the box
// where the drawing needs a baseline.
CRect CScrivelDC::MeasureDynamic(LONG type, LONG songFontIndex, bool above, bool extraSpace, CPoint point) {
    const std::string text = DynamicText(type);
    if (text.empty()) return CRect();
    CRect r;
    const LONG shift = extraSpace ? 64 : 0;
    if (type <= 15) {
        CDrawModeScope mode(*this, EDrawMode::MusicText);
        const CRect box = MeasureGlyphString(text);
        const LONG x = point.x - (box.left + box.right) / 2;
        const LONG top = above ? point.y - shift - box.Height() : point.y + shift;
        r = CRect(x + box.left, top, x + box.right, top + box.Height());
    } else {
        const EDrawMode previous = SelectSongFont(songFontIndex);
        const QFontMetrics fm(m_songFont);
        const LONG w = fm.horizontalAdvance(QString::fromStdString(text));
        const LONG h = m_songAscent + m_songDescent;
        SetDrawMode(previous);
        const LONG top = above ? point.y - shift - h : point.y + shift;
        // The right edge is the left edge plus the full width, so an odd width loses nothing to
        // the halving: 25 reaches from 12 left of the point to 13 right of it.
        r = CRect(point.x - w / 2, top, point.x - w / 2 + w, top + h);
    }
    // With the extra space the box reaches to the point and one staff space
    // beyond the text.
    if (extraSpace) {
        // Example for above, with point.y -100 and a text 60 high: the text covers -224 to -164,
        // and the box grows to -288 to -100.
        if (above) {
            r.top -= 64;
            r.bottom = point.y;
        } else {
            r.top = point.y;
            r.bottom += 64;
        }
    }
    return r;
}

// ---- instrument change ----

void CScrivelDC::DrawInstrumentChange(CPoint point, const DWORD* state) {
    if (!CanDraw(state)) return;
    const CRect& b = m_m.boxes[kInstrumentChange];
    // Subtracting b.top and adding the ascent turns the wanted top of the sign into a baseline, so
    // the glyph's box starts exactly at point.y.
    DrawGlyph(point.x, point.y - b.top + m_m.ascentLogical, kInstrumentChange, state);
}

CRect CScrivelDC::GetInstrumentChangeBounds(CPoint point) {
    const CRect& b = m_m.boxes[kInstrumentChange];
    // Uses the same baseline as DrawInstrumentChange, so both must change together.
    return GetGlyphCellRect(point.x, point.y - b.top + m_m.ascentLogical, kInstrumentChange);
}

}  // namespace KE
