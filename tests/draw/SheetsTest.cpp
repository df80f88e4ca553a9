// Two reference sheets for a reader: every code of the music font, and every
// primitive, each at two zooms with the box it reports outlined. They are
// written as PNG into the build folder and compared with the committed golden
// images, so that a change of registration fails here instead of shifting
// the music silently. KE_UPDATE_GOLDEN=1 writes new golden images.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "DrawTestSupport.h"
#include "scrivel/foundation/MeterDef.h"
#include "tests/GoldenImage.h"

#ifndef KE_DRAW_GOLDEN_DIR
// Draws two large images through CScrivelDC and compares each with a stored one, so a moved glyph
// or a changed bounding box shows up as a difference. The font sheet is a fixed grid of cells. The
// primitive sheet is filled row by row: StaffRow sets the viewport origin for each item, the item
// is drawn near x = 0, and its reported box is outlined before the origin moves on. Each row
// function keeps its own x in logical units, so the same code serves both zooms. The contexts must
// be gone before the canvas is finished.
#define KE_DRAW_GOLDEN_DIR KE_TEST_DATA_DIR "/../draw/golden"
#endif

using namespace KE;
using drawtest::Canvas;

namespace {

// Both colours are pale so that outlines and guide lines stay distinct from the black glyphs they
// cross.
constexpr COLORREF kBoxColour = RGB(255, 96, 96);
constexpr COLORREF kGuideColour = RGB(170, 200, 255);

// Only the zoom is set; the font size stays at the default of COptions.
CScrivelDC::COptions Options(LONG zoom) {
    CScrivelDC::COptions o;
    o.zoom = zoom;
    return o;
}

// A number written with the font's small digits, its baseline at (x, y) device.
void Label(CScrivelDC& dc, LONG x, LONG y, int number) {
    std::string digits;
    // The small digits stand at codes 58 to 67 in the font, so the number 42 is written with codes
    // 62 and 60.
    for (char c : std::to_string(number)) digits += char(58 + (c - '0'));
    // The origin is moved and not put back. The font sheet keeps a separate context for its
    // labels, and each user of a context sets the origin again before drawing.
    dc.SetViewportOrigin(CPoint(x, y));
    dc.DrawGlyphStringAtY(0, 0, digits, nullptr);
}

void Guide(QPainter& p, int x0, int y, int x1) {
    p.save();
    // The guide is given in pixels of the whole sheet, so any offset a context has put on the
    // painter is removed first. The restore brings it back together with the old pen. A pen of
    // width 0 is one pixel wide in Qt whatever the scale.
    p.resetTransform();
    p.setPen(QPen(ColorrefToQColor(kGuideColour), 0));
    p.drawLine(x0, y, x1, y);
    p.restore();
}

// ---- the font sheet ----

QImage FontSheet() {
    // Sixteen columns by sixteen rows hold the 256 codes. Code 42 is in column 10 and row 2, so
    // its cell starts at (1400, 320) and its baseline is at y = 420.
    constexpr int kColumns = 16, kCellW = 140, kCellH = 160;
    Canvas canvas(kColumns * kCellW, 16 * kCellH);
    QPainter& p = *canvas.painter;
    {
        // A context has a fixed zoom, so each size needs its own. All three share the painter, and
        // the inner block ends them before the canvas is finished.
        CScrivelDC labels(&p, Options(64));
        CScrivelDC small(&p, Options(80));
        CScrivelDC large(&p, Options(160));
        for (CScrivelDC* dc : {&labels, &small, &large}) dc->SetDrawMode(EDrawMode::MusicText);
        for (int code = 0; code < 256; ++code) {
            const int cx = (code % kColumns) * kCellW, cy = (code / kColumns) * kCellH;
            const int baseline = cy + 100;
            Label(labels, cx + 4, cy + 12, code);
            Guide(p, cx + 4, baseline, cx + kCellW - 4);
            struct {
                CScrivelDC* dc;
                int x;
            } sizes[] = {{&small, cx + 12}, {&large, cx + 56}};
            for (auto& s : sizes) {
                s.dc->SetViewportOrigin(CPoint(s.x, baseline));
                // The cell is measured at (0, 0), relative to the origin just set, so the frame
                // and the glyph after it use the same coordinates.
                const CRect box = s.dc->GetGlyphCellRect(0, 0, BYTE(code));
                // Glyph index 0 is the missing glyph of a TrueType font. Codes without a glyph get
                // no frame, though they are still drawn, so that anything they put on the page
                // becomes visible.
                if (s.dc->Metrics().normal->face->GlyphIndex(BYTE(code)) != 0) s.dc->DrawDottedFrame(box, kBoxColour);
                s.dc->DrawGlyph(0, 0, BYTE(code), nullptr);
            }
        }
    }
    return canvas.Done();
}

// ---- the primitive sheet ----

// Places primitives along a staff: each at the next free x, its reported
// box outlined. A row that reaches the right margin goes on on a new staff.
class StaffRow {
public:
    // Left, top and right are device pixels. Staves are 16 staff spaces apart, which leaves 12
    // between one staff and the next for stems, marks and texts. The first staff is drawn at once,
    // so items placed later lie over its lines.
    StaffRow(CScrivelDC& dc, int left, int top, int right)
        : m_dc(dc), m_left(left), m_top(top), m_right(right), m_gap(dc.Metrics().staffSpace * 16) {
        Staff();
    }
    // Moves the origin to x (logical, along the row).
    void At(LONG x) {
        // An item needs up to 14 staff spaces, so the row breaks before less than that is left. At
        // a staff space of 21 with margins at 20 and 1980 the limit is 1686: x = 5100 would land
        // at 20 + 1673 = 1693, so it moves to a new staff 336 pixels lower and becomes the new
        // zero there.
        if (m_left + m_dc.LogToDevX(x - m_shift) > m_right - 14 * m_dc.Metrics().staffSpace) {
            m_shift = x;
            m_top += m_gap;
            Staff();
        }
        // This has to follow Staff(), which sets the origin to the left margin for its own lines.
        m_dc.SetViewportOrigin(CPoint(m_left + m_dc.LogToDevX(x - m_shift), m_top));
    }
    // The rectangle is relative to the current origin, so it must be drawn before the next At.
    // Empty boxes are skipped and leave no mark.
    void Box(const CRect& r) {
        if (!r.IsRectEmpty()) m_dc.DrawDottedFrame(r, kBoxColour);
    }
    // Counted from the last staff of the row, so a row that broke into several staves pushes the
    // next one down far enough.
    int NextTop() const { return m_top + m_gap; }

private:
    void Staff() {
        m_dc.SetViewportOrigin(CPoint(m_left, m_top));
        m_dc.DrawStaffLines(0, 0, 5, 0, m_right - m_left, nullptr);
    }

