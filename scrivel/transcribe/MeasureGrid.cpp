/*
 * Copies measures into three parallel vectors of starts, meters and lengths, and converts between
 * absolute ticks and measure positions with them. Past the stored measures the last meter and
 * length repeat, and an empty grid counts in 4/4 from tick 0, so lookups by measure work for any
 * index from 0 up. A tick becomes a position by finding its measure and subtracting that measure's
 * start; Offset goes through the absolute tick and back.
 */
#include "scrivel/transcribe/MeasureGrid.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"

namespace KE {

namespace {
const CMeterDef kDefaultMeter(4, 4);
}

CMeasureGrid::CMeasureGrid(const CConductor* conductor) {
    const int n = conductor ? conductor->GetMeasureCount() : 0;
    for (int i = 0; i < n; ++i) {
        const CConductorMeasure* m = conductor->GetMeasureAt(i);
        KE_CHECK(m);
        m_starts.push_back(m->GetStartTick());
        m_meters.push_back(m->GetMeter());
        // At least 1 tick, because GetMeasureOfTick divides by the last length and Normalise's
        // loops only advance when each length is positive.
        m_lengths.push_back(std::max<std::int32_t>(1, m->GetLengthTicks()));
    }
}

CMeasureGrid::CMeasureGrid(const std::vector<CMeterDef>& meters) {
    std::int32_t t = 0;
    for (const CMeterDef& m : meters) {
        m_starts.push_back(t);
        m_meters.push_back(m);
        m_lengths.push_back(std::max<std::int32_t>(1, m.GetMeasureTicks()));
        t += m_lengths.back();
    }
}

std::int32_t CMeasureGrid::GetStartTick(int measure) const {
    KE_CHECK(measure >= 0);
    if (measure < GetStoredCount()) return m_starts[measure];
    if (m_starts.empty()) return measure * kDefaultMeter.GetMeasureTicks();
    // With three stored measures of 1920 ticks, measure 5 starts at 3840 + (5 - 3 + 1) * 1920 =
    // 9600. The product is formed in 64 bits and capped, since a far index could exceed 32.
    const std::int64_t t = std::int64_t(m_starts.back()) +
                           std::int64_t(measure - GetStoredCount() + 1) * m_lengths.back();
    return static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
}

const CMeterDef& CMeasureGrid::GetMeter(int measure) const {
    KE_CHECK(measure >= 0);
    if (m_meters.empty()) return kDefaultMeter;
    return m_meters[std::min(measure, GetStoredCount() - 1)];
}

std::int32_t CMeasureGrid::GetLength(int measure) const {
    KE_CHECK(measure >= 0);
    if (m_lengths.empty()) return kDefaultMeter.GetMeasureTicks();
    return m_lengths[std::min(measure, GetStoredCount() - 1)];
}

int CMeasureGrid::GetMeasureOfTick(std::int32_t tick) const {
    if (tick <= 0) return 0;
    if (m_starts.empty()) return tick / kDefaultMeter.GetMeasureTicks();
    const std::int32_t lastEnd = m_starts.back() + m_lengths.back();
    if (tick >= lastEnd) return GetStoredCount() + (tick - lastEnd) / m_lengths.back();
    // The first start after the tick is one measure too far, so a tick exactly on a barline
    // belongs to the measure beginning there.
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), tick);
    return static_cast<int>(it - m_starts.begin()) - 1;
}

bool CMeasureGrid::StartsWithPickup() const {
    const int count = GetStoredCount();
    if (count < 2 || m_lengths[0] >= m_lengths[1]) return false;
    // A closing bar that completes the first one is the pickup's other part.
    const int last = count - 1;
    // Bars of 2/4, 4/4, 4/4, 2/4 are closed: 960 + 960 = 1920. The closing bar is then left out of
    // the search for a return of the first meter, which would otherwise rule the pickup out.
    const bool closed = last >= 2 && m_meters[last] == m_meters[0] && m_lengths[0] + m_lengths[last] == m_lengths[1];
    const auto end = m_meters.begin() + (closed ? last : count);
    if (std::any_of(m_meters.begin() + 1, end, [&](const CMeterDef& m) { return m == m_meters[0]; })) return false;
    if (closed || 2 * m_lengths[0] <= m_lengths[1]) return true;
    // A full bar of another meter holds whole beats of the next (6/8 before
    // 9/8); four eighths before 6/8 do not.
    const LONG beat = m_meters[1].GetMainBeatTicks();
    return beat > 0 && m_lengths[0] % beat != 0;
}

SMeasurePos CMeasureGrid::GetPosOfTick(std::int32_t tick) const {
    if (tick < 0) tick = 0;
    const int m = GetMeasureOfTick(tick);
    return SMeasurePos(m, tick - GetStartTick(m));
}

std::int64_t CMeasureGrid::GetTickOfPos(const SMeasurePos& pos) const {
    return std::int64_t(GetStartTick(pos.measure)) + pos.tick;
}

SMeasurePos CMeasureGrid::Normalise(const SMeasurePos& pos) const {
    SMeasurePos p = pos;
    // Each step uses the length of the measure being crossed, so mixed meters carry correctly. In
    // 4/4, (2, -100) becomes (1, 1820); what would fall before tick 0 stops at 0. An undefined
    // position fails GetLength's check.
    while (p.tick >= GetLength(p.measure)) {
        p.tick -= GetLength(p.measure);
        ++p.measure;
    }
    while (p.tick < 0 && p.measure > 0) {
        --p.measure;
        p.tick += GetLength(p.measure);
    }
    if (p.tick < 0) p.tick = 0;
    return p;
}

SMeasurePos CMeasureGrid::Offset(const SMeasurePos& pos, std::int32_t ticks) const {
    const std::int64_t t = GetTickOfPos(pos) + ticks;
    return GetPosOfTick(static_cast<std::int32_t>(std::clamp<std::int64_t>(t, 0, INT32_MAX)));
}

}  // namespace KE
