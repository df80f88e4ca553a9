#include "scrivel/events/TempoContext.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/Location.h"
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

std::int32_t CTempoContext::spanTime(std::int64_t ticks, std::int32_t tempo) {
    return std::int32_t(ticks * tempo / 4800);
}

void CTempoContext::Reset() {
    if (m_pFirst) {
        m_segmentTick = m_firstTick = m_pFirst->GetTick();
        m_segmentTime = 0;
        m_tempo = scaled(m_pFirst->GetTempo());
        m_pNext = m_pFirst;
        m_nextTick = m_pFirst->GetTick();
        m_nextTime = 0;
    } else {
        m_segmentTick = 0;
        m_firstTick = 0;
        m_tempo = 500000;
        m_segmentTime = 0;
        m_pNext = nullptr;
        m_nextTick = kNoTick;
        m_nextTime = 0;
    }
}

void CTempoContext::applyNext() {
    CEventTempo* e = m_pNext;
    m_segmentTick = m_nextTick;
    m_segmentTime = m_nextTime;
    m_tempo = scaled(e->GetTempo());
    m_pNext = static_cast<CEventTempo*>(e->FindNextOfClass(RUNTIME_CLASS(CEventTempo)));
    if (m_pNext) {
        m_nextTick = m_pNext->GetTick();
        m_nextTime = m_segmentTime + spanTime(std::int64_t(m_nextTick) - m_segmentTick, m_tempo);
    } else {
        m_nextTick = kNoTick;
    }
}

std::int32_t CTempoContext::TicksToTime(std::int32_t playedTick) {
    const std::int32_t tick = playedTick + m_offset;
    if (tick < m_segmentTick && m_pFirst && !m_scaleChanged && !m_jumped) Reset();
    while (m_pNext && tick >= m_nextTick && m_nextTick < m_limitTick) applyNext();
    return m_segmentTime + spanTime(std::int64_t(tick) - m_segmentTick, m_tempo);
}

std::int32_t CTempoContext::TimeToTicks(std::int32_t time, bool mayRewind, bool toPlayed) {
    if (mayRewind && time < m_segmentTime && !m_scaleChanged && !m_jumped) Reset();
    while (m_pNext && time >= m_nextTime && m_nextTick < m_limitTick) applyNext();
    std::int32_t tick = m_segmentTick + std::int32_t((std::int64_t(time) - m_segmentTime) * 4800 / m_tempo);
    return toPlayed ? tick - m_offset : tick;
}

std::int32_t CTempoContext::MsToTicks(std::int32_t ms, bool mayRewind, bool toPlayed) {
    std::int64_t time = std::int64_t(ms) * 100;
    if (time > 2147483647) time = 2147483647;
    if (time < -2147483647) time = -2147483647;
    return TimeToTicks(std::int32_t(time), mayRewind, toPlayed);
}

void CTempoContext::ChangeScale(double scale, std::int32_t tick) {
    KE_CHECK(scale > 0.0);
    const std::int32_t time = TicksToTime(tick);
    double tempo = double(m_tempo) * scale / m_scale;
    KE_CHECK(tempo >= 1.0 && tempo < 2147483647.0);
    m_segmentTime = time;
    m_tempo = std::int32_t(tempo);
    m_segmentTick = tick + m_offset;
    if (m_pNext) m_nextTime = m_segmentTime + spanTime(std::int64_t(m_nextTick) - m_segmentTick, m_tempo);
    m_scale = scale;
    if (tick != m_firstTick) m_scaleChanged = 1;
}

void CTempoContext::Jump(const STempoJump& jump) {
    const std::int32_t time = TicksToTime(jump.playedTick);
    const std::int32_t tempoBefore = m_tempo;
    m_offset = jump.continueTick - jump.playedTick;
    Reset();
    CEventTempo* source = nullptr;
    CEventTempo* e = m_pFirst;
    while (e && e->GetTick() < jump.continueTick && e->GetTick() <= jump.stretchEnd) {
        m_limitTick = jump.stretchEnd;
        source = e;
        e = static_cast<CEventTempo*>(e->FindNextOfClass(RUNTIME_CLASS(CEventTempo)));
    }
    m_pNext = e;
    m_segmentTick = jump.continueTick;
    m_tempo = source ? scaled(source->GetTempo()) : tempoBefore;
    m_segmentTime = time;
    if (m_pNext) {
        m_nextTick = m_pNext->GetTick();
        m_nextTime = time + spanTime(std::int64_t(m_nextTick) - jump.continueTick, m_tempo);
    } else {
        m_nextTick = kNoTick;
    }
    m_jumped = 1;
}

void CTempoContext::AppendTempo(CEventTempo* tempo) {
    if (!tempo) return;
    if (!m_pFirst) {
        m_pFirst = tempo;
        Reset();
        return;
    }
    SetNext(tempo);
}

void CTempoContext::SetNext(CEventTempo* tempo) {
    m_pNext = tempo;
    if (tempo) {
        m_nextTick = tempo->GetTick();
        m_nextTime = m_segmentTime + spanTime(std::int64_t(m_nextTick) - m_segmentTick, m_tempo);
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
    const std::int64_t time = std::int64_t(context.TicksToMs(conductor->GetTickOfLocation(location))) + ms;
    if (time < 0) return CLocation(0, CSlice(kSliceBeforeStart, 5));
    CTempoContext fresh(conductor, 1.0);
    const std::int32_t tick = fresh.MsToTicks(std::int32_t(std::min<std::int64_t>(time, 21474836)), false, false);
    if (tick < 0) return CLocation(0, CSlice(kSliceBeforeStart, 5));
    return conductor->GetLocationOfTick(tick);
}

}  // namespace KE
