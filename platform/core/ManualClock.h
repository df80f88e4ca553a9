#pragma once
// A clock that moves only when told to: for tests of timing code.
#include <atomic>

#include "platform/core/Clock.h"

class CManualClock final : public CClock {
public:
    explicit CManualClock(DWORD start = 0) : m_now(start) {}
    DWORD Now() const override { return m_now.load(); }
    void Set(DWORD ms) { m_now = ms; }
    void Advance(DWORD ms) { m_now += ms; }

private:
    std::atomic<DWORD> m_now;
};
