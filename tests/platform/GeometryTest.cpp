// Points, sizes, rectangles and colours with the Windows rules.
#include <gtest/gtest.h>

#include "platform/core/Colorref.h"
#include "platform/core/QtGeometry.h"
#include "platform/core/Rect.h"

namespace {

// A rectangle covers left <= x < right and top <= y < bottom, so the width is 30 - 10 = 20 with no
// + 1.
TEST(Rect, RightAndBottomAreOutside) {
    const CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.Size(), CSize(20, 40));
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
    struct Case {
        CPoint p;
        bool inside;
    };
    // (29, 59) is the last point inside; x = 30 or y = 60 is already out.
    for (const Case& c : {Case{{10, 20}, true}, Case{{29, 59}, true}, Case{{30, 20}, false}, Case{{10, 60}, false},
                          Case{{9, 30}, false}, Case{{15, 19}, false}}) {
        EXPECT_EQ(r.PtInRect(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // With no width, not even the top left corner is inside. Empty means a width or height of zero
    // or less, while null needs all four edges to be 0.
    EXPECT_FALSE(CRect(5, 5, 5, 10).PtInRect({5, 5}));
    EXPECT_TRUE(CRect(5, 5, 5, 10).IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 4, 10).IsRectEmpty());
    EXPECT_FALSE(CRect(5, 5, 4, 10).IsRectNull());
    EXPECT_TRUE(CRect().IsRectNull());

    EXPECT_EQ(ToQRect(r), QRect(10, 20, 20, 40));
    // QRect::right() is x + width - 1, here 10 + 20 - 1 = 29. Converting back has to use the
    // width, or each round trip would lose a pixel.
    EXPECT_EQ(ToQRect(r).right(), 29);
    EXPECT_EQ(RectFromQRect(ToQRect(r)), r);
}

TEST(Rect, IntersectUnionAndNormalize) {
    struct Case {
        CRect a, b;
        bool intersects;
        CRect intersection;
        CRect unionRect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}, {0, 0, 20, 20}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}, {0, 0, 20, 10}},  // touching edges share nothing
        {{0, 0, 10, 10}, {30, 30, 40, 40}, false, {}, {0, 0, 40, 40}},
        {{0, 0, 10, 10}, {50, 50, 50, 60}, false, {}, {0, 0, 10, 10}},  // an empty rectangle does not widen a union
        {{3, 3, 3, 3}, {7, 7, 2, 2}, false, {}, {}},
    };
    for (const auto& c : cases) {
        // Both start with non-zero edges, so an empty result must be written out as zeros and not
        // just left alone.
        CRect i(1, 2, 3, 4), u(1, 2, 3, 4);
        EXPECT_EQ(i.IntersectRect(c.a, c.b), c.intersects);
        EXPECT_EQ(i, c.intersection);
        EXPECT_EQ(c.a & c.b, c.intersection);
        // The union reports false when both inputs are empty; one non-empty input is enough for
        // true.
        EXPECT_EQ(u.UnionRect(c.a, c.b), !(c.a.IsRectEmpty() && c.b.IsRectEmpty()));
        EXPECT_EQ(u, c.unionRect);
        EXPECT_EQ(c.a | c.b, c.unionRect);
    }

    CRect n(30, 40, 10, 20);
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(10, 20, 30, 40));
}

TEST(Rect, MovingAndResizing) {
    CRect r(10, 20, 30, 40);
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(15, 15, 35, 35));
    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(13, 12, 37, 38));
    r.DeflateRect(2, 3);
    EXPECT_EQ(r, CRect(15, 15, 35, 35));
    // Four amounts apply to left, top, right and bottom: 15 - 1, 15 - 2, 35 + 3, 35 + 4. The
    // two-amount form moves opposite edges by the same distance.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(14, 13, 38, 39));
    // Moving keeps the size: 38 - 14 = 24 and 39 - 13 = 26.
    r.MoveToXY(0, 0);
    EXPECT_EQ(r, CRect(0, 0, 24, 26));
    r += CPoint(1, 1);
    EXPECT_EQ(r.TopLeft(), CPoint(1, 1));
    EXPECT_EQ(r.BottomRight() - r.TopLeft(), CSize(24, 26));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));

    CPoint p(3, 4);
    p += CSize(1, 1);
    p.Offset(-1, 1);
    EXPECT_EQ(p, CPoint(3, 6));
    EXPECT_EQ(p - CPoint(1, 1), CSize(2, 5));
    EXPECT_EQ(p + CSize(1, 1), CPoint(4, 7));
    EXPECT_EQ(PointFromQPoint(ToQPoint(p)), p);
}

TEST(Colorref, RedIsTheLowByte) {
    constexpr COLORREF c = RGB(0x11, 0x22, 0x33);
    // Red 0x11 stays in bits 0 to 7, green moves up 8 bits and blue 16, so the number reads blue
    // first.
    static_assert(c == 0x332211u);
    static_assert(GetRValue(c) == 0x11 && GetGValue(c) == 0x22 && GetBValue(c) == 0x33);
}

}  // namespace
