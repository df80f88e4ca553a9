// Staff signs on an offscreen image: staff lines, barlines, clefs, keys,
// meters, endings, dynamics and the instrument-change sign.
#include <gtest/gtest.h>

#include <functional>

#include "DrawTestSupport.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using drawtest::Canvas;
using drawtest::InkRect;

namespace {

// Pixel position of logical (0, 0) on both axes. The margin keeps ink that falls left of or above
// the origin, such as leftwards barlines and the top of the treble clef, inside the 500 by 400
// image.
constexpr int kOrigin = 150;

// Each test draws through a fresh context on its own canvas and takes the expected numbers from a
// second context that only measures. Both run at zoom 256 in music text mode; the pixel
// comparisons hold only while the two agree on scale.
class StaffSigns : public drawtest::DrawTest {
protected:
    // Runs one drawing and returns its image. The inner block destroys the context before Done()
    // is called, because the context draws through the canvas's painter. The image is returned by
    // value since the canvas dies with this function.
    QImage Draw(const std::function<void(CScrivelDC&)>& draw) {
        Canvas canvas(500, 400);
        {
            CScrivelDC::COptions o;
            o.zoom = 256;
            CScrivelDC dc(canvas.painter.get(), o);
            dc.SetViewportOrigin(CPoint(kOrigin, kOrigin));
            dc.SetDrawMode(EDrawMode::MusicText);
            draw(dc);
        }
        return canvas.Done();
    }
    // Turns a logical rectangle into image pixels. QRect built from two points includes both
    // corners, while the logical right and bottom are exclusive, hence the -1: a right edge at
    // device 10 gives column 159 as the last one, 150 to 159 being 10 pixels.
    static QRect Device(const CScrivelDC& dc, const CRect& r) {
        return QRect(QPoint(kOrigin + dc.LogToDevX(r.left), kOrigin + dc.LogToDevY(r.top)),
                     QPoint(kOrigin + dc.LogToDevX(r.right) - 1, kOrigin + dc.LogToDevY(r.bottom) - 1));
    }
    // One context serves all the tests, so the draw mode is set again on every call and a mode
    // left over from an earlier test cannot leak in. A reference kept from an earlier call does
    // not get that reset.
    static CScrivelDC& Measuring() {
        static CScrivelDC dc(96, 96, [] {
            CScrivelDC::COptions o;
            o.zoom = 256;
            return o;
        }());
        dc.SetDrawMode(EDrawMode::MusicText);
        return dc;
    }
    // Columns of the image that hold ink in the given row.
    static std::vector<int> InkColumns(const QImage& image, int y) {
        std::vector<int> xs;
        // The mask drops alpha, so a pixel is ink as soon as its colour is not pure white, pale
        // antialiased edges included. Columns are gathered in ascending order, which lets callers
        // take front() and back() as the outer edges.
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) xs.push_back(x);
        return xs;
    }
};

TEST_F(StaffSigns, StaffLinesLieOneSpaceApart) {
    CScrivelDC& m = Measuring();
    // The first two numbers are logical insets of the left and right ends, while 0 and 200 are
    // already pixels. The checks below therefore convert 64 and -64 but add 200 as it stands.
    const QImage staff = Draw([](CScrivelDC& dc) { dc.DrawStaffLines(64, -64, 5, 0, 200, nullptr); });
    const LONG ss = m.Metrics().staffSpace;
    for (int line = 0; line < 5; ++line) {
        // Looks only at the strip one line thickness high where this line belongs. The thickness
        // hangs below the line's y, so five lines cover four spaces plus one thickness in all.
        const QRect ink = InkRect(staff, QRect(0, kOrigin + line * ss, 500, m.Metrics().staffLine));
        EXPECT_EQ(ink.left(), kOrigin + m.LogToDevX(64)) << line;
        EXPECT_EQ(ink.right() + 1, kOrigin + 200 + m.LogToDevX(-64)) << line;
    }
    EXPECT_EQ(InkRect(staff).height(), 4 * ss + m.Metrics().staffLine);
}

