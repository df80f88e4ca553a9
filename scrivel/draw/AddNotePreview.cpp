/*
 * Measures the ghost of a note or rest about to be added, and paints it when there is a painter
 * and more than the rectangle is asked for. Both methods move the device context's origin through
 * a scope object, work in coordinates relative to the measure or staff, and widen one rectangle by
 * the bounds of the parts. The result is shifted back to the caller's coordinates and includes a
 * margin.
 */
#include "scrivel/draw/AddNotePreview.h"

#include <algorithm>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

namespace {

constexpr DWORD kGhostState = kStatePreview;  // drawn in (255, 0, 128)
constexpr COLORREF kInsertionLineColour = RGB(0, 192, 0);

// 5 - floor(log2(duration / 15)): 0 for a quarter, 1 for an eighth, -2 for a whole.
LONG FlagLevel(LONG duration) { return 5 - FloorLog2(std::uint32_t(std::max<LONG>(1, duration / 15))); }

// A null part is skipped, or it would stretch r to the origin. A part of zero width or height
// still counts.
void Widen(CRect& r, const CRect& part) {
    if (part.IsRectNull()) return;
    r = CRect(std::min(r.left, part.left), std::min(r.top, part.top), std::max(r.right, part.right),
              std::max(r.bottom, part.bottom));
}

class CGhostScope {
public:
    // A cue font the caller has already selected is left alone, as the destructor would otherwise
    // end it. The draw mode changes in the initialiser list, before the origin is converted.
    CGhostScope(CScrivelDC& dc, CPoint origin, bool cue)
        : m_dc(dc), m_mode(dc.SetDrawMode(EDrawMode::MusicScaled)), m_cue(cue && !dc.IsCue()) {
        m_previous = dc.SetViewportOrigin(dc.LogicalToDevice(origin));
        if (m_cue) dc.SelectCueFont(true);
    }
    ~CGhostScope() {
        if (m_cue) m_dc.SelectNormalFont();
        m_dc.SetViewportOrigin(m_previous);
        m_dc.SetDrawMode(m_mode);
    }
    CGhostScope(const CGhostScope&) = delete;
    CGhostScope& operator=(const CGhostScope&) = delete;

private:
    CScrivelDC& m_dc;
    EDrawMode m_mode;
    bool m_cue;
    CPoint m_previous;
};

}  // namespace

