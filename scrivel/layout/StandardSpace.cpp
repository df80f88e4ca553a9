/*
 * Looks up horizontal space in two fixed tables, one by duration in ticks and one by the exact
 * position of a column before or after a measure's notes. Both lookups put the stored value
 * through the same percentage scaling; a duration can also be raised to a minimum.
 */
#include "scrivel/layout/StandardSpace.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// The stored spaces are used at 90 %: a narrower engraving than the table's
// designers had in mind, kept as the program always drew it.
constexpr LONG Used(LONG stored) { return stored * 90 / 100; }

struct DurationRow {
    LONG ticks;
    LONG space;
};

// Rows must stay in ascending ticks, since the lookup stops at the first one that is long enough.
// 100 ticks take the 120 row: 128 * 90 / 100 = 115, and at 150 % that becomes 172.
constexpr DurationRow kDurations[] = {
    {0, Used(0)},     {60, Used(96)},   {90, Used(112)},  {120, Used(128)}, {180, Used(144)},  {240, Used(160)},
    {360, Used(192)}, {480, Used(224)}, {720, Used(272)}, {960, Used(304)}, {1440, Used(384)}, {100000, Used(464)},
};

struct SentinelRow {
    LONG num;
    LONG den;
    LONG space;
};

constexpr SentinelRow kSentinels[] = {
    {kSliceBeforeStart, 5, Used(0)},   {kSliceBeforeStart, 10, Used(32)}, {kSliceBeforeStart, 20, Used(24)},
    {kSliceBeforeStart, 30, Used(48)}, {kSliceBeforeStart, 40, Used(24)}, {kSliceBeforeStart, 50, Used(96)},
    {kSliceBeforeStart, 60, Used(64)}, {kSliceAfterEnd, 90, Used(0)},
};

LONG Scaled(LONG space, LONG percent) {
    return percent == 100 ? space : static_cast<LONG>(static_cast<std::int64_t>(space) * percent / 100);
}

const SentinelRow* FindSentinel(const CSlice& position) {
    for (const SentinelRow& row : kSentinels)
        if (row.num == position.m_num && row.den == position.m_den) return &row;
    return nullptr;
}

}  // namespace

LONG StandardSpaceForDuration(LONG ticks, LONG percent, const CMinimumSpace& minimum) {
    // Starting on the last row gives a duration beyond 100000 ticks a space too.
    const DurationRow* row = &kDurations[std::size(kDurations) - 1];
    for (const DurationRow& r : kDurations) {
        if (r.ticks >= ticks) {
            row = &r;
            break;
        }
    }
    LONG space = Scaled(row->space, percent);
    if (minimum.numerator > 0) {
        LONG least;
        // A zero denominator must not reach the division; the ticks themselves then serve as the
        // bound, or the numerator when there are none.
        if (minimum.denominator == 0)
            least = ticks != 0 ? ticks : minimum.numerator;
        else
            least = static_cast<LONG>(static_cast<std::int64_t>(ticks) * minimum.numerator / minimum.denominator);
        space = std::max(space, least);
    }
    return space;
}

LONG StandardSpaceForSentinel(const CSlice& position, LONG percent) {
    const SentinelRow* row = FindSentinel(position);
    if (!row) KE_INTERNAL_ERROR();
    return Scaled(row->space, percent);
}

bool IsSpacedSentinel(const CSlice& position) { return FindSentinel(position) != nullptr; }

}  // namespace KE