TEST_F(StaffSigns, BarlineStrokesAndExtents) {
    CScrivelDC& m = Measuring();
    const CMusicMetrics& mm = m.Metrics();
    const DWORD black = 0x20000;
    const std::vector<LONG> none;
    // Widths in pixels of the strokes and gaps, left to right.
    const struct {
        LONG type;
        std::vector<LONG> strokes;
    } cases[] = {{0, {mm.thinBarline}},
                 {1, {mm.thinBarline, mm.thinBarline}},
                 {2, {mm.thinBarline, mm.thickBarline}},
                 {3, {mm.thickBarline, mm.thinBarline}},
                 {4, {mm.thinBarline, mm.thickBarline, mm.thinBarline}}};
    for (bool leftwards : {false, true})
        for (const auto& c : cases) {
            const QImage bar = Draw(
                [&](CScrivelDC& dc) { dc.DrawBarline(0, 0, 256, c.type, false, false, none, leftwards, &black); });
            // Row 40 below the origin cuts through the strokes, and with no dot positions passed
            // nothing else can put ink there.
            const std::vector<int> xs = InkColumns(bar, kOrigin + 40);
            LONG expectedWidth = 0;
            for (LONG s : c.strokes) expectedWidth += s;
            // One gap between each pair of neighbours: type 4 has three strokes and so two gaps,
            // giving thin + gap + thick + gap + thin.
            expectedWidth += LONG(c.strokes.size() - 1) * mm.barlineGap;
            ASSERT_FALSE(xs.empty());
            EXPECT_EQ(xs.back() - xs.front() + 1, expectedWidth) << c.type << (leftwards ? " leftwards" : "");
            int inked = int(xs.size()), strokes = 0;
            for (LONG s : c.strokes) strokes += s;
            // The span alone would also match a solid block. Counting the inked columns as well
            // proves the gaps are white: for type 1 that is two thin strokes' worth of columns
            // inside a span one gap wider.
            EXPECT_EQ(inked, strokes) << c.type;
            // Rightwards the x is the left edge, leftwards the right edge.
            if (leftwards)
                EXPECT_EQ(xs.back(), kOrigin - 1);
            else
                EXPECT_EQ(xs.front(), kOrigin);
            EXPECT_EQ(InkRect(bar).height(), m.LogToDevY(256));
        }
    // Extents: logical widths, with 5/2 of the dots' width per dotted side.
    const LONG dots = 5 * m.DevToLogX(mm.repeatDotsWidth) / 2;
    EXPECT_EQ(m.GetBarlineExtent(10, 0, 256, 0, false, false), CRect(10, 0, 10 + mm.thinBarlineLogical, 256));
    EXPECT_EQ(m.GetBarlineExtent(0, 0, 256, 4, true, true).Width(),
              2 * mm.thinBarlineLogical + mm.thickBarlineLogical + 2 * mm.barlineGapLogical + 2 * dots);
    EXPECT_EQ(m.GetBarlineExtent(0, 0, 256, 2, false, true).Width(),
              mm.thickBarlineLogical + mm.thinBarlineLogical + mm.barlineGapLogical + dots);
    // Type 8 has no extent, although DrawBarline accepts it and paints it when the host asks for
    // adjustment barlines.
    EXPECT_THROW(m.GetBarlineExtent(0, 0, 256, 8, false, false), COndrelException);
    // Invisible barlines draw nothing.
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) {
                    dc.DrawBarline(0, 0, 256, 7, false, false, none, false, &black);
                })).isNull());
}

TEST_F(StaffSigns, RepeatDotsStandOutsideTheStrokes) {
    CScrivelDC& m = Measuring();
    const DWORD black = 0x20000;
    // Four steps of 32 make 128, halfway down a barline 256 high, which is where the middle staff
    // line runs.
    const std::vector<LONG> middle = {4 * 32};
    const QImage end = Draw([&](CScrivelDC& dc) { dc.DrawBarline(0, 0, 256, 2, false, true, middle, false, &black); });
    const QImage plain = Draw([&](CScrivelDC& dc) { dc.DrawBarline(0, 0, 256, 2, false, false, {}, false, &black); });
    // The dots come first and push the strokes right by 5/2 of their width.
    const int shift = InkRect(end).right() - InkRect(plain).right();
    // Both bars have the same strokes, so the distance between their right edges is exactly the
    // room taken by the dots. Width plus three halves of it is the 5/2: dots 4 wide would push the
    // strokes by 4 + 6 = 10.
    EXPECT_EQ(shift, m.Metrics().repeatDotsWidth + m.Metrics().repeatDotsWidthThreeHalves);
    // They lie in the spaces around the middle line, not on it.
    const QRect dots = InkRect(end, QRect(kOrigin, 0, m.Metrics().repeatDotsWidth, 400));
    EXPECT_LT(dots.top(), kOrigin + 2 * m.Metrics().staffSpace);
    EXPECT_GT(dots.bottom(), kOrigin + 2 * m.Metrics().staffSpace);
}

