// Ties, slurs, waves, arpeggios and text along a line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DrawTestSupport.h"

using namespace KE;
using drawtest::Canvas;
using drawtest::InkRect;

namespace {

constexpr int kOrigin = 100;

class Curves : public drawtest::DrawTest {
protected:
    static CScrivelDC& Dc() {
        static CScrivelDC dc(96, 96, [] {
            CScrivelDC::COptions o;
            o.zoom = 256;
            return o;
        }());
        return dc;
    }
    QImage Draw(const std::function<void(CScrivelDC&)>& draw) {
        Canvas canvas(500, 300);
        {
            CScrivelDC::COptions o;
            o.zoom = 256;
            CScrivelDC dc(canvas.painter.get(), o);
            dc.SetViewportOrigin(CPoint(kOrigin, kOrigin));
            draw(dc);
        }
        return canvas.Done();
    }
};

TEST_F(Curves, TieOutlinesFollowTheShapeRecord) {
    CScrivelDC& dc = Dc();
    // Upward tie: L = 300, H = -60, thickness 8 -> inner height -52; y0 = 96 + 4.
    const std::array<CPoint, 13> up = dc.TieOutline(0, 300, 2, -60, 4, nullptr);
    const LONG y0 = 100;
    const std::array<CPoint, 13> expectedUp = {
        CPoint(0, y0),        CPoint(300 * 2 / 30, y0 - 60 * 2 / 5), CPoint(150 - 300 / 4, y0 - 60),
        CPoint(150, y0 - 60), CPoint(300 - 150 + 300 / 4, y0 - 60),  CPoint(300 - 20, y0 - 24),
        CPoint(300, y0),      CPoint(300 - 20, y0 - 60 * 3 / 10),    CPoint(150 + 300 * 5 / 16, y0 - 52),
        CPoint(150, y0 - 52), CPoint(150 - 300 * 5 / 16, y0 - 52),   CPoint(20, y0 - 18),
        CPoint(0, y0)};
    EXPECT_EQ(up, expectedUp);
    // Downward: the thinner edge comes first.
    const std::array<CPoint, 13> down = dc.TieOutline(0, 300, 2, 60, 4, nullptr);
    EXPECT_EQ(down[1], CPoint(20, y0 + 18));
    EXPECT_EQ(down[3], CPoint(150, y0 + 52));
    EXPECT_EQ(down[9], CPoint(150, y0 + 60));
    EXPECT_EQ(down[12], down[0]);
    // A record of the caller's.
    CTieShape thick;
    thick.thickness = 20;
    EXPECT_EQ(dc.TieOutline(0, 300, 2, -60, 4, &thick)[9].y, y0 - 40);
    // A tie of length 1 still closes its 13 points.
    const std::array<CPoint, 13> tiny = dc.TieOutline(10, 11, 0, -30, 0, nullptr);
    EXPECT_EQ(tiny.front(), tiny.back());
    EXPECT_EQ(tiny[6], CPoint(11, 32));
    EXPECT_FALSE(InkRect(Draw([](CScrivelDC& d) { d.DrawTieCurve(10, 11, 0, -30, 0, nullptr); })).isNull());

    EXPECT_EQ(dc.GetCurveHitRect(0, 300, 2, -60, 4), CRect(-8, y0 - 60 - 8, 308, y0 + 8));
    const QImage tie = Draw([](CScrivelDC& d) { d.DrawTieCurve(0, 300, 2, -60, 4, nullptr); });
    const CRect hit = dc.GetCurveHitRect(0, 300, 2, -60, 4);
    const QRect box(QPoint(kOrigin + dc.LogToDevX(hit.left), kOrigin + dc.LogToDevY(hit.top)),
                    QPoint(kOrigin + dc.LogToDevX(hit.right), kOrigin + dc.LogToDevY(hit.bottom)));
    EXPECT_TRUE(box.contains(InkRect(tie)));
    EXPECT_NEAR(InkRect(tie).top(), kOrigin + dc.LogToDevY(y0 - 60), 2);
}

TEST_F(Curves, SlursHitTestAndTheirRegion) {
    CScrivelDC& dc = Dc();
    const std::array<CPoint, 4> slur = {CPoint(0, 200), CPoint(100, 50), CPoint(300, 50), CPoint(400, 200)};
    // The curve's middle is at 3/4 of the way from the ends to the controls.
    EXPECT_TRUE(dc.SlurHitTest(slur, CPoint(200, 88)));
    EXPECT_TRUE(dc.SlurHitTest(slur, CPoint(200, 88 + 20)));  // within the tolerance of 4 pixels
    EXPECT_FALSE(dc.SlurHitTest(slur, CPoint(200, 160)));
    EXPECT_FALSE(dc.SlurHitTest(slur, CPoint(600, 200)));
    const std::vector<CRect> rects = dc.GetSlurRegionRects(slur);
    ASSERT_FALSE(rects.empty());
    CRect all = rects.front();
    for (const CRect& r : rects) all.UnionRect(all, r);
    // The pointed ends are thinner than a pixel for a few pixels (3 units each).
    EXPECT_NEAR(all.left, 0, 16);
    EXPECT_NEAR(all.right, 400, 16);
    EXPECT_NEAR(all.top, 88, 4);
    EXPECT_NEAR(all.bottom, 200, 16);
    const QImage ink = Draw([&](CScrivelDC& d) { d.DrawSlur(slur, nullptr); });
    EXPECT_NEAR(InkRect(ink).top(), kOrigin + dc.LogToDevY(88), 2);
    const DWORD hidden = kStateHidden;
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& d) { d.DrawSlur(slur, &hidden); })).isNull());
}

