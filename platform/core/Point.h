/*
 * Point arithmetic on two coordinates. The compound operators change the point through Offset,
 * while the binary ones return a new value and leave both operands alone.
 */
#pragma once
// A Windows point.
#include "platform/core/Size.h"
#include "platform/core/Types.h"

class CPoint {
public:
    LONG x = 0;
    LONG y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(LONG px, LONG py) : x(px), y(py) {}
    // Explicit, so that a size is not silently taken for a point.
    constexpr explicit CPoint(CSize s) : x(s.cx), y(s.cy) {}

    constexpr void SetPoint(LONG px, LONG py) {
        x = px;
        y = py;
    }
    constexpr void Offset(LONG dx, LONG dy) {
        x += dx;
        y += dy;
    }
    constexpr void Offset(CPoint p) { Offset(p.x, p.y); }
    constexpr void Offset(CSize s) { Offset(s.cx, s.cy); }

    constexpr bool operator==(const CPoint&) const = default;
    constexpr CPoint& operator+=(CSize s) {
        Offset(s);
        return *this;
    }
    constexpr CPoint& operator-=(CSize s) {
        Offset(-s.cx, -s.cy);
        return *this;
    }
    constexpr CPoint& operator+=(CPoint p) {
        Offset(p);
        return *this;
    }
    constexpr CPoint& operator-=(CPoint p) {
        // Subtracts by offsetting with the negated coordinates.
        Offset(-p.x, -p.y);
        return *this;
    }
    constexpr CPoint operator+(CSize s) const { return {x + s.cx, y + s.cy}; }
    constexpr CPoint operator-(CSize s) const { return {x - s.cx, y - s.cy}; }
    constexpr CPoint operator+(CPoint p) const { return {x + p.x, y + p.y}; }
    // The difference of two points is a distance, hence a size: (10, 7) - (4, 2) gives (6, 5).
    // Subtracting a size gives a point instead.
    constexpr CSize operator-(CPoint p) const { return {x - p.x, y - p.y}; }
    constexpr CPoint operator-() const { return {-x, -y}; }
};