namespace {
// The callback is a plain function pointer and cannot capture, so the test passes its setting
// through this variable.
int g_editingAids = 0;
int Host(int code, void*) { return code == kHostAdjustmentBarlineMode ? g_editingAids : 0; }
}  // namespace

TEST_F(StaffSigns, AdjustmentBarlinesFollowTheHost) {
    // The callback is engine-wide state and has to be cleared at the end, or later tests would
    // draw under it. The checks in between are EXPECTs, which carry on after a failure and still
    // reach the reset; an ASSERT would return first.
    SetEngineHostCallback(&Host);
    const DWORD noState = 0;
    for (int aids : {0, 1}) {
        g_editingAids = aids;
        const QImage coloured = Draw(
            [&](CScrivelDC& dc) { dc.DrawBarline(0, 0, 256, 8, false, false, {}, false, &noState); });
        const QImage single = Draw(
            [&](CScrivelDC& dc) { dc.DrawBarline(0, 0, 256, 0, false, false, {}, false, &noState); });
        // With the aids on, type 8 shows in red and an ordinary single barline turns grey; with
        // them off, type 8 leaves no ink and the single barline is black.
        if (aids) {
            EXPECT_GT(drawtest::CountPixels(coloured, qRgb(255, 0, 0)), 20);
            EXPECT_GT(drawtest::CountPixels(single, qRgb(192, 192, 192)), 20);
        } else {
            EXPECT_TRUE(InkRect(coloured).isNull());
            EXPECT_GT(drawtest::CountPixels(single, qRgb(0, 0, 0)), 20);
        }
    }
    SetEngineHostCallback(nullptr);
}

TEST_F(StaffSigns, ClefsOnTheirLines) {
    CScrivelDC& m = Measuring();
    const struct {
        LONG clef;
        LONG lines;
        BYTE glyph;
        // Steps are half staff spaces counted downwards from the top line. A staff of n lines has
        // its middle at step n - 1, which is where the percussion clef goes: 4 for five lines, 2
        // for three, 0 for one.
        LONG step;
    } clefs[] = {{1377, 5, 97, 5}, {1377, 1, 97, 2}, {354, 5, 98, 1},   {354, 1, 98, -1},
                 {355, 5, 99, 1},  {867, 5, 99, 3},  {1380, 5, 100, 5}, {1381, 5, 101, 5},
                 {96, 5, 96, 4},   {96, 1, 96, 0},   {96, 3, 96, 2}};
    for (const auto& c : clefs) {
        BYTE glyph = 0;
        LONG step = 0;
        ASSERT_TRUE(CScrivelDC::ClefGlyphAndStep(c.clef, c.lines, glyph, step));
        EXPECT_EQ(glyph, c.glyph) << c.clef;
        EXPECT_EQ(step, c.step) << c.clef << " " << c.lines;
        const QImage clef = Draw([&](CScrivelDC& dc) { dc.DrawClef(c.clef, c.lines, false, nullptr); });
        const QImage direct = Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, c.step, c.glyph, nullptr); });
        EXPECT_EQ(clef, direct) << c.clef;
        // The measured box may miss the ink by two pixels for rounding and antialiasing.
        // contains() is false for a null rectangle, so a clef that left no ink fails here too.
        EXPECT_TRUE(Device(m, m.GetClefBounds(c.clef, c.lines, false)).adjusted(-2, -2, 2, 2).contains(InkRect(clef)));
    }
    // The cue clefs are their own glyphs, 109 further; percussion has none.
    EXPECT_EQ(Draw([&](CScrivelDC& dc) { dc.DrawClef(1377, 5, true, nullptr); }),
              Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 5, 206, nullptr); }));
    EXPECT_EQ(Draw([&](CScrivelDC& dc) { dc.DrawClef(96, 5, true, nullptr); }),
              Draw([&](CScrivelDC& dc) { dc.DrawClef(96, 5, false, nullptr); }));
    // The G of the treble clef's curl lies on the second line from the bottom.
    const QRect treble = InkRect(Draw([&](CScrivelDC& dc) { dc.DrawClef(1377, 5, false, nullptr); }));
    EXPECT_LT(treble.top(), kOrigin);
    EXPECT_GT(treble.bottom(), kOrigin + 4 * m.Metrics().staffSpace);
    // No clef and unknown codes draw nothing.
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawClef(0, 5, false, nullptr); })).isNull());
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawClef(1234, 5, false, nullptr); })).isNull());
    EXPECT_TRUE(m.GetClefBounds(1234, 5, false).IsRectNull());
}