TEST_F(Curves, LineBoxesCoverTheLine) {
    // 200 long, boxes at least 20: ten steps plus one, each box twice a step.
    const std::vector<CRect> boxes = CScrivelDC::GetLineBoxes(CPoint(0, 0), CPoint(200, 100), 20);
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes[0], CRect(-10, -10, 30, 30));
    EXPECT_EQ(boxes[10], CRect(171, 80, 211, 120));
    // Never more than 25 boxes.
    EXPECT_EQ(CScrivelDC::GetLineBoxes(CPoint(0, 0), CPoint(10000, 0), 8).size(), 25u);
}

TEST_F(Curves, TrillWavesFitTheirLength) {
    CScrivelDC& dc = Dc();
    // Shorter than one period: still one period, compressed.
    std::vector<QPointF> p = dc.TrillWavePoints(0, 0, 16, 200, false);
    EXPECT_EQ(p.size(), 31u);
    // Points per further period: 12.
    for (LONG end : {1000, 2000, 4000}) {
        p = dc.TrillWavePoints(0, 0, 16, end, false);
        EXPECT_EQ((p.size() - 31) % 12, 0u) << end;
        double right = 0;
        for (const QPointF& q : p) right = std::max(right, q.x());
        EXPECT_NEAR(right, end, 40) << end;  // the turn reaches the end
    }
    EXPECT_GT(dc.TrillWavePoints(0, 0, 16, 4000, false).size(), dc.TrillWavePoints(0, 0, 16, 1000, false).size());
    // The path closes on its start.
    EXPECT_NEAR(p.front().x(), p.back().x(), 1e-6);
    EXPECT_NEAR(p.front().y(), p.back().y(), 1e-6);
    // The lead: the sign, and with an accidental its small form.
    const LONG glyph = dc.Metrics().boxes[179].Width();
    EXPECT_EQ(dc.GetTrillLeadWidth(16, false, false), glyph);
    EXPECT_EQ(dc.GetTrillLeadWidth(16, true, false), glyph + 104 + dc.Metrics().noteheadWidthLogical / 3);
    EXPECT_EQ(dc.GetTrillLeadWidth(1, true, false) - dc.GetTrillLeadWidth(16, true, false),
              dc.CueMetrics().boxes[76].Width());
    // Drawn inside its bounds.
    const QImage trill = Draw([](CScrivelDC& d) { d.DrawTrill(0, 0, 1, 900, true, false, nullptr); });
    const CRect b = dc.GetTrillBounds(0, 0, 1, 900, true, false);
    const QRect box(QPoint(kOrigin + dc.LogToDevX(b.left), kOrigin + dc.LogToDevY(b.top)),
                    QPoint(kOrigin + dc.LogToDevX(b.right), kOrigin + dc.LogToDevY(b.bottom)));
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(InkRect(trill)));
    // Without the extension the accidental stands over the sign, 80 units
    // above the baseline or, for this font's tall sign, 16 above its top.
    const CRect sign = dc.GetGlyphCellRect(0, 0, 179);
    const CRect flat = dc.CueMetrics().boxes[79];
    const CRect over = dc.GetTrillBounds(0, 0, 4, 0, false, false);
    EXPECT_EQ(over.top, std::min<LONG>(-80, sign.top - 16) - flat.Height());
    const QImage withFlat = Draw([](CScrivelDC& d) { d.DrawTrill(0, 0, 4, 0, false, false, nullptr); });
    const QImage alone = Draw([](CScrivelDC& d) { d.DrawTrill(0, 0, 16, 0, false, false, nullptr); });
    EXPECT_LT(InkRect(withFlat).top(), InkRect(alone).top() - 4);
}

