#pragma once
// A Windows event: signalled or not; threads wait until it is signalled.
// A manual-reset event stays signalled until reset and releases every waiter;
// an auto-reset event releases one waiter and resets itself.
#include <condition_variable>
#include <mutex>

#include "platform/core/Types.h"

class CEvent {
public:
    // Defaults as the class library's: not signalled, auto-reset.
    explicit CEvent(bool initiallySignalled = false, bool manualReset = false);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Waits up to `timeoutMs` (INFINITE: no limit; 0: only looks). True when
    // the event was signalled; an auto-reset event is then reset.
    bool Lock(DWORD timeoutMs = INFINITE);
    // Whether it is signalled now, without consuming an auto-reset signal.
    bool IsSignalled() const;
    bool IsManualReset() const { return m_manual; }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled;
    const bool m_manual;
};