    CScrivelDC& m_dc;
    int m_left;
    int m_top;
    int m_right;
    int m_gap;
    LONG m_shift = 0;
};

// The cursor x is logical, but heads, stems and flags take their centre in device pixels. Using
// the left half of the head as the centre puts its left edge on the origin.
void DrawNotesRow(CScrivelDC& dc, StaffRow& row, LONG songFont) {
    LONG x = 80;
    const LONG dx = dc.Metrics().noteheadWidth;
    // Heads on every line and space from above to below the staff, with
    // ledger lines, stems and flags.
    const struct {
        LONG head;
        LONG step;
        EStemDirection dir;
        LONG flags;
    } notes[] = {{68, 8, EStemDirection::Up, 0},    {69, 4, EStemDirection::Up, 0},   {70, 7, EStemDirection::Up, 0},
                 {71, 6, EStemDirection::Up, 1},    {71, 5, EStemDirection::Up, 2},   {71, 4, EStemDirection::Down, 3},
                 {71, 3, EStemDirection::Down, 4},  {71, 2, EStemDirection::Down, 1}, {70, 1, EStemDirection::Down, 0},
                 {71, -2, EStemDirection::Down, 2}, {71, 11, EStemDirection::Up, 2}};
    for (const auto& n : notes) {
        row.At(x);
        const EStemSide side = n.dir == EStemDirection::Up ? EStemSide::Right : EStemSide::Left;
        const LONG centre = dc.Metrics().noteheadLeftHalf;
        dc.DrawNoteheadGlyph(n.head, false, n.step, centre, EStemSide::Left, false, 0, nullptr, -1);
        row.Box(dc.GetNoteheadBounds(n.head, false, n.step, centre, EStemSide::Left, false));
        // Ledger lines lie on even steps outside the staff. A head at step 11 gets one at 10, and
        // a head at -2 gets one at -2; from there the loop reaches 0 and stops. Odd steps above
        // the staff are cut toward zero, so -3 would also start at -2.
        for (LONG s = n.step < 0 ? (n.step / 2) * 2 : 10; s < 0 ? s <= -2 : s <= n.step; s += 2) {
            if (n.step >= 0 && n.step < 10) break;
            dc.DrawLedgerLines(s, false, centre, side, false, nullptr);
        }
        // The heads 68 and 69 in the table are drawn without a stem, so they have no flags either.
        if (n.head >= 70) {
            // The stem is three staff spaces long plus half a space per flag, and y grows
            // downward. Up from step 6 with one flag gives 192 - 192 - 32 = -32; down from step 4
            // with three gives 128 + 32 + 192 + 96 = 448. The flags are drawn at the same end, so
            // both calls must receive this value.
            const LONG end = n.dir == EStemDirection::Up ? n.step * 32 - 3 * 64 - n.flags * 32
                                                         : n.step * 32 + 32 + 3 * 64 + n.flags * 32;
            dc.DrawStem(n.dir, false, false, n.flags, centre, n.step, end, nullptr);
            row.Box(dc.GetStemBounds(n.dir, false, centre, n.step, end));
            dc.DrawFlags(n.flags, n.dir, false, centre, end, nullptr);
            row.Box(dc.GetFlagsBounds(n.flags, n.dir, false, centre, end));
        }
        x += dc.DevToLogX(dx) + 160;
    }
    // Accidentals before quarter notes.
    for (LONG code : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13}) {
        row.At(x);
        dc.DrawAccidental(code, false, 5, false, 0, nullptr);
        row.Box(dc.GetSymbolBounds(code, false, 5, false, 0));
        const CRect acc = dc.GetSymbolBounds(code, false, 5, false, 0);
        // The head follows the accidental's measured box at 20 units' distance. The half head is
        // added because the head is placed by its centre.
        const LONG headX = dc.LogToDevX(acc.right + 20) + dc.Metrics().noteheadLeftHalf;
        dc.DrawNoteheadGlyph(71, false, 5, headX, EStemSide::Left, false, 0, nullptr, -1);
        x += acc.right + 240;
    }
    // Dotted notes, a grace note with its slash, a cue note and a chord second.
    row.At(x);
    const LONG c = dc.Metrics().noteheadLeftHalf;
    dc.DrawNoteheadGlyph(71, false, 4, c, EStemSide::Left, false, 0, nullptr, -1);
    dc.DrawDots(2, 3, dc.Metrics().noteheadWidthLogical + 24, 0, nullptr);
    row.Box(dc.GetAugmentationDotBounds(2, 3, dc.Metrics().noteheadWidthLogical + 24, 0));
    x += 320;
    row.At(x);
    dc.DrawNoteheadGlyph(71, true, 3, c, EStemSide::Left, false, 0, nullptr, -1);
    row.Box(dc.GetNoteheadBounds(71, true, 3, c, EStemSide::Left, false));
    {
        // The previous state is kept so that the normal font is selected again only if it was
        // active before. Without that, the items after this one would come out at cue size.
        const bool was = dc.SelectCueFont(true);
        dc.DrawStem(EStemDirection::Up, true, true, 1, c, 3, 3 * 32 - 150, nullptr);
        dc.DrawFlags(1, EStemDirection::Up, true, c, 3 * 32 - 150, nullptr);
        if (!was) dc.SelectNormalFont();
    }
    x += 260;
    row.At(x);
    // A second on an up stem: the upper head stands right of the stem.
    dc.DrawNoteheadGlyph(71, false, 5, c, EStemSide::Left, false, 0, nullptr, -1);
    // Both heads of the second get the same centre; the side argument alone moves this one across
    // the stem.
    dc.DrawNoteheadGlyph(71, false, 4, c, EStemSide::Right, false, 0, nullptr, -1);
    dc.DrawStem(EStemDirection::Up, false, false, 0, c, 5, 5 * 32 - 220, nullptr);
    x += 300;
    // Letter heads.
    for (char letter : {'C', 'G'}) {
        row.At(x);
        dc.DrawNoteheadGlyph(229, false, 3, c, EStemSide::Left, false, letter, nullptr, -1);
        x += 160;
    }
    (void)songFont;
}

