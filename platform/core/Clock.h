#pragma once
// Millisecond time for timing code (playback, recording, time-outs). Code
// that measures time takes a CClock, so tests can hand it a CManualClock.
#include "platform/core/Types.h"

class CClock {
public:
    virtual ~CClock() = default;
    // Milliseconds on a monotonic clock; wraps around after 2^32 ms like the
    // Windows multimedia time, so compare readings by their difference.
    virtual DWORD Now() const = 0;

    // The system's monotonic clock.
    static const CClock& System();
};

// The system clock's reading, as the Windows multimedia function gives it.
DWORD timeGetTime();
