#pragma once
// Walks the conductor's tempo map to convert between ticks and elapsed time
// (units of 10 microseconds), under a tempo scale and across the jumps of a
// played repeat structure. Advances forward cheaply; going back resets it.
// Time counts from tick 0; before the first tempo event the default tempo
// holds. Times are 64-bit: a few hours of play overflow 32 bits.
#include <cstdint>

namespace KE {

// A time in milliseconds that does not fit the 32-bit fields that hold it.
constexpr std::int32_t kTimeOutOfRangeError = 17242;

class CTrack;
class CConductor;
class CLocation;
class CEventStream;
class CEventTempo;

// A jump of the repeat structure: its played tick, the song tick it continues
// at, and the song tick where the stretch that follows ends.
struct STempoJump {
    std::int32_t playedTick = 0;
    std::int32_t continueTick = 0;
    std::int32_t stretchEnd = 0;
};

class CTempoContext {
public:
    static constexpr std::int32_t kNoTick = 0x3fffffff;

    // A conductor without event stream is an internal error.
    CTempoContext(const CTrack* conductor, double scale);
    // The same over a stream of tempo events.
    CTempoContext(const CEventStream* stream, double scale);

    void Reset();
    // Inline within the current tempo (every note of an imported file asks).
    std::int64_t TicksToTime(std::int32_t playedTick) {
        const std::int64_t tick = std::int64_t(playedTick) + m_offset;
        const std::int64_t span = tick - m_segmentTick;
        if (span >= 0 && (tick < m_nextTick || !m_pNext || m_nextTick >= m_limitTick))
            return m_segmentTime + spanTime(span, m_tempo);
        return ticksToTimeMoving(tick);
    }
    // Raises kTimeOutOfRangeError when the milliseconds do not fit 32 bits.
    std::int32_t TicksToMs(std::int32_t playedTick) {
        const std::int64_t ms = TicksToTime(playedTick) / 100;
        if (ms > INT32_MAX || ms < INT32_MIN) raiseTimeOutOfRange();
        return std::int32_t(ms);
    }
    // Ticks beyond the 32-bit range are clamped to it.
    std::int32_t TimeToTicks(std::int64_t time, bool mayRewind, bool toPlayed);
    std::int32_t MsToTicks(std::int32_t ms, bool mayRewind, bool toPlayed);
    void ChangeScale(double scale, std::int32_t tick);
    void Jump(const STempoJump& jump);
    // While events are built in order (recording, import).
    void AppendTempo(CEventTempo* tempo);
    void SetNext(CEventTempo* tempo);

    std::int32_t GetTempo() const { return m_tempo; }
    double GetScale() const { return m_scale; }

private:
    // TicksToTime across tempo changes, or back to the start.
    std::int64_t ticksToTimeMoving(std::int64_t tick);
    [[noreturn]] static void raiseTimeOutOfRange();
    void init(const CEventStream* stream);
    // Moves to the next tempo event (tick and time at its start).
    void applyNext();
    std::int32_t scaled(std::int32_t tempo) const;
    // ticks × tempo / 4800, truncated, split so that no product leaves 64 bits
    // (both parts truncate towards zero the same way as the whole). Spans of
    // 32-bit ticks (every note of an import asks) multiply within 64 bits:
    // one division instead of three, the same result.
    static std::int64_t spanTime(std::int64_t ticks, std::int32_t tempo) {
        constexpr std::int64_t kNear = std::int64_t(1) << 32;
        if (ticks < kNear && ticks > -kNear) return ticks * tempo / 4800;
        return ticks / 4800 * tempo + ticks % 4800 * tempo / 4800;
    }
    static std::int64_t spanTicks(std::int64_t time, std::int32_t tempo);

    CEventTempo* m_pFirst = nullptr;
    CEventTempo* m_pNext = nullptr;
    // Song ticks; 64-bit as played ticks plus a jump's offset may pass the 32-bit range.
    std::int64_t m_segmentTick = 0;
    std::int64_t m_nextTick = kNoTick;
    // Where the map's time starts: tick 0, or the first tempo event when it lies before 0.
    std::int32_t m_firstTick = 0;
    std::int32_t m_offset = 0;
    std::int64_t m_segmentTime = 0;
    std::int64_t m_nextTime = 0;
    std::int32_t m_tempo = 500000;
    double m_scale = 1.0;
    std::int32_t m_scaleChanged = 0;
    std::int32_t m_jumped = 0;
    std::int32_t m_limitTick = kNoTick;
};

// The conductor's conversions between song locations and milliseconds, each
// with a fresh context at scale 1.0.
std::int32_t GetTimeMsAt(const CConductor* conductor, const CLocation& location);
// The location of the tick the milliseconds give (tick 0 for negative results).
CLocation GetLocationAtMs(const CConductor* conductor, std::int32_t ms);
// The location ms milliseconds later (earlier for negative ms); before the
// song's start gives the before-start location.
CLocation OffsetLocationByMs(const CConductor* conductor, const CLocation& location, std::int32_t ms);

}  // namespace KE