// Each rest is followed by a gap measured from its own box, so wider and dotted rests do not run
// into their neighbours. Code 1 shows one dot and code 0 two.
void DrawRestsRow(CScrivelDC& dc, StaffRow& row) {
    LONG x = 80;
    for (LONG code = -3; code <= 5; ++code) {
        row.At(x);
        const LONG dots = code == 1 ? 1 : (code == 0 ? 2 : 0);
        dc.DrawRest(code, 3, dots, nullptr);
        const CRect r = dc.GetRestBounds(code, 3, dots);
        row.Box(r);
        x += r.right + 120;
    }
    // Whole and half rests outside the staff take their ledger lines.
    for (LONG code : {kRestWhole, kRestHalf}) {
        row.At(x);
        dc.DrawRest(code, code == kRestWhole ? -1 : 10, 0, nullptr);
        row.Box(dc.GetRestBounds(code, code == kRestWhole ? -1 : 10, 0));
        x += 300;
    }
    // A beamed group: four sixteenths with a partial beam, in the text mode.
    row.At(x);
    // The mode found here is kept and restored after the beams, since the rest of the sheet relies
    // on the music text mode.
    const EDrawMode previous = dc.SetDrawMode(EDrawMode::Text);
    const LONG c = dc.Metrics().noteheadLeftHalf;
    const LONG steps[4] = {6, 5, 4, 5};
    const LONG gap = dc.LogToDevX(200);
    const LONG topY = 0 - 32;
    for (int i = 0; i < 4; ++i) {
        const LONG hx = c + i * gap;
        dc.DrawNoteheadGlyph(71, false, steps[i], hx, EStemSide::Left, false, 0, nullptr, -1);
        // The stems get 8 units longer from note to note, so their tips lie on the slanted beam:
        // the fourth ends at topY - 24, the height used for y1 below.
        dc.DrawStem(EStemDirection::Up, false, false, 0, hx, steps[i], topY - i * 8, nullptr);
    }
    const LONG x0 = dc.StemAttachDeviceX(c, EStemSide::Right, false, false);
    // The attachment is the left edge of the stem, so its thickness is added to make the beam
    // cover the last stem fully.
    const LONG x1 = dc.StemAttachDeviceX(c + 3 * gap, EStemSide::Right, false, false) + dc.Metrics().stemThickness;
    const LONG y0 = dc.LogToDevY(topY), y1 = dc.LogToDevY(topY - 24);
    // Each call gets the line of the whole beam first and then the part of it to draw. The first
    // level spans all four notes, the second stops one note early, and the third covers just the
    // last gap; passing the full line keeps the parts at the same slope.
    dc.DrawBeamSegment(EStemDirection::Up, false, 1, false, false, x0, y0, x1, y1, x0, x1, nullptr);
    dc.DrawBeamSegment(EStemDirection::Up, false, 2, false, false, x0, y0, x1, y1, x0, x1 - gap, nullptr);
    dc.DrawBeamSegment(EStemDirection::Up, false, 3, false, true, x0, y0, x1, y1, x1 - gap, x1, nullptr);
    dc.SetDrawMode(previous);
    x += 4 * 200 + 200;
    // Down-stem beams and a tremolo.
    row.At(x);
    dc.SetDrawMode(EDrawMode::Text);
    // The lowest staff line is at 256, so the beam at 384 lies two spaces below the staff. All
    // three stems end there, which makes this beam level.
    const LONG bottomY = 9 * 32 + 96;
    for (int i = 0; i < 3; ++i) {
        const LONG hx = c + i * gap;
        dc.DrawNoteheadGlyph(71, false, 2 + i, hx, EStemSide::Left, false, 0, nullptr, -1);
        dc.DrawStem(EStemDirection::Down, false, false, 0, hx, 2 + i, bottomY, nullptr);
    }
    const LONG d0 = dc.StemAttachDeviceX(c, EStemSide::Left, false, false);
    const LONG d1 = dc.StemAttachDeviceX(c + 2 * gap, EStemSide::Left, false, false) + dc.Metrics().stemThickness;
    dc.DrawBeamSegment(EStemDirection::Down, false, 1, false, false, d0, dc.LogToDevY(bottomY), d1,
                       dc.LogToDevY(bottomY), d0, d1, nullptr);
    dc.DrawBeamSegment(EStemDirection::Down, false, 2, false, false, d0, dc.LogToDevY(bottomY), d1,
                       dc.LogToDevY(bottomY), d0, d1, nullptr);
    dc.SetDrawMode(previous);
    x += 3 * 200 + 160;
    row.At(x);
    dc.DrawNoteheadGlyph(70, false, 4, c, EStemSide::Left, false, 0, nullptr, -1);
    dc.DrawStem(EStemDirection::Up, false, false, 0, c, 4, 4 * 32 - 220, nullptr);
    // The height of 8 lies on the stem between its tip at -92 and the head at step 4.
    dc.DrawTremolo(3, EStemDirection::Up, false, c, 4 * 32 - 120, nullptr);
}

