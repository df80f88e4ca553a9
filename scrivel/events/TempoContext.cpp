/*
 * Converts ticks to time and back by walking the tempo events segment by segment. The start tick
 * and start time of the current segment are the base for each span; applyNext moves that base to
 * the pending event, and SetNext works out when the one after it falls due. Played ticks become
 * song ticks by adding m_offset, which Jump sets. Queries move this shared state forward, so their
 * order matters: going back takes a Reset, which the conversions no longer do once ChangeScale or
 * Jump has placed the base.
 */
#include "scrivel/events/TempoContext.h"

#include <algorithm>
#include <cstdint>

#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"

namespace KE {

CTempoContext::CTempoContext(const CTrack* conductor, double scale) : m_scale(scale) {
    KE_CHECK(conductor && conductor->GetEventStream());
    init(conductor->GetEventStream());
}

CTempoContext::CTempoContext(const CEventStream* stream, double scale) : m_scale(scale) {
    KE_CHECK(stream);
    init(stream);
}

void CTempoContext::init(const CEventStream* stream) {
    m_pFirst = static_cast<CEventTempo*>(stream->FindFirstOfClass(RUNTIME_CLASS(CEventTempo)));
    Reset();
}

std::int32_t CTempoContext::scaled(std::int32_t tempo) const {
    KE_CHECK(tempo > 0);
    if (m_scale == 1.0) return tempo;
    double v = double(tempo) * m_scale;
    KE_CHECK(v >= 1.0 && v < 2147483647.0);
    return std::int32_t(v);
}

// time × 4800 / tempo, truncated; clamped far beyond any 32-bit tick first.
std::int64_t CTempoContext::spanTicks(std::int64_t time, std::int32_t tempo) {
    constexpr std::int64_t kFar = std::int64_t(1) << 34;
    const std::int64_t whole = time / tempo;
    if (whole > kFar) return kFar * 4800;
    if (whole < -kFar) return -kFar * 4800;
    // Quotient and remainder are converted apart so that time × 4800 is never formed as a whole:
    // 1060000 at tempo 500000 gives 2 × 4800 + 60000 × 4800 / 500000 = 10176 ticks.
    return whole * 4800 + time % tempo * 4800 / tempo;
}

void CTempoContext::Reset() {
    // Time counts from tick 0 at the default tempo until the first tempo event.
    m_segmentTick = 0;
    m_segmentTime = 0;
    m_tempo = scaled(kDefaultTempo);
    m_pNext = nullptr;
    m_nextTick = kNoTick;
    m_nextTime = 0;
    m_firstTick = 0;
    if (!m_pFirst) return;
    SetNext(m_pFirst);
    // A first event at or before tick 0 starts the map itself.
    if (m_pFirst->GetTick() <= 0) {
        m_segmentTick = m_nextTick;
        // SetNext has just timed this event from tick 0 at the default tempo; zeroing that makes
        // applyNext start the map at time 0 on the event itself.
        m_nextTime = 0;
        m_firstTick = m_pFirst->GetTick();
        applyNext();
    }
}

void CTempoContext::applyNext() {
    CEventTempo* e = m_pNext;
    m_segmentTick = m_nextTick;
    m_segmentTime = m_nextTime;
    m_tempo = scaled(e->GetTempo());
    SetNext(static_cast<CEventTempo*>(e->FindNextOfClass(RUNTIME_CLASS(CEventTempo))));
}

std::int64_t CTempoContext::ticksToTimeMoving(std::int64_t tick) {
    // After a scale change or a jump the map alone cannot reproduce the base, so there is no
    // rewind; an earlier tick is then extrapolated backwards with a negative span.
    if (tick < m_segmentTick && !m_scaleChanged && !m_jumped) Reset();
    while (m_pNext && tick >= m_nextTick && m_nextTick < m_limitTick) applyNext();
    return m_segmentTime + spanTime(tick - m_segmentTick, m_tempo);
}

void CTempoContext::raiseTimeOutOfRange() {
    RaiseEngineError(kTimeOutOfRangeError, "The song is too long: its time from the start no longer fits",
                     "Times of more than 596 hours cannot be held.");
}

std::int32_t CTempoContext::TimeToTicks(std::int64_t time, bool mayRewind, bool toPlayed) {
    if (mayRewind && time < m_segmentTime && !m_scaleChanged && !m_jumped) Reset();
    while (m_pNext && time >= m_nextTime && m_nextTick < m_limitTick) applyNext();
    std::int64_t tick = m_segmentTick + spanTicks(time - m_segmentTime, m_tempo);
    if (toPlayed) tick -= m_offset;
    return std::int32_t(std::clamp<std::int64_t>(tick, INT32_MIN, INT32_MAX));
}

std::int32_t CTempoContext::MsToTicks(std::int32_t ms, bool mayRewind, bool toPlayed) {
    return TimeToTicks(std::int64_t(ms) * 100, mayRewind, toPlayed);
}

void CTempoContext::ChangeScale(double scale, std::int32_t tick) {
    KE_CHECK(scale > 0.0);
    // Must come first: it measures the time under the old scale and moves the walk on to the
    // segment holding the tick, so that m_tempo below is the one in effect there.
    const std::int64_t time = TicksToTime(tick);
    // The new scale replaces the old one instead of stacking on it: 500000 at scale 1.0 becomes
    // 750000 at 1.5, then 1000000 at 2.0.
    double tempo = double(m_tempo) * scale / m_scale;
    KE_CHECK(tempo >= 1.0 && tempo < 2147483647.0);
    m_segmentTime = time;
    m_tempo = std::int32_t(tempo);
    m_segmentTick = std::int64_t(tick) + m_offset;
    if (m_pNext) m_nextTime = m_segmentTime + spanTime(m_nextTick - m_segmentTick, m_tempo);
    m_scale = scale;
    // At the map's start a reset gives the same times under the new scale.
    if (tick != m_firstTick) m_scaleChanged = 1;
}

void CTempoContext::Jump(const STempoJump& jump) {
    // Taken before m_offset changes, since the played tick still belongs to the old stretch;
    // elapsed time runs on across the jump.
    const std::int64_t time = TicksToTime(jump.playedTick);
    m_offset = jump.continueTick - jump.playedTick;
    Reset();
    CEventTempo* source = nullptr;
    CEventTempo* e = m_pFirst;
    while (e && e->GetTick() < jump.continueTick && e->GetTick() <= jump.stretchEnd) {
        m_limitTick = jump.stretchEnd;
        source = e;
        e = static_cast<CEventTempo*>(e->FindNextOfClass(RUNTIME_CLASS(CEventTempo)));
    }
    m_segmentTick = jump.continueTick;
    // Before the first tempo event the default tempo holds, as it does from the start.
    m_tempo = source ? scaled(source->GetTempo()) : scaled(kDefaultTempo);
    m_segmentTime = time;
    // Times the next event from the segment tick, tempo and time, so those three have to be set
    // before this call.
    SetNext(e);
    m_jumped = 1;
}

void CTempoContext::AppendTempo(CEventTempo* tempo) {
    if (!tempo) return;
    if (!m_pFirst) {
        m_pFirst = tempo;
        Reset();
        return;
    }
    // This replaces the pending event, so the walk must have passed that one before another is
    // appended.
    SetNext(tempo);
}

void CTempoContext::SetNext(CEventTempo* tempo) {
    m_pNext = tempo;
    if (tempo) {
        m_nextTick = tempo->GetTick();
        m_nextTime = m_segmentTime + spanTime(m_nextTick - m_segmentTick, m_tempo);
    } else {
        m_nextTick = kNoTick;
    }
}

std::int32_t GetTimeMsAt(const CConductor* conductor, const CLocation& location) {
    CTempoContext context(conductor, 1.0);
    return context.TicksToMs(conductor->GetTickOfLocation(location));
}

CLocation GetLocationAtMs(const CConductor* conductor, std::int32_t ms) {
    CTempoContext context(conductor, 1.0);
    std::int32_t tick = context.MsToTicks(ms, false, false);
    return conductor->GetLocationOfTick(tick < 0 ? 0 : tick);
}

CLocation OffsetLocationByMs(const CConductor* conductor, const CLocation& location, std::int32_t ms) {
    CTempoContext context(conductor, 1.0);
    const std::int64_t time = context.TicksToTime(conductor->GetTickOfLocation(location)) / 100 + ms;
    if (time < 0) return CLocation(0, CSlice(kSliceBeforeStart, 5));
    // With mayRewind false the first context, already at the location, would not go back for a
    // negative ms. From 2000 ms, -500 gives 150000 units, or 1440 ticks at tempo 500000.
    CTempoContext fresh(conductor, 1.0);
    const std::int32_t tick = fresh.TimeToTicks(time * 100, false, false);
    if (tick < 0) return CLocation(0, CSlice(kSliceBeforeStart, 5));
    return conductor->GetLocationOfTick(tick);
}

}  // namespace KE