TEST_F(Curves, GlissandoWavesRotateWithTheirLine) {
    CScrivelDC& dc = Dc();
    const std::vector<QPointF> right = dc.WaveLinePoints(CPoint(0, 0), CPoint(600, 0));
    const std::vector<QPointF> left = dc.WaveLinePoints(CPoint(600, 0), CPoint(0, 0));
    ASSERT_EQ(right.size(), left.size());
    // Right to left is the same wave turned half round about its start.
    for (size_t i = 1; i + 1 < right.size(); ++i) {
        EXPECT_NEAR(left[i].x(), 600 - right[i].x(), 1e-6);
        EXPECT_NEAR(left[i].y(), -right[i].y(), 1e-6);
    }
    EXPECT_EQ(right.front(), QPointF(0, 0));
    EXPECT_EQ(right.back(), QPointF(0, 0));
    // Upwards at 90 degrees: x and y swap.
    const std::vector<QPointF> up = dc.WaveLinePoints(CPoint(0, 0), CPoint(0, -600));
    EXPECT_NEAR(up[5].y(), -right[5].x(), 1e-6);
    EXPECT_FALSE(
        InkRect(Draw([](CScrivelDC& d) { d.DrawWaveLine(CPoint(0, 0), CPoint(600, 100), nullptr); })).isNull());
}

TEST_F(Curves, ArpeggiosEndAtTheirLength) {
    CScrivelDC& dc = Dc();
    const std::vector<QPointF> plain = dc.ArpeggioPoints(0, 0, 400, false);
    const std::vector<QPointF> arrow = dc.ArpeggioPoints(0, 0, 400, true);
    EXPECT_EQ(arrow.size(), plain.size() + 15);
    for (const auto* p : {&plain, &arrow}) {
        double lowest = -1e9, leftmost = 1e9;
        for (const QPointF& q : *p) lowest = std::max(lowest, q.y()), leftmost = std::min(leftmost, q.x());
        EXPECT_NEAR(lowest, 400, 1e-6);
        // The wave's left edge is at x; the arrowhead is wider than the wave.
        if (p == &plain)
            EXPECT_NEAR(leftmost, 0, 1e-6);
        else
            EXPECT_LT(leftmost, 0);
    }
    // One period more for a longer arpeggio (235 template units = 59 logical).
    EXPECT_EQ(dc.ArpeggioPoints(0, 0, 400 + 59, false).size(), plain.size() + 12);
    const QImage ink = Draw([](CScrivelDC& d) { d.DrawArpeggio(0, 0, 256, true, nullptr); });
    EXPECT_NEAR(InkRect(ink).height(), dc.LogToDevY(256), 3);
}

TEST_F(Curves, TextAlongALine) {
    CFontDescription font(nullptr, 0x20, "DejaVu Sans", 100, 400, 0);
    const QImage flat = Draw(
        [&](CScrivelDC& d) { d.DrawTextAlongLine(CPoint(0, 200), CPoint(800, 200), "gliss.", font, true, nullptr); });
    const QRect f = InkRect(flat);
    const CScrivelDC& dc = Dc();
    // Centred along the line, just above it.
    EXPECT_NEAR((f.left() + f.right()) / 2.0, kOrigin + dc.LogToDevX(400), 3);
    EXPECT_LE(f.bottom(), kOrigin + dc.LogToDevY(200) + 1);
    const QImage steep = Draw(
        [&](CScrivelDC& d) { d.DrawTextAlongLine(CPoint(0, 600), CPoint(600, 0), "gliss.", font, true, nullptr); });
    // Rising at 45 degrees the text is about as high as it is wide.
    const QRect s = InkRect(steep);
    EXPECT_NEAR(double(s.height()) / s.width(), 1.0, 0.35);
    // Opaque text clears its cell.
    const QImage opaque = Draw([&](CScrivelDC& d) {
        d.DrawStaffLines(0, 0, 5, 0, 300, nullptr);
        d.DrawTextAlongLine(CPoint(0, 300), CPoint(800, 300), "gliss.", font, false, nullptr);
    });
    EXPECT_LT(drawtest::CountPixels(opaque, qRgb(0, 0, 0)),
              drawtest::CountPixels(Draw([&](CScrivelDC& d) {
                                        d.DrawStaffLines(0, 0, 5, 0, 300, nullptr);
                                        d.DrawTextAlongLine(CPoint(0, 300), CPoint(800, 300), "gliss.", font, true,
                                                            nullptr);
                                    }),
                                    qRgb(0, 0, 0)));
}

}  // namespace