// The boxes returned for the signs decide where the next one goes. A box reported too narrow
// therefore moves everything after it, and the golden image shows it even if the outline itself is
// overlooked.
void DrawSignsRow(CScrivelDC& dc, StaffRow& row) {
    LONG x = 40;
    for (LONG clef : {1377, 354, 355, 867, 1380, 1381, 96}) {
        row.At(x);
        dc.DrawClef(clef, 5, false, nullptr);
        const CRect r = dc.GetClefBounds(clef, 5, false);
        row.Box(r);
        x += r.right + 60;
    }
    for (LONG clef : {1377, 354}) {
        row.At(x);
        dc.DrawClef(clef, 5, true, nullptr);
        const CRect r = dc.GetClefBounds(clef, 5, true);
        row.Box(r);
        x += r.right + 60;
    }
    // Keys: seven sharps and seven flats under the treble and bass clefs,
    // the C clefs' keys, and a change from three sharps to one.
    const struct {
        LONG count, type, previousCount, previousType, clef;
    } keys[] = {{7, 1, 0, 1, 1377}, {7, 4, 0, 4, 1377}, {7, 1, 0, 1, 354},  {7, 4, 0, 4, 354},
                {4, 1, 0, 1, 355},  {4, 4, 0, 4, 867},  {1, 1, 3, 1, 1377}, {2, 4, 2, 1, 1377}};
    for (const auto& k : keys) {
        row.At(x);
        dc.DrawKeySignature(k.count, k.type, k.previousCount, k.previousType, k.clef, nullptr);
        // The previous key has to be passed to the measuring call as well, or the box would
        // describe a key without the change. The last entry goes from two sharps to two flats.
        const CRect r = dc.GetKeySignatureBounds(k.count, k.type, k.previousCount, k.previousType, k.clef);
        row.Box(r);
        x += r.right + 80;
    }
    // Meters.
    const CMeterDef meters[] = {CMeterDef(4, 4, 1), CMeterDef(2, 2, 1), CMeterDef(4, 4),
                                CMeterDef(3, 4),    CMeterDef(6, 8),    CMeterDef(12, 8)};
    for (const CMeterDef& m : meters) {
        row.At(x);
        dc.DrawMeter(m, 5, nullptr);
        const CRect r = dc.MeasureMeter(m, 5);
        row.Box(r);
        x += r.right + 80;
    }
    CMeterDef additive;
    additive.SetFromText("3+2", 8);
    row.At(x);
    dc.DrawMeter(additive, 5, nullptr);
    row.Box(dc.MeasureMeter(additive, 5));
    x += dc.MeasureMeter(additive, 5).right + 100;
    // Barlines of every type, repeat dots on the sides they face.
    const std::vector<LONG> dots = {4 * 32};
    const DWORD black = 0x20000;  // a state word that draws black
    for (LONG type = 0; type <= 6; ++type) {
        const bool left = type == 2 || type == 4, right = type == 3 || type == 4;
        row.At(x);
        // The right side comes before the left one in both calls, contrary to the order in which
        // they are declared above. Swapped flags would compile and put the repeat dots on the
        // wrong side.
        dc.DrawBarline(0, 0, 256, type, right, left, dots, false, &black);
        const CRect r = dc.GetBarlineExtent(0, 0, 256, type, right, left);
        row.Box(r);
        x += r.right + 100;
    }
    row.At(x);
    dc.DrawInstrumentChange(CPoint(0, -100), nullptr);
    row.Box(dc.GetInstrumentChangeBounds(CPoint(0, -100)));
}