TEST_F(StaffSigns, KeySignaturesWithCancellingNaturals) {
    CScrivelDC& m = Measuring();
    // Positions are steps from the top line in the order the accidentals are written. In the
    // treble clef F is on the top line (0), C three steps lower (3) and G just above the staff
    // (-1).
    const auto& sharps = CScrivelDC::KeyPositions(1377, true);
    EXPECT_EQ(sharps, (std::array<LONG, 7>{0, 3, -1, 2, 5, 1, 4}));
    EXPECT_EQ(CScrivelDC::KeyPositions(354, false), (std::array<LONG, 7>{6, 3, 7, 4, 8, 5, 9}));
    EXPECT_EQ(CScrivelDC::KeyPositions(867, true), (std::array<LONG, 7>{1, 4, 0, 3, 6, 2, 5}));
    EXPECT_THROW(CScrivelDC::KeyPositions(1234, true), COndrelException);

    // Three sharps to one: naturals at the second and third places, half a
    // gap, then the sharp.
    const QImage change = Draw([](CScrivelDC& dc) { dc.DrawKeySignature(1, 1, 3, 1, 1377, nullptr); });
    const QImage expected = Draw([&](CScrivelDC& dc) {
        // Each natural advances by its glyph width plus a quarter of a staff space. With an
        // advance of 12 the naturals stand at 0 and 12 and the sharp at 24 + 6 = 30.
        const LONG natural = dc.Metrics().normal->Width(78) + dc.Metrics().staffSpaceX / 4;
        dc.DrawGlyphAtStep(0, 3, 78, nullptr);
        dc.DrawGlyphAtStep(natural, -1, 78, nullptr);
        dc.DrawGlyphAtStep(2 * natural + natural / 2, 0, 76, nullptr);
    });
    EXPECT_EQ(change, expected);
    const CRect box = m.GetKeySignatureBounds(1, 1, 3, 1, 1377);
    EXPECT_TRUE(Device(m, box).adjusted(-3, -2, 3, 2).contains(InkRect(change)));

    // On a percussion staff every accidental sits on the top line.
    const QImage drums = Draw([](CScrivelDC& dc) { dc.DrawKeySignature(3, 4, 0, 4, 96, nullptr); });
    // One accidental and three must cover the same rows. On a pitched clef the second and third
    // would sit at other heights and stretch the ink.
    const QRect ink = InkRect(drums);
    const QRect one = InkRect(Draw([](CScrivelDC& dc) { dc.DrawKeySignature(1, 4, 0, 4, 96, nullptr); }));
    EXPECT_EQ(ink.top(), one.top());
    EXPECT_EQ(ink.bottom(), one.bottom());
    EXPECT_EQ(m.GetKeySignatureBounds(3, 4, 0, 4, 96).top, m.GetKeySignatureBounds(1, 4, 0, 4, 96).top);
    // The key needs draw mode 1 and a known clef.
    EXPECT_THROW(Draw([](CScrivelDC& dc) {
                     // Draw() has already chosen the music text mode, so the refused mode must be
                     // set inside the drawing itself.
                     dc.SetDrawMode(EDrawMode::Scaled);
                     dc.DrawKeySignature(1, 1, 0, 1, 1377, nullptr);
                 }),
                 COndrelException);
    EXPECT_THROW(Draw([](CScrivelDC& dc) { dc.DrawKeySignature(1, 1, 0, 1, 1234, nullptr); }), COndrelException);
    // From sharps to flats every old sharp is cancelled.
    EXPECT_GT(m.GetKeySignatureBounds(2, 4, 2, 1, 1377).Width(), m.GetKeySignatureBounds(2, 4, 0, 4, 1377).Width());
}

