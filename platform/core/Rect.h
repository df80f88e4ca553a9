/*
 * Rectangle arithmetic on four stored sides, with width and height derived on demand. Sides are
 * not kept in order: constructors and setters take them as given, and NormalizeRect puts them
 * right when asked. Moving goes through OffsetRect or the MoveTo methods, resizing through
 * InflateRect, and the operators are built on these and on IntersectRect and UnionRect.
 */
#pragma once
// A Windows rectangle: left and top inside, right and bottom just outside, so
// Width() is right - left. Empty when it has no width or no height.
#include "platform/core/Point.h"
#include "platform/core/Size.h"
#include "platform/core/Types.h"

class CRect {
public:
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}
    constexpr CRect(CPoint topLeft, CPoint bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Division rounds toward zero: sides 0 and 5 give 2, sides -3 and 0 give -1. The sum of the
    // two sides must fit in a LONG.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }

    // Reversed sides count as empty too, so a rectangle with right < left is empty until
    // normalized.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than empty: (5, 5, 5, 5) is empty but not null.
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // (0, 0, 10, 10) holds (9, 9) but not (10, 10), so rectangles that share an edge share no
    // point. An empty rectangle holds none.
    constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr bool EqualRect(const CRect& r) const { return *this == r; }

    constexpr void SetRect(LONG l, LONG t, LONG r, LONG b) { *this = CRect(l, t, r, b); }
    constexpr void SetRectEmpty() { *this = CRect(); }
    constexpr void CopyRect(const CRect& r) { *this = r; }

    constexpr void OffsetRect(LONG dx, LONG dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void OffsetRect(CPoint p) { OffsetRect(p.x, p.y); }
    constexpr void OffsetRect(CSize s) { OffsetRect(s.cx, s.cy); }
    constexpr void MoveToX(LONG x) {
        // The right side goes first because Width() still needs the old left. Moving sides 10 and
        // 30 to 50 gives right 70, then left 50; the other order would lose the width.
        right = x + Width();
        left = x;
    }
    constexpr void MoveToY(LONG y) {
        // Bottom before top, for the same reason as in MoveToX.
        bottom = y + Height();
        top = y;
    }
    constexpr void MoveToXY(LONG x, LONG y) {
        MoveToX(x);
        MoveToY(y);
    }
    constexpr void MoveToXY(CPoint p) { MoveToXY(p.x, p.y); }

    // Each side moves outward, so the width grows by twice dx: (10, 10, 20, 20) inflated by 2 and
    // 3 becomes (8, 7, 22, 23).
    constexpr void InflateRect(LONG dx, LONG dy) {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    constexpr void InflateRect(CSize s) { InflateRect(s.cx, s.cy); }
    constexpr void InflateRect(LONG l, LONG t, LONG r, LONG b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // The fields of `by` are amounts for the four sides, not a position.
    constexpr void InflateRect(const CRect& by) { InflateRect(by.left, by.top, by.right, by.bottom); }
    // Too large an amount makes the sides cross: a width of 10 deflated by 6 becomes -2, which
    // counts as empty.
    constexpr void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    constexpr void DeflateRect(CSize s) { InflateRect(-s.cx, -s.cy); }
    constexpr void DeflateRect(LONG l, LONG t, LONG r, LONG b) { InflateRect(-l, -t, -r, -b); }
    constexpr void DeflateRect(const CRect& by) { DeflateRect(by.left, by.top, by.right, by.bottom); }

    // Swaps the sides when left > right or top > bottom.
    constexpr void NormalizeRect() {
        // The two axes are handled separately, so one pair may be swapped and the other left.
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }

    // The common part of a and b; an empty result becomes (0, 0, 0, 0) and gives false.
    constexpr bool IntersectRect(const CRect& a, const CRect& b) {
        // Takes the larger left and top and the smaller right and bottom: (0, 0, 10, 10) and (5,
        // 5, 20, 20) give (5, 5, 10, 10). Built in a local so that `a` or `b` may be this
        // rectangle, as in operator&=.
        CRect r(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
                a.bottom < b.bottom ? a.bottom : b.bottom);
        // Rectangles that merely touch end here: sides 0 to 10 and 10 to 20 give left 10 and right
        // 10.
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // The smallest rectangle holding both; empty rectangles do not count. Both
    // empty: (0, 0, 0, 0) and false.
    constexpr bool UnionRect(const CRect& a, const CRect& b) {
        if (a.IsRectEmpty() && b.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        // Without this, an empty (0, 0, 0, 0) would stretch the result to the origin; joined with
        // (5, 5, 8, 8) it gives just (5, 5, 8, 8).
        if (a.IsRectEmpty()) {
            *this = b;
            return true;
        }
        if (b.IsRectEmpty()) {
            *this = a;
            return true;
        }
        *this = CRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                      a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
        return true;
    }

    // Compares the sides, so two empty rectangles at different places are not equal.
    constexpr bool operator==(const CRect&) const = default;
    constexpr CRect& operator+=(CPoint p) {
        OffsetRect(p);
        return *this;
    }
    constexpr CRect& operator+=(CSize s) {
        OffsetRect(s);
        return *this;
    }
    constexpr CRect& operator-=(CPoint p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    constexpr CRect& operator-=(CSize s) {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    constexpr CRect& operator&=(const CRect& r) {
        // The result is not passed on; with no overlap this rectangle becomes (0, 0, 0, 0), which
        // the caller can test with IsRectEmpty.
        IntersectRect(*this, r);
        return *this;
    }
    constexpr CRect& operator|=(const CRect& r) {
        // Starting from a default rectangle, repeated use gathers the bounds of all that was
        // added.
        UnionRect(*this, r);
        return *this;
    }
    constexpr CRect operator+(CPoint p) const {
        CRect r(*this);
        r += p;
        return r;
    }
    constexpr CRect operator-(CPoint p) const {
        CRect r(*this);
        r -= p;
        return r;
    }
    constexpr CRect operator&(const CRect& b) const {
        CRect r;
        r.IntersectRect(*this, b);
        return r;
    }
    constexpr CRect operator|(const CRect& b) const {
        CRect r;
        r.UnionRect(*this, b);
        return r;
    }
};