// Two centres are in use: c in device pixels for the heads and centreX in logical units for the
// marks.
void DrawMarksRow(CScrivelDC& dc, StaffRow& row, LONG songFont) {
    LONG x = 60;
    const LONG c = dc.Metrics().noteheadLeftHalf;
    const LONG centreX = dc.Metrics().noteheadWidthLogical / 2;
    for (LONG type = 0; type <= 10; ++type) {
        row.At(x);
        dc.DrawNoteheadGlyph(71, false, 5, c, EStemSide::Left, false, 0, nullptr, -1);
        // Type 0 is combined with a second articulation, so that the stacking of two marks appears
        // on the sheet once; the others stand alone.
        const LONG second = type == 0 ? 2 : CScrivelDC::kNoArticulation;
        dc.DrawArticulation(type, second, true, centreX, -120, nullptr);
        row.Box(dc.GetArticulationBounds(type, second, true, centreX, -120));
        dc.DrawArticulation(type, CScrivelDC::kNoArticulation, false, centreX, 320, nullptr);
        row.Box(dc.GetArticulationBounds(type, CScrivelDC::kNoArticulation, false, centreX, 320));
        x += 200;
    }
    for (LONG type = 4; type <= 7; ++type) {
        row.At(x);
        const LONG above = type == 5 ? 1 : 16, below = type == 7 ? 4 : 16;
        dc.DrawOrnament(0, -60, type, above, below, nullptr);
        row.Box(dc.GetOrnamentBounds(0, -60, type, above, below));
        x += 220;
    }
    row.At(x);
    dc.DrawTrill(0, -60, 16, 0, false, false, nullptr);
    row.Box(dc.GetTrillBounds(0, -60, 16, 0, false, false));
    x += 260;
    row.At(x);
    // The second trill runs to 900 units, so the cursor has to move on by 1000 instead of the
    // usual distance.
    dc.DrawTrill(0, -60, 1, 900, true, false, nullptr);
    row.Box(dc.GetTrillBounds(0, -60, 1, 900, true, false));
    x += 1000;
    // Dynamics: letters and words, above and below.
    for (LONG type : {1, 5, 6, 9, 13, 15, 16}) {
        row.At(x);
        const CPoint at(150, -40);
        dc.DrawDynamic(type, songFont, true, false, at, nullptr);
        row.Box(dc.MeasureDynamic(type, songFont, true, false, at));
        dc.DrawDynamic(type, songFont, false, true, CPoint(150, 300), nullptr);
        row.Box(dc.MeasureDynamic(type, songFont, false, true, CPoint(150, 300)));
        x += 340;
    }
    row.At(x);
    dc.DrawEnding(songFont, -150, 0, 700, 0x5, false, nullptr);
    // An ending reports its sides as separate pieces with their own depth. Each one becomes a
    // rectangle hanging from the line at y = -150.
    for (const CEndingSidePiece& s : dc.AccumulateEndingSides(songFont, 0, 700, 0x5, false))
        row.Box(CRect(s.x0, -150, s.x1, -150 + s.depth));
    x += 800;
    row.At(x);
    dc.DrawNoteheadGlyph(71, false, 7, c, EStemSide::Left, false, 0, nullptr, -1);
    const std::array<LONG, 5> fingers = {1, 3, 5, 0, 0}, substitutes = {0, 2, 0, 0, 0};
    // The fingering calls take no x, so the origin itself is moved by half a head to centre the
    // digits. The shift does not add up, because At sets the origin anew for each item.
    dc.SetViewportOrigin(CPoint(dc.GetViewportOrigin().x + dc.LogToDevX(centreX), dc.GetViewportOrigin().y));
    dc.DrawFingering(songFont, fingers, substitutes, true, -40, nullptr);
    row.Box(dc.GetFingeringBounds(songFont, fingers, substitutes, true, -40));
}