TEST_F(StaffSigns, MetersAsSymbolsOrDigits) {
    CScrivelDC& m = Measuring();
    const QImage common = Draw([](CScrivelDC& dc) { dc.DrawMeter(CMeterDef(4, 4, 1), 5, nullptr); });
    EXPECT_EQ(common, Draw([](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 3, 117, nullptr); }));
    EXPECT_EQ(Draw([](CScrivelDC& dc) { dc.DrawMeter(CMeterDef(2, 2, 1), 5, nullptr); }),
              Draw([](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 3, 116, nullptr); }));
    // Without the symbol flag: the digit 4 over the digit 4, filling the staff.
    const QImage digits = Draw([](CScrivelDC& dc) { dc.DrawMeter(CMeterDef(4, 4), 5, nullptr); });
    // The two digits are four steps apart, that is two staff spaces, so each fills half of a
    // five-line staff.
    EXPECT_EQ(digits, Draw([](CScrivelDC& dc) {
                  dc.DrawGlyphStringAtStep(0, 1, "4", nullptr);
                  dc.DrawGlyphStringAtStep(0, 5, "4", nullptr);
              }));
    const QRect ink = InkRect(digits);
    EXPECT_NEAR(ink.top(), kOrigin, 2);
    EXPECT_NEAR(ink.bottom(), kOrigin + 4 * m.Metrics().staffSpace, 2);
    EXPECT_EQ(m.MeasureMeter(CMeterDef(4, 4), 5), CRect(0, 0, m.GlyphTextWidth("4"), m.Metrics().staffHeightLogical));
    // A single line has no height to fill, so the meter is centred on it and half of its height
    // lies above zero.
    EXPECT_EQ(m.MeasureMeter(CMeterDef(4, 4), 1).top, -m.Metrics().staffHeightLogical / 2);
    // 12/8: the narrower denominator is centred under the numerator.
    const QImage twelve = Draw([](CScrivelDC& dc) { dc.DrawMeter(CMeterDef(12, 8), 5, nullptr); });
    // The image is split at the middle line to measure each number alone. The row of that line
    // belongs to neither half, so ink touching it cannot be credited to the wrong number.
    const QRect top = InkRect(twelve, QRect(0, 0, 500, kOrigin + 2 * m.Metrics().staffSpace));
    const QRect bottom = InkRect(twelve, QRect(0, kOrigin + 2 * m.Metrics().staffSpace + 1, 500, 200));
    EXPECT_NEAR((top.left() + top.right()) / 2.0, (bottom.left() + bottom.right()) / 2.0, 2.0);
    EXPECT_EQ(m.MeasureMeter(CMeterDef(12, 8), 5).Width(), m.GlyphTextWidth("12"));
}

