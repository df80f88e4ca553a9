#pragma once
// A written position as the transcription steps compute with it: a measure
// index and a tick offset inside that measure (480 per quarter). Tuplet
// positions of the grids the quantiser uses are whole ticks, so the offset is
// exact; ToLocation gives the song's own location for it.
#include <cstdint>

#include "scrivel/foundation/Location.h"

namespace KE {

struct SMeasurePos {
    std::int32_t measure = -1;  // -1: undefined
    std::int32_t tick = 0;

    SMeasurePos() = default;
    SMeasurePos(std::int32_t m, std::int32_t t) : measure(m), tick(t) {}

    bool IsDefined() const { return measure >= 0; }
    static SMeasurePos Undefined() { return SMeasurePos(); }
    CLocation ToLocation() const { return CLocation(measure, CSlice::FromTicks(tick)); }

    friend bool operator==(const SMeasurePos& a, const SMeasurePos& b) {
        return a.measure == b.measure && a.tick == b.tick;
    }
    friend bool operator!=(const SMeasurePos& a, const SMeasurePos& b) { return !(a == b); }
    friend bool operator<(const SMeasurePos& a, const SMeasurePos& b) {
        return a.measure != b.measure ? a.measure < b.measure : a.tick < b.tick;
    }
    friend bool operator>(const SMeasurePos& a, const SMeasurePos& b) { return b < a; }
    friend bool operator<=(const SMeasurePos& a, const SMeasurePos& b) { return !(b < a); }
    friend bool operator>=(const SMeasurePos& a, const SMeasurePos& b) { return !(a < b); }
};

}  // namespace KE
