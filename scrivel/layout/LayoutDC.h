#pragma once
// CLayoutDC: what page layout asks of a drawing context, beyond the drawn
// tree's own seam: the staff metrics it spaces and stacks with, the boxes of
// the few glyphs it draws itself (bracket hooks and line), text widths of
// instrument names, and the drawing of staff lines, brackets, braces and
// names. The drawing context over QPainter satisfies it (through a thin
// adapter); tests use a fake with fixed metrics. All values are logical
// units (64 per staff space) unless a name says device.
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelDC.h"

namespace KE {

// Horizontal alignment of a text at its point.
enum class CTextAlign { Left, Centre, Right };

class CLayoutDC : public COndrelDC {
public:
    // ---- metrics ----
    // A five-line staff from its top line to its bottom line, line included.
    virtual LONG GetStaffHeight() const = 0;
    // Between two staff lines.
    virtual LONG GetLineSpacing() const { return 64; }
    virtual LONG GetStaffLineThickness() const = 0;
    virtual LONG GetNoteheadWidth() const = 0;
    // The least room between the objects of two neighbouring time columns.
    virtual LONG GetMinimumColumnGap() const = 0;
    // Box of a music-font glyph relative to its baseline origin.
    virtual CRect GetGlyphBox(BYTE code) const = 0;
    // The width a text of a song font (global font index) takes.
    virtual LONG GetTextWidth(LONG fontIndex, const std::string& text) = 0;
    // Whether the context only measures (the layout worker's context draws nothing).
    virtual bool IsMeasuringOnly() const { return false; }

    // ---- drawing, at the current origin, in the colour of the state word ----
    // The lines of a staff from x `left` to `right`, top line at y 0; the
    // right end moves by `rightPixels` device pixels more, so that lines
    // drawn from neighbouring origins meet whatever the rounding.
    virtual void DrawStaffLines(LONG left, LONG right, LONG lineCount, DWORD state, LONG rightPixels) = 0;
    virtual void DrawGlyph(BYTE code, LONG x, LONG y, DWORD state) = 0;
    virtual void FillRect(const CRect& rect, DWORD state) = 0;
    // A line one device pixel wide.
    virtual void DrawLine(LONG x0, LONG y0, LONG x1, LONG y1, DWORD state) = 0;
    // A line of a width (0: one device pixel) in a colour of its own, solid
    // or dotted (the controller graph's pens).
    virtual void DrawColouredLine(LONG x0, LONG y0, LONG x1, LONG y1, LONG width, DWORD colour, bool dotted) = 0;
    // A closed path of a start point and cubic Bezier segments (three points each), filled.
    virtual void FillBezierPath(const std::vector<CPoint>& points, DWORD state) = 0;
    // Text of a song font with its baseline at y.
    virtual void DrawText(LONG fontIndex, LONG x, LONG y, const std::string& text, CTextAlign align, DWORD state) = 0;

    // ---- derived ----
    // From the top line to the bottom line of a staff of that many lines.
    LONG GetLineSpan(LONG lineCount) const {
        if (lineCount == 5) return GetStaffHeight();
        return lineCount > 1 ? (lineCount - 1) * GetLineSpacing() : 0;
    }
    // Offsets of the square bracket and of the brace left of the staves.
    LONG GetBracketOffset() const { return -GetGlyphBox(203).Width() - GetNoteheadWidth() / 2; }
    LONG GetBraceOffset() const { return -(7 * GetNoteheadWidth() / 10) - GetNoteheadWidth() / 2; }
    LONG GetBracketOverlap() const { return 0; }
};

// The layout context behind a drawn object's context; an internal error when
// the context is not one.
CLayoutDC* AsLayoutDC(COndrelDC* dc);

}  // namespace KE
