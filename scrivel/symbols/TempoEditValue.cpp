/*
 * Loads the tempo in force at a score location into the record and passes it between record and
 * dialog field, with a range check on the way back.
 */
#include "scrivel/symbols/TempoEditValue.h"

#include <cstdint>

#include "scrivel/foundation/Location.h"
#include "scrivel/song/Conductor.h"

namespace KE {

namespace {

// a x b / c rounded to the nearest integer, halves away from zero; c 0 gives -1.
LONG MultiplyDivide(LONG a, LONG b, LONG c) {
    if (c == 0) return -1;
    const std::int64_t p = std::int64_t(a) * b;
    const std::int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t q = ((p < 0 ? -p : p) + half) / (c < 0 ? -c : c);
    return LONG(negative ? -q : q);
}

}  // namespace

void CTempoEditValue::SetFromLocation(const CConductor& conductor, const CLocation& location) {
    m_beatUnit = conductor.GetTempoBeatTicks(location.m_measure);
    const LONG t = conductor.GetTempoAtTick(conductor.GetTickOfLocation(location), 0, nullptr, nullptr);
    if (t <= 0 || m_beatUnit <= 0) return;
    // t is microseconds per quarter note, and 480 ticks make a quarter. With t 500000 and a beat
    // of 720 ticks, 120 quarters per minute become 120 x 480 / 720 = 80 beats.
    m_tempo = MultiplyDivide((60000000 + t / 2) / t, 480, m_beatUnit);
}

bool CTempoEditValue::Exchange(LONG& field, bool saving, bool skip) {
    if (!saving) {
        field = m_tempo;
        return true;
    }
    if (!skip && (field < m_minimum || field > m_maximum)) return false;
    m_tempo = field;
    return true;
}

}  // namespace KE
