/*
 * Keeps one flag under a mutex: SetEvent raises it and wakes waiters, and Lock sleeps until it is
 * up, then lowers it for auto-reset.
 */
#include "platform/core/Event.h"

#include <chrono>

CEvent::CEvent(bool initiallySignalled, bool manualReset) : m_signalled(initiallySignalled), m_manual(manualReset) {}

void CEvent::SetEvent() {
    {
        std::lock_guard guard(m_lock);
        m_signalled = true;
    }
    if (m_manual)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void CEvent::ResetEvent() {
    std::lock_guard guard(m_lock);
    m_signalled = false;
}

bool CEvent::Lock(DWORD timeoutMs) {
    std::unique_lock guard(m_lock);
    // Tested before sleeping and after a wake-up, so an earlier SetEvent still counts and a
    // spurious wake-up does not.
    auto ready = [this] { return m_signalled; };
    if (timeoutMs == INFINITE)
        m_changed.wait(guard, ready);
    else if (!m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    if (!m_manual) m_signalled = false;
    return true;
}

bool CEvent::IsSignalled() const {
    std::lock_guard guard(m_lock);
    return m_signalled;
}