void DrawCurvesRow(CScrivelDC& dc, StaffRow& row, LONG songFont) {
    LONG x = 60;
    const LONG c = dc.Metrics().noteheadLeftHalf;
    // Ties over and under, and a very short one.
    for (LONG height : {-40, 40}) {
        row.At(x);
        dc.DrawNoteheadGlyph(71, false, 5, c, EStemSide::Left, false, 0, nullptr, -1);
        dc.DrawNoteheadGlyph(71, false, 5, c + dc.LogToDevX(400), EStemSide::Left, false, 0, nullptr, -1);
        const LONG y = height < 0 ? -40 : 10;
        // The sign of the height chooses the side: -40 arches over the heads from y = -40, and 40
        // hangs under them from y = 10.
        dc.DrawTieCurve(80, 420, 5, height, y, nullptr);
        row.Box(dc.GetCurveHitRect(80, 420, 5, height, y));
        x += 560;
    }
    row.At(x);
    // A tie one unit wide has almost no length to divide by, so it tests the smallest curve. No
    // box is outlined for it.
    dc.DrawTieCurve(0, 1, 5, -40, -40, nullptr);
    x += 100;
    // A slur with its region rectangles.
    row.At(x);
    const std::array<CPoint, 4> slur = {CPoint(0, 200), CPoint(150, 60), CPoint(450, 60), CPoint(600, 150)};
    dc.DrawSlur(slur, nullptr);
    for (const CRect& r : dc.GetSlurRegionRects(slur)) row.Box(r);
    x += 700;
    // Glissando waves at several angles, right to left too.
    row.At(x);
    dc.DrawWaveLine(CPoint(0, 60), CPoint(500, 60), nullptr);
    dc.DrawWaveLine(CPoint(0, 120), CPoint(500, 260), nullptr);
    dc.DrawWaveLine(CPoint(500, 0), CPoint(0, -60), nullptr);
    x += 600;
    // Arpeggios with and without the arrow.
    for (bool arrow : {false, true}) {
        row.At(x);
        dc.DrawArpeggio(0, 0, 256, arrow, nullptr);
        x += 160;
    }
    // Tuplets: the number alone, with a bracket, and too close for one.
    const struct {
        LONG x1;
        LONG style;
    } tuplets[] = {{300, 0}, {600, 1}, {120, 1}};
    for (const auto& t : tuplets) {
        row.At(x);
        dc.DrawTuplet(0, -80, t.x1, -120, 3, true, 48, t.style, nullptr);
        row.Box(dc.GetTupletBounds(0, -80, t.x1, -120, 3, true, 48, t.style));
        x += t.x1 + 120;
    }
    // Text along a line, and a tempo text with glyph escapes.
    row.At(x);
    CFontDescription font(nullptr, 0x20, "DejaVu Sans", 80, 400, 0);
    dc.DrawTextAlongLine(CPoint(0, 200), CPoint(700, 0), "gliss.", font, true, nullptr);
    x += 800;
    row.At(x);
    // The doubled backslashes leave a single one in the string, followed by three digits, which
    // the symbol text turns into a glyph.
    const std::string tempo = "\\213= 120 \\076\\079";
    dc.DrawSymbolText(tempo, 0, -60, songFont, 80, 0, nullptr);
    row.Box(dc.MeasureSymbolText(tempo, 0, -60, songFont, 80, 0));
    dc.DrawMultilineText(0, 380, "Allegro\r\n\\212= 96", songFont, 80, nullptr);
    const CScrivelDC::CMultilineExtent e = dc.MeasureMultilineText("Allegro\r\n\\212= 96", 0, 380, songFont, 80);
    row.Box(e.rect);
}

