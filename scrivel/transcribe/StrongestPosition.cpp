#include "scrivel/transcribe/StrongestPosition.h"

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

std::int32_t GetStrongestPositionBetween(const CMeterDef& meter, std::int32_t measureLength, std::int32_t a,
                                         std::int32_t b) {
    if (b > measureLength - 1) b = measureLength - 1;
    if (a >= b) return a;
    // In eighth-note meters each dotted quarter is 64 index units and each
    // eighth 16, so dotted-quarter boundaries outrank the eighths inside them.
    const bool eighths = meter.GetDenominator() == 8;
    auto index = [&](std::int32_t t) -> std::int32_t {
        if (eighths) return ((t / 720) * 4 + (t % 720) / 240) * 16 + (t % 240) / 15;
        return t / 15;
    };
    auto ticks = [&](std::int32_t i) -> std::int32_t {
        if (eighths) return (i / 64) * 720 + ((i % 64) / 16) * 240 + (i % 16) * 15;
        return i * 15;
    };
    const std::int32_t ia = a < 0 ? -1 : index(a);
    const std::int32_t ib = index(b);
    KE_CHECK(ib >= ia);
    const std::int32_t lo = ia + 1;
    const std::int32_t hi = ib;
    if (lo > hi) return ticks(lo);
    if (lo <= 0) return 0;
    // The number of the range with the most trailing zero bits: the common
    // binary prefix of the bounds followed by zeros.
    const std::uint32_t diff = static_cast<std::uint32_t>(lo ^ hi);
    if (diff == 0) return ticks(lo);
    int top = 31;
    while (!(diff & (1u << top))) --top;
    const std::int32_t best = hi & ~((std::int32_t(1) << top) - 1);
    return ticks(best);
}

}  // namespace KE
