/*
 * Measures the music font at one pixel size and derives from it the numbers a drawing context lays
 * music out with. MeasureGlyphTable turns the glyph outlines into whole-pixel boxes and advances;
 * ComputeMusicMetrics then reads a few reference glyphs from that table and stores widths, gaps
 * and heights in device pixels and in logical units. The scale comes from the font itself: 64
 * logical units are one staff space, and a staff space is the pixel height of glyph 42. The
 * metrics keep a shared pointer to the table, so it lives as long as they do.
 */
#include "scrivel/draw/MusicMetrics.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

LONG Scale(LONG v, LONG num, LONG den) { return ScaleByRatio(v, num, den); }

namespace {

// Outline coordinates on the 1/64-pixel grid the rasteriser uses, so that an
// edge exactly on a pixel boundary is not pushed one pixel out by rounding noise.
double Snap(double v) { return std::round(v * 64.0) / 64.0; }

// Rounds to the nearest pixel: 750 units at 48 pixels with 1500 units per em give 24. The divisor
// is never 0, because CMusicFont replaces its default of 1500 only by a positive value.
LONG FontUnitsToPixels(LONG units, LONG pixelSize, LONG unitsPerEm) {
    return LONG(std::lround(double(units) * pixelSize / unitsPerEm));
}

}  // namespace

QRawFont CGlyphTable::EmbeddableFont() const {
    // The stored height is negative, so its negation is the pixel size. Contexts sharing the table
    // may ask at the same time; call_once lets one of them load while the others wait.
    std::call_once(m_embeddableOnce, [this] { m_embeddable = face->LoadEmbeddable(-height); });
    return m_embeddable;
}

std::shared_ptr<const CGlyphTable> MeasureGlyphTable(const std::shared_ptr<const CMusicFont>& face, LONG height) {
    auto t = std::make_shared<CGlyphTable>();
    // Either sign is taken as the same size: 48 and -48 both give 48 pixels. A height of 0 becomes
    // one pixel.
    const LONG pixels = height < 0 ? -height : (height > 0 ? height : 1);
    t->face = face;
    t->font = face->Load(pixels);
    t->height = -pixels;
    const CMusicFont::CFaceValues& v = face->Values();
    t->ascent = FontUnitsToPixels(v.winAscent, pixels, v.unitsPerEm);
    t->stemLeft = CPoint(FontUnitsToPixels(v.subscriptOffset.x, pixels, v.unitsPerEm),
                         FontUnitsToPixels(v.subscriptOffset.y, pixels, v.unitsPerEm));
    t->stemRight = CPoint(FontUnitsToPixels(v.superscriptOffset.x, pixels, v.unitsPerEm),
                          FontUnitsToPixels(v.superscriptOffset.y, pixels, v.unitsPerEm));
    for (int code = 0; code < 256; ++code) {
        const quint32 glyph = face->GlyphIndex(BYTE(code));
        CRect box(0, t->ascent, 1, t->ascent + 1);  // an empty glyph: one pixel at the origin
        LONG advance = 0;
        if (glyph != 0) {
            const QPainterPath path = t->font.pathForGlyph(glyph);
            if (!path.isEmpty()) {
                const QRectF r = path.boundingRect();
                box.left = LONG(std::floor(Snap(r.left())));
                box.right = std::max(box.left + 1, LONG(std::ceil(Snap(r.right()))));
                // Outline y grows downwards from the baseline, so the ascent moves it to the cell
                // top. Edges round outwards to hold all ink: with ascent 40, an outline top of
                // -12.4 becomes -13 and the box top 27.
                box.top = t->ascent + LONG(std::floor(Snap(r.top())));
                box.bottom = std::max(box.top + 1, t->ascent + LONG(std::ceil(Snap(r.bottom()))));
            }
            const QList<QPointF> advances = t->font.advancesForGlyphIndexes(QList<quint32>{glyph});
            if (!advances.isEmpty()) advance = LONG(std::lround(advances.front().x()));
        }
        t->boxes[size_t(code)] = box;
        t->advances[size_t(code)] = advance;
    }
    return t;
}

