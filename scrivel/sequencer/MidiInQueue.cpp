/*
 * Carries incoming MIDI messages from one writing thread to one reading thread through a fixed
 * ring. Bytes are packed into a word, filtered, stamped in ticks and written to the slot at
 * m_write; only then is m_count raised, which hands the slot to the reader. RemoveEntry copies the
 * slot at m_read and lowers m_count, which hands it back.
 */
#include "scrivel/sequencer/MidiInQueue.h"

#include "scrivel/events/TempoContext.h"

namespace KE {

CMidiInQueue::CMidiInQueue() = default;

CMidiInQueue::CMidiInQueue(const CTrack* conductor, double scale) { SetTiming(conductor, scale, 0); }

CMidiInQueue::~CMidiInQueue() = default;

void CMidiInQueue::SetTiming(const CTrack* conductor, double scale, std::int32_t largestDelay) {
    std::lock_guard guard(m_timingLock);
    // Without a conductor there is no context, and add then stamps its entries with tick 0.
    m_timing = conductor ? std::make_unique<CTempoContext>(conductor, scale > 0.0 ? scale : 1.0) : nullptr;
    m_largestDelay = largestDelay;
}

void CMidiInQueue::ChangeTempoScale(double scale, std::int32_t tick) {
    std::lock_guard guard(m_timingLock);
    if (m_timing && scale > 0.0) m_timing->ChangeScale(scale, tick);
}

bool CMidiInQueue::AddShortMessage(UINT kind, DWORD message, std::int32_t timeMs) {
    if (kind != kShortData) return false;
    // Clock, start, stop, active sensing and the other real-time bytes are
    // not part of a performance.
    if ((message & 0xff) >= 0xf8) return false;
    return add(message, 0, timeMs);
}

bool CMidiInQueue::AddInputMessage(const unsigned char* bytes, std::size_t count, std::int32_t timeMs) {
    const DWORD message = PackShortMessage(bytes, count);
    // 0 can stand for a refusal because a packed message holds a status byte of at least 0x80.
    return message != 0 && AddShortMessage(kShortData, message, timeMs);
}

bool CMidiInQueue::AddLongMessage(DWORD message, DWORD value, std::int32_t timeMs) {
    return add(message, value, timeMs);
}

bool CMidiInQueue::add(DWORD message, DWORD extra, std::int32_t timeMs) {
    if (m_count.load(std::memory_order_acquire) >= kSize) {
        m_overflow.store(true, std::memory_order_release);
        return false;
    }
    SEntry& entry = m_entries[size_t(m_write)];
    {
        // The input's own context only moves forward: times arrive in order.
        std::lock_guard guard(m_timingLock);
        // A message passed in at 500 with a start of 2000 is converted as time 2500.
        entry.tick = m_timing ? m_timing->MsToTicks(timeMs + m_startMs, false, false) : 0;
    }
    entry.message = message;
    entry.extra = extra;
    m_write = (m_write + 1) % kSize;
    // Release: the reader sees the entry before it sees the count.
    m_count.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool CMidiInQueue::RemoveEntry(std::int32_t& tick, DWORD& message, DWORD& extra) {
    if (m_count.load(std::memory_order_acquire) <= 0) return false;
    const SEntry& entry = m_entries[size_t(m_read)];
    tick = entry.tick;
    message = entry.message;
    extra = entry.extra;
    m_read = (m_read + 1) % kSize;
    // Lowered only after the copy: from here on the writer may overwrite the slot.
    m_count.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

DWORD CMidiInQueue::PackShortMessage(const unsigned char* bytes, std::size_t count) {
    if (!bytes || count == 0 || count > 3 || bytes[0] < 0x80 || bytes[0] == 0xf0 || bytes[0] == 0xf7) return 0;
    // The status goes into the lowest byte: 0x90 0x3c 0x40 becomes 0x403c90.
    DWORD message = bytes[0];
    if (count > 1) message |= DWORD(bytes[1] & 0x7f) << 8;
    if (count > 2) message |= DWORD(bytes[2] & 0x7f) << 16;
    return message;
}

}  // namespace KE
