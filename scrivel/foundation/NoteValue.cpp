/*
 * Rounds tick lengths to a grid of 15, a 128th note, and converts between lengths and their level,
 * dots and tuplet.
 */
#include "scrivel/foundation/NoteValue.h"

#include <cstdint>

#include "scrivel/foundation/Utilities.h"

namespace KE {

LONG RoundDownToGrid15(LONG n) {
    if (n < 15) return 0;
    return 15 * (LONG(1) << FloorLog2(std::uint32_t(n / 15)));
}

// Scaling by 4/3 puts the switch at three quarters of the next value: 89 gives 60, 90 gives 120.
LONG RoundToNoteGrid15(LONG n) {
    if (n < 8) return 0;
    if (n <= 14) return 15;
    return RoundDownToGrid15(LONG(std::int64_t(n) * 4 / 3));
}

LONG RoundToMultipleOf15(LONG n) { return n - ((n + 7) % 15) + 7; }

// 160 is no multiple of 3, so it becomes 480 with tuplet 3 and level 1; b is then 32, which leaves
// the level unchanged.
bool FactorTupletRatio(LONG length, LONG& level, LONG& dots, LONG& tuplet) {
    level = 0;
    dots = 0;
    tuplet = 0;
    if (length <= 0) return false;
    std::int64_t a = length;
    if (a % 3 != 0) {
        tuplet = 3;
        level = 1;
        a *= 3;
    } else if (a % 5 != 0) {
        tuplet = 5;
        level = 2;
        a *= 5;
    }
    std::int64_t b = a / 15;
    if (b % 3 == 0) {
        dots = 1;
        b = 2 * (a / 45);
    } else if (b % 7 == 0) {
        dots = 2;
        b = 4 * (a / 105);
    }
    if (b <= 0 || b > INT32_MAX) return false;
    level += 5 - FloorLog2(std::uint32_t(b));
    return a % 15 == 0 && IsPowerOfTwo(LONG(b));
}

LONG DurationFromValue(LONG base, LONG dots, LONG tuplet) {
    std::int64_t d = base;
    if (tuplet != 0) d = (std::int64_t(1) << FloorLog2(std::uint32_t(tuplet))) * base / tuplet;
    // Each dot adds half of the previous addition: 480 with two dots gives 840.
    for (LONG k = dots; k >= 1; --k) d += k < 31 ? base / (LONG(1) << k) : 0;
    return LONG(d);
}

LONG DurationFromLevel(LONG level, LONG dots, LONG tuplet) {
    LONG base = 480;
    if (level > 0)
        base = level < 31 ? 480 >> level : 0;
    else if (level < 0)
        base = -level < 22 ? 480 << -level : 0;
    return DurationFromValue(base, dots, tuplet);
}

}  // namespace KE