CMusicMetrics ComputeMusicMetrics(const std::shared_ptr<const CGlyphTable>& table, LONG resolutionX, LONG resolutionY) {
    CMusicMetrics m;
    const CGlyphTable& t = *table;
    m.normal = table;
    // A staff space of no pixels would leave no mapping at all.
    m.staffSpace = std::max<LONG>(1, t.Height(42));
    m.staffSpaceX = Scale(resolutionX, m.staffSpace, resolutionY);
    if (m.staffSpaceX < 1) m.staffSpaceX = 1;
    m.staffSpaceXMin = std::max<LONG>(1, m.staffSpaceX);
    const auto toLogX = [&](LONG v) { return Scale(v, 64, m.staffSpaceX); };
    const auto toLogY = [&](LONG v) { return Scale(v, 64, m.staffSpace); };

    for (size_t c = 0; c < 256; ++c) {
        const CRect& d = t.boxes[c];
        CRect l(toLogX(d.left), toLogY(d.top), toLogX(d.right), toLogY(d.bottom));
        // Above 64 pixels per staff space one pixel is less than a logical unit: at 100, a box
        // from 0 to 1 converts to 0 and 0. Widening it keeps the box from being empty.
        if (l.right <= l.left) l.right = l.left + 1;
        if (l.bottom <= l.top) l.bottom = l.top + 1;
        m.boxes[c] = l;
    }
    m.ascent = t.ascent;
    m.ascentLogical = toLogY(t.ascent);

    m.staffSpaceLogical = toLogY(m.staffSpace);
    m.halfSpaceLogical = m.staffSpaceLogical / 2;
    m.halfSpace = std::max<LONG>(1, m.staffSpace / 2);
    m.halfSpaceLogicalMin = std::max<LONG>(1, 32);
    m.staffLine = std::max<LONG>(1, t.Height(45));
    m.staffLineLogical = toLogY(m.staffLine);
    // With a staff space of 10 pixels and a line of 1, the line is 6 logical units; one and a half
    // lines give 9, two pixels give 12, so the gap is 12.
    m.smallGap = std::max<LONG>(3 * m.staffLineLogical / 2, toLogY(2));
    m.staffHeight = m.staffLine + 4 * m.staffSpace;
    m.staffHeightLogical = toLogY(m.staffHeight);

    const LONG w = t.Width(71);
    const LONG wl = m.boxes[71].Width();
    m.noteheadWidth = w;
    m.noteheadWidthLogical = wl;
    m.noteheadHeight = t.Height(71);
    m.noteheadLeftHalf = w / 2;
    m.noteheadRightHalf = w - w / 2;
    m.noteheadRightHalfLogical = toLogX(m.noteheadRightHalf);
    m.noteheadThreeQuartersLogical = 3 * wl / 4;
    m.noteheadThirdLogical = wl / 3;
    m.noteheadSevenTenthsLogical = 7 * wl / 10;
    m.noteheadTwoThirds = 2 * w / 3;
    m.noteheadTwoThirdsLogical = toLogX(m.noteheadTwoThirds);
    m.noteheadQuarter = w / 4;
    m.noteheadEighth = std::max<LONG>(1, w / 8);
    m.noteheadSixthLogical = std::max<LONG>(wl / 6, toLogY(2) + 1);

    m.stemThickness = t.Width(124);
    m.stemThicknessLogical = toLogX(m.stemThickness);
    m.thinBarline = std::max<LONG>(1, t.Width(123));
    m.thinBarlineLogical = toLogX(m.thinBarline);
    m.thickBarline = std::max<LONG>(2, t.Width(125));
    m.thickBarlineLogical = toLogX(m.thickBarline);
    m.barlineGap = (m.thinBarline + m.thickBarline) / 2;
    m.barlineGapLogical = toLogX(m.barlineGap);
    m.repeatDotsWidth = t.advances[47];
    m.repeatDotsWidthThreeHalves = 3 * m.repeatDotsWidth / 2;

    const LONG bracket = m.boxes[203].Width();
    m.bracketOffsets = {bracket, -bracket - wl / 2, -(7 * wl / 10) - wl / 2, 0};
    return m;
}

}  // namespace KE
