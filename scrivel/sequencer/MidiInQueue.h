#pragma once
// The record queue of a recording run: the MIDI-in callback thread writes
// each incoming short message, stamped in ticks, and the user-interface
// thread takes the messages out after being told that input arrived. One
// writer and one reader: each ring position belongs to one side, and only
// the count is shared, so it is atomic and nothing here locks.
//
// The times are converted with a tempo context of the queue's own, so the
// input thread never moves the cursor of the run's timing context, which the
// timer thread advances at the same time.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/core/Types.h"

namespace KE {

class CTrack;
class CTempoContext;

class CMidiInQueue {
public:
    static constexpr int kSize = 200;
    // The message kind of short-message data (the Windows MIM_DATA value).
    static constexpr UINT kShortData = 963;

    struct SEntry {
        std::int32_t tick = 0;
        DWORD message = 0;  // status, data 1 << 8, data 2 << 16
        DWORD extra = 0;
    };

    CMidiInQueue();
    // Over the conductor's tempo map, under the run's tempo scale.
    explicit CMidiInQueue(const CTrack* conductor, double scale = 1.0);
    ~CMidiInQueue();
    CMidiInQueue(const CMidiInQueue&) = delete;
    CMidiInQueue& operator=(const CMidiInQueue&) = delete;

    // Before input starts: the timing of the run (its conductor and tempo
    // scale) and the run's largest output delay.
    void SetTiming(const CTrack* conductor, double scale, std::int32_t largestDelay);
    // The run's start time in ms; times passed in count from it.
    void SetStartMs(std::int32_t ms) { m_startMs = ms; }
    // The tempo scale changes at the song tick.
    void ChangeTempoScale(double scale, std::int32_t tick);

    // Input thread. False when the message is not short-message data, is a
    // real-time byte (clock, active sensing...), or the ring is full (then
    // the overflow flag is set).
    bool AddShortMessage(UINT kind, DWORD message, std::int32_t timeMs);
    // A message as an input port hands it over (bytes); SysEx and broken
    // messages are refused.
    bool AddInputMessage(const unsigned char* bytes, std::size_t count, std::int32_t timeMs);
    // The same for any message word, without the kind and real-time tests.
    bool AddLongMessage(DWORD message, DWORD value, std::int32_t timeMs);
    // Reader. False when empty; otherwise the oldest entry.
    bool RemoveEntry(std::int32_t& tick, DWORD& message, DWORD& extra);

    bool HasOverflowed() const { return m_overflow.load(std::memory_order_acquire); }
    int GetCount() const { return m_count.load(std::memory_order_acquire); }
    std::int32_t GetStartMs() const { return m_startMs; }
    std::int32_t GetLargestDelay() const { return m_largestDelay; }

    // The bytes of a complete short message as one message word; 0 for
    // anything that is not a short channel or system message.
    static DWORD PackShortMessage(const unsigned char* bytes, std::size_t count);

private:
    bool add(DWORD message, DWORD extra, std::int32_t timeMs);

    // Guards only the timing: a tempo scale change from the user-interface
    // thread meets the input thread's conversions.
    std::mutex m_timingLock;
    std::unique_ptr<CTempoContext> m_timing;
    std::int32_t m_startMs = 0;
    std::int32_t m_largestDelay = 0;
    std::atomic<bool> m_overflow{false};
    std::atomic<int> m_count{0};
    std::array<SEntry, kSize> m_entries{};
    int m_write = 0;  // writer only
    int m_read = 0;   // reader only
};

}  // namespace KE