TEST_F(StaffSigns, EndingsDynamicsAndInstrumentChanges) {
    CScrivelDC& m = Measuring();
    // Bit n stands for ending n + 1: 0x5 has bits 0 and 2 set, giving 1 and 3, and 0x8001 has bits
    // 0 and 15, giving 1 and 16.
    EXPECT_EQ(CScrivelDC::EndingNumberText(0x5), "1, 3");
    EXPECT_EQ(CScrivelDC::EndingNumberText(0x8001), "1, 16");
    EXPECT_EQ(CScrivelDC::EndingNumberText(0), "");
    const LONG font = drawtest::SongFont("DejaVu Sans", 90);
    const std::vector<CEndingSidePiece> open = m.AccumulateEndingSides(font, 0, 500, 0x1, true);
    const std::vector<CEndingSidePiece> closed = m.AccumulateEndingSides(font, 0, 500, 0x1, false);
    // An open ending has the left side and the horizontal line; a closed one adds the right side.
    // The sizes are asserted because the pieces are indexed below.
    ASSERT_EQ(open.size(), 2u);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[1].depth, m.Metrics().stemThicknessLogical);
    // The right side ends at x 500 rather than starting there, so the bracket stays within its
    // width; the ink check below relies on this.
    EXPECT_EQ(closed[2].x0, 500 - m.Metrics().stemThicknessLogical);
    EXPECT_EQ(closed[2].depth, closed[0].depth);
    const QImage ending = Draw([&](CScrivelDC& dc) { dc.DrawEnding(font, 0, 0, 500, 0x1, false, nullptr); });
    const QRect ink = InkRect(ending);
    EXPECT_EQ(ink.left(), kOrigin);
    EXPECT_EQ(ink.right() + 1, kOrigin + m.LogToDevX(500));
    EXPECT_EQ(ink.top(), kOrigin);
    EXPECT_NEAR(ink.bottom() + 1, kOrigin + m.LogToDevY(closed[2].depth), 1);
    // Measuring the ending's pieces must leave the context in the mode it had, since the
    // measurements that follow use the same context.
    EXPECT_EQ(m.GetDrawMode(), EDrawMode::MusicText);

    EXPECT_EQ(CScrivelDC::DynamicText(6), "mf");
    EXPECT_EQ(CScrivelDC::DynamicText(19), "diminuendo");
    // Codes past the last name give an empty text and do not throw.
    EXPECT_EQ(CScrivelDC::DynamicText(20), "");
    for (LONG type : {4, 13, 16})
        for (bool above : {true, false}) {
            const CPoint at(0, 100);
            const QImage d = Draw([&](CScrivelDC& dc) { dc.DrawDynamic(type, font, above, false, at, nullptr); });
            // Measured with the same arguments as the drawing, so placement and size are both
            // checked. Because y grows downwards, a sign above the point must end at or before the
            // point's row, and one below must start at or after it.
            const QRect box = Device(m, m.MeasureDynamic(type, font, above, false, at));
            EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(InkRect(d))) << type << above;
            // Centred on the point's x, on the point's side.
            EXPECT_NEAR((InkRect(d).left() + InkRect(d).right()) / 2.0, kOrigin, 3) << type;
            if (above)
                EXPECT_LE(InkRect(d).bottom(), kOrigin + m.LogToDevY(100) + 1);
            else
                EXPECT_GE(InkRect(d).top(), kOrigin + m.LogToDevY(100) - 1);
        }
    // With the extra space the box reaches to the point and a space beyond.
    const CRect near = m.MeasureDynamic(4, font, true, false, CPoint(0, 100));
    const CRect far = m.MeasureDynamic(4, font, true, true, CPoint(0, 100));
    EXPECT_EQ(far.bottom, 100);
    EXPECT_EQ(far.top, near.top - 128);

    const QImage change = Draw([](CScrivelDC& dc) { dc.DrawInstrumentChange(CPoint(0, 0), nullptr); });
    EXPECT_NEAR(InkRect(change).top(), kOrigin, 1);
    EXPECT_EQ(m.GetInstrumentChangeBounds(CPoint(0, 0)).top, 0);
}

TEST_F(StaffSigns, ClefAndKeyPreviewsFillTheirRectangles) {
    // The previews are static and take the painter directly, so their rectangles are plain image
    // pixels and kOrigin plays no part.
    Canvas canvas(200, 120);
    CScrivelDC::DrawClefPreview(canvas.painter.get(), 1377, 80, QRect(10, 10, 120, 80));
    CScrivelDC::DrawKeyPreview(canvas.painter.get(), 3, 1, 354, 80, QRect(130, 10, 60, 80));
    const QImage& image = canvas.Done();
    // The strip stops at column 129, just before the key's rectangle begins. Within it the staff
    // should run from 10 + 15 = 25 to 25 + 90 = 115.
    const QRect clef = InkRect(image, QRect(0, 0, 130, 120));
    // The staff spans half the height from a quarter down, over 3/4 of the width.
    EXPECT_NEAR(clef.left(), 10 + 120 / 8, 1);
    EXPECT_NEAR(clef.right(), 10 + 120 / 8 + 3 * 120 / 4, 2);
    EXPECT_GE(clef.top(), 10);
    EXPECT_LE(clef.bottom(), 90);
    const QRect key = InkRect(image, QRect(130, 0, 70, 120));
    EXPECT_FALSE(key.isNull());
}

}  // namespace