// The height of 3900 is fixed, while the rows break as they need. If items are added and a row
// takes another staff, everything below moves down, and whatever passes the lower edge is cut off
// without an error.
QImage PrimitiveSheet() {
    const int kWidth = 2000;
    Canvas canvas(kWidth, 3900);
    const LONG songFont = drawtest::SongFont("DejaVu Sans", 90);
    int top = 0;
    for (LONG zoom : {128, 256}) {
        CScrivelDC dc(canvas.painter.get(), Options(zoom));
        dc.SetDrawMode(EDrawMode::MusicText);
        // Room for what stands above the first staff of this zoom, such as stems and texts with
        // negative y.
        top += dc.Metrics().staffSpace * 5;
        const std::function<void(CScrivelDC&, StaffRow&)> rows[] = {
            [&](CScrivelDC& d, StaffRow& r) { DrawNotesRow(d, r, songFont); },
            [&](CScrivelDC& d, StaffRow& r) { DrawRestsRow(d, r); },
            [&](CScrivelDC& d, StaffRow& r) { DrawSignsRow(d, r); },
            [&](CScrivelDC& d, StaffRow& r) { DrawMarksRow(d, r, songFont); },
            [&](CScrivelDC& d, StaffRow& r) { DrawCurvesRow(d, r, songFont); },
        };
        for (const auto& draw : rows) {
            // A fresh row per function starts its cursor at the left margin, and its constructor
            // draws the staff before any item. Its end gives the top of the next row, also across
            // the change of zoom.
            StaffRow row(dc, 20, top, kWidth - 20);
            draw(dc, row);
            top = row.NextTop();
        }
    }
    return canvas.Done();
}

// ---- golden comparison ----

void CheckAgainstGolden(const QImage& image, const char* name) {
    KE::test::CheckAgainstGoldenIn(KE_DRAW_GOLDEN_DIR, image, name);
}

class Sheets : public drawtest::DrawTest {};

TEST_F(Sheets, FontSheetMatchesTheGoldenImage) { CheckAgainstGolden(FontSheet(), "font_sheet"); }

TEST_F(Sheets, PrimitiveSheetMatchesTheGoldenImage) { CheckAgainstGolden(PrimitiveSheet(), "primitive_sheet"); }

// Guards the comparison itself: a tolerance wide enough to swallow a head shifted from x = 20 to
// 21 would make the two sheet tests pass on wrong output. The worst tile is checked because one
// small glyph hardly counts in an average over the whole image.
TEST_F(Sheets, ComparisonSeesAGlyphMovedByOnePixel) {
    Canvas a(64, 64), b(64, 64);
    for (auto* c : {&a, &b}) {
        CScrivelDC dc(c->painter.get(), Options(256));
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawGlyphAtStep(c == &a ? 20 : 21, 3, 71, nullptr);
    }
    EXPECT_GT(KE::test::CompareGolden(a.Done(), b.Done()).worstTile, 6);
}

}  // namespace
