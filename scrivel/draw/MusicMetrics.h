#pragma once
// CMusicMetrics: what a drawing context knows of the music font for one key
// (font size, zoom, horizontal and vertical resolution): the font at its
// device size, the boxes of all 256 glyphs and the metrics derived from a
// few reference glyphs. Computing it is slow, so contexts of the same key
// copy it from a prototype (CScrivelDC).
#include <array>
#include <memory>
#include <mutex>

#include <QRawFont>

#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/Types.h"

namespace KE {

class CMusicFont;

// v x num / den truncated toward zero; den 0 gives v, or num when v is 0 too.
LONG Scale(LONG v, LONG num, LONG den);

// One size of the music font measured on a device, in device pixels.
struct CGlyphTable {
    QRawFont font;
    std::shared_ptr<const CMusicFont> face;
    LONG height = 0;  // negative: the character height
    LONG ascent = 0;  // the cell's ascent (the font's Windows ascent)
    // Box of each code: left from the origin, top from the cell top (ascent
    // minus the glyph's top above the baseline), right and bottom outside.
    std::array<CRect, 256> boxes{};
    std::array<LONG, 256> advances{};
    // Stem attachment points of the filled head, y upwards from the baseline.
    CPoint stemLeft;
    CPoint stemRight;

    LONG Width(BYTE code) const { return boxes[code].Width(); }
    LONG Height(BYTE code) const { return boxes[code].Height(); }
    // The font of this size that PDF writers embed (CMusicFont::LoadEmbeddable),
    // made on first use: only contexts drawing on a PDF ask for it.
    QRawFont EmbeddableFont() const;

private:
    mutable std::once_flag m_embeddableOnce;
    mutable QRawFont m_embeddable;
};

// Measures the face at a font height (negative pixels).
std::shared_ptr<const CGlyphTable> MeasureGlyphTable(const std::shared_ptr<const CMusicFont>& face, LONG height);

// The block a context copies from its prototype.
struct CMusicMetrics {
    std::shared_ptr<const CGlyphTable> normal;
    // Glyph boxes in logical units, relative to the glyph's baseline origin
    // shifted up by the ascent (see CScrivelDC::GetGlyphCellRect).
    std::array<CRect, 256> boxes{};
    LONG ascent = 0;
    LONG ascentLogical = 0;

    LONG staffSpace = 1;  // device y: glyph 42 is one staff space high
    LONG staffSpaceX = 1;
    LONG staffSpaceXMin = 1;
    LONG staffStep = 32;
    LONG staffSpaceLogical = 64;
    LONG halfSpaceLogical = 32;
    LONG halfSpace = 1;
    LONG halfSpaceLogicalMin = 32;
    LONG staffLine = 1;
    LONG staffLineLogical = 1;
    LONG smallGap = 1;  // logical
    LONG staffHeight = 1;
    LONG staffHeightLogical = 1;
    LONG noteheadWidth = 1;
    LONG noteheadWidthLogical = 1;
    LONG noteheadHeight = 1;
    LONG noteheadLeftHalf = 0;
    LONG noteheadRightHalf = 1;
    LONG noteheadRightHalfLogical = 1;
    LONG noteheadThreeQuartersLogical = 0;
    LONG noteheadThirdLogical = 0;
    LONG noteheadSevenTenthsLogical = 0;
    LONG noteheadTwoThirds = 0;
    LONG noteheadTwoThirdsLogical = 0;
    LONG noteheadQuarter = 0;
    LONG noteheadEighth = 1;
    LONG noteheadSixthLogical = 0;
    LONG stemThickness = 1;
    LONG stemThicknessLogical = 1;
    LONG thinBarline = 1;
    LONG thinBarlineLogical = 1;
    LONG thickBarline = 2;
    LONG thickBarlineLogical = 2;
    LONG barlineGap = 1;
    LONG barlineGapLogical = 1;
    LONG repeatDotsWidth = 1;
    LONG repeatDotsWidthThreeHalves = 1;
    std::array<LONG, 4> bracketOffsets{};
};

// Derives the metrics of a glyph table on a device of that resolution.
CMusicMetrics ComputeMusicMetrics(const std::shared_ptr<const CGlyphTable>& table, LONG resolutionX, LONG resolutionY);

// The cue (60 %) size of a key, measured once and shared by the contexts of
// that key.
struct CCueMetrics {
    std::shared_ptr<const CGlyphTable> table;
    std::array<CRect, 256> boxes{};  // logical, converted with the normal size's mapping
    LONG ascent = 0;
    LONG ascentLogical = 0;
    // Differences cue - normal of the attachment points: device and logical.
    CPoint leftDelta;
    CPoint rightDelta;
    CPoint leftDeltaLogical;
    CPoint rightDeltaLogical;
    LONG noteheadWidth = 1;           // device width of the cue filled head
    LONG rightAttachX = 0;            // NoteheadWidth + the right x difference (device)
    LONG rightAttachXLogicalNeg = 0;  // its negation in logical x
};

}  // namespace KE
