/*
 * Holds a pair of signed 32-bit lengths with componentwise arithmetic that also works in constant
 * expressions.
 */
#pragma once
// A Windows extent: cx wide, cy high.
#include "platform/core/Types.h"

class CSize {
public:
    LONG cx = 0;
    LONG cy = 0;

    constexpr CSize() = default;
    constexpr CSize(LONG x, LONG y) : cx(x), cy(y) {}

    constexpr void SetSize(LONG x, LONG y) {
        cx = x;
        cy = y;
    }

    constexpr bool operator==(const CSize&) const = default;
    constexpr CSize& operator+=(CSize s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    constexpr CSize& operator-=(CSize s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    // Nothing checks the range here or in the other operators: each result must fit a LONG, as
    // signed overflow is undefined.
    constexpr CSize operator+(CSize s) const { return {cx + s.cx, cy + s.cy}; }
    constexpr CSize operator-(CSize s) const { return {cx - s.cx, cy - s.cy}; }
    constexpr CSize operator-() const { return {-cx, -cy}; }
};