CRect CAddNotePreview::DrawNote(CScrivelDC& dc, const CNoteRequest& request) {
    CNoteRequest q = request;
    if (q.mode == EMode::WholeNote) {
        q.duration = 1920;
        q.dots = 0;
        q.tuplet = 0;
    }
    const bool draw = !q.rectangleOnly && dc.HasPainter();
    const DWORD state = kGhostState;
    CGhostScope scope(dc, q.measureOrigin, q.grace);
    const CMusicMetrics& m = dc.Metrics();

    if (q.mode == EMode::Cursor) {
        const LONG s = 64, y0 = dc.StaffStepToY(q.step);
        const CRect r(q.x - 50, y0 - 2 * s - 50, q.x + m.noteheadWidthLogical + 50, y0 + 2 * s + 50);
        if (draw) {
            const COLORREF colour = dc.GetDrawColor(state);
            dc.DrawPenLine(CPoint(q.x, y0 - 2 * s), CPoint(q.x, y0 + 2 * s), colour);
            // A fixed direction leaves one hook, at the top for Up and at the bottom for Down;
            // other choices show both.
            if (q.stemChoice != EStemChoice::Down)
                dc.DrawPenLine(CPoint(q.x, y0 - 2 * s), CPoint(q.x + m.noteheadWidthLogical, y0 - s), colour);
            if (q.stemChoice != EStemChoice::Up)
                dc.DrawPenLine(CPoint(q.x, y0 + 2 * s), CPoint(q.x + m.noteheadWidthLogical, y0 + s), colour);
        }
        return r + q.measureOrigin;
    }

    // Starts as the insertion line's area even when that line is not drawn.
    CRect r(q.x - 50, -50, q.x + 50, dc.StaffStepToY(11) + 50);
    if (draw && q.insertionLine) dc.DrawPenLine(CPoint(q.x, 0), CPoint(q.x, dc.StaffStepToY(11)), kInsertionLineColour);

    bool up = true;
    switch (q.stemMode) {
    case EStemMode::Up:
        up = true;
        break;
    case EStemMode::Down:
        up = false;
        break;
    case EStemMode::Decide:
        // Steps count downwards, so on five lines step 4 is the middle: Automatic gives it a stem
        // down, and step 5 a stem up.
        if (q.stemChoice == EStemChoice::Up)
            up = true;
        else if (q.stemChoice == EStemChoice::Down)
            up = false;
        else if (q.stemChoice == EStemChoice::Automatic)
            up = q.grace || q.lineCount == 1 || q.step >= q.lineCount;
        else
            KE_INTERNAL_ERROR();
        break;
    }
    const EStemDirection dir = up ? EStemDirection::Up : EStemDirection::Down;
    const LONG head = q.duration >= 1920 ? 69 : (q.duration >= 960 ? 70 : 71);
    // FlagLevel is -1 for a half note and -2 for a whole; the limit of 0 gives a half the stem
    // length of a quarter.
    const LONG flags = std::max<LONG>(0, FlagLevel(q.duration));
    const LONG centre = dc.LogToDevX(q.x) + m.noteheadLeftHalf;

    if (draw) dc.DrawNoteheadGlyph(head, q.grace, q.step, centre, EStemSide::Left, false, 0, &state, -1);
    const CRect headBox = dc.GetNoteheadBounds(head, q.grace, q.step, centre, EStemSide::Left, false);
    Widen(r, headBox);
    if (q.tuplet > 0) {
        // Centred on the head, on the side away from the stem.
        const LONG y = up ? headBox.bottom + 48 : headBox.top - 48;
        if (draw) dc.DrawTuplet(headBox.left, y, headBox.right, y, q.tuplet, !up, 0, 0, &state);
        Widen(r, dc.GetTupletBounds(headBox.left, y, headBox.right, y, q.tuplet, !up, 0, 0));
    }
    if (q.dots > 0) {
        const LONG dotX = headBox.right + 24 + (up ? m.stemThicknessLogical : 0);
        if (draw) dc.DrawDots(q.dots, q.step, dotX, 0, &state);
        Widen(r, dc.GetAugmentationDotBounds(q.dots, q.step, dotX, 0));
    }
    if (q.duration < 1920) {
        // A quarter's stem is 3 * 64 = 192 long, an eighth's 256 and a grace eighth's 256 * 60 /
        // 100 = 153. y grows downwards, so an eighth on step 6 with its stem up ends at 192 - 256
        // = -64.
        LONG length = q.mode == EMode::WholeNote ? 128 : (flags + 3) * 64;
        if (q.grace) length = length * 60 / 100;
        const LONG end = q.step * 32 + (up ? -length : length);
        if (draw) dc.DrawStem(dir, q.grace, q.slash, q.slashFlagCount, centre, q.step, end, &state);
        CRect stem = dc.GetStemBounds(dir, q.grace, centre, q.step, end);
        if (q.slash) stem.InflateRect(m.noteheadWidthLogical, 0);
        Widen(r, stem);
        if (draw) dc.DrawFlags(flags, dir, q.grace, centre, end, &state);
        Widen(r, dc.GetFlagsBounds(flags, dir, q.grace, centre, end));
    }
    if (q.step < 0 || q.step > 8) {
        // Lines from the note's towards the staff of five lines.
        LONG n = std::clamp<LONG>(q.step / 2 * 2, -12, 20);
        const EStemSide side = EStemSide::Left;
        // The start is rounded towards zero to an even step: step 13 gives lines at 12 and 10,
        // step -5 at -4 and -2, steps 9 and -1 none. The clamp allows six lines on either side.
        while (n < -1 || n > 9) {
            if (draw) dc.DrawLedgerLines(n, q.grace, centre, side, false, &state);
            Widen(r, dc.GetLedgerLineBounds(n, q.grace, centre, side, false));
            n += n < 0 ? 2 : -2;
        }
    }
    r.OffsetRect(q.measureOrigin);
    r.InflateRect(32, 32);
    return r;
}

CRect CAddNotePreview::DrawRest(CScrivelDC& dc, const CRestRequest& request) {
    const bool draw = !request.rectangleOnly && dc.HasPainter();
    const DWORD state = kGhostState;
    CGhostScope scope(dc, request.staffOrigin, false);
    // The level stays negative for long rests here: -2 for a whole, -1 for a half.
    const LONG code = FlagLevel(request.duration);
    CRect r = dc.GetRestBounds(code, request.step, request.dots);
    if (draw) {
        // Only the rest itself is painted in MusicText mode; the tuplet below is drawn and
        // measured in MusicScaled, so the mode goes back at once.
        const EDrawMode mode = dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawRest(code, request.step, request.dots, &state);
        dc.SetDrawMode(mode);
    }
    if (request.tuplet > 0) {
        const LONG y = r.top - 48;
        if (draw) dc.DrawTuplet(r.left, y, r.right, y, request.tuplet, true, 0, 0, &state);
        Widen(r, dc.GetTupletBounds(r.left, y, r.right, y, request.tuplet, true, 0, 0));
    }
    r.OffsetRect(request.staffOrigin);
    r.InflateRect(8, 8);
    return r;
}

}  // namespace KE
