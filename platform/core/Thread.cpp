/*
 * Runs a function on its own thread and turns Windows-style priorities into nice values set for
 * that one thread. The CThread object and its worker share a State, whose lock guards the priority
 * and the kernel's thread id. The worker publishes its id before the body and clears it after, so
 * SetPriority knows whether there is a thread to act on.
 */
#include "platform/core/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace {

// The nice value of the process when it started; priorities are relative to it.
int baseNice() {
    static const int base = [] {
        // getpriority may rightly return -1, so only errno tells a failure, and it must be cleared
        // first.
        errno = 0;
        int n = ::getpriority(PRIO_PROCESS, 0);
        return errno ? 0 : n;
    }();
    return base;
}

int niceFor(int priority) {
    int offset;
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority <= THREAD_PRIORITY_LOWEST)
        offset = 10;
    else if (priority == THREAD_PRIORITY_BELOW_NORMAL)
        offset = 5;
    else if (priority == THREAD_PRIORITY_NORMAL)
        offset = 0;
    else if (priority == THREAD_PRIORITY_ABOVE_NORMAL)
        offset = -5;
    else if (priority < THREAD_PRIORITY_TIME_CRITICAL)
        offset = -10;
    else
        offset = -20;
    // A higher priority is a lower nice value. From a base of 15, LOWEST gives 25, which is cut to
    // 19.
    return std::clamp(baseNice() + offset, -20, 19);
}

// On Linux a thread id given to PRIO_PROCESS changes that thread alone.
bool applyPriority(long tid, int priority) { return ::setpriority(PRIO_PROCESS, id_t(tid), niceFor(priority)) == 0; }

long currentTid() { return long(::syscall(SYS_gettid)); }

}  // namespace

struct CThread::State {
    std::mutex lock;
    int priority = THREAD_PRIORITY_NORMAL;
    long tid = 0;  // the kernel's id while the thread runs, else 0 (ids are reused)
};

CThread::CThread() : m_state(std::make_shared<State>()) {}

CThread::~CThread() {
    // A thread cannot join itself, and destroying a std::thread that is still joinable ends the
    // program.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        Join();
}

bool CThread::Start(std::function<void()> body, int priority) {
    if (m_thread.joinable()) return false;
    baseNice();  // read on the starting thread, before any worker changes its own
    auto state = std::make_shared<State>();
    state->priority = priority;
    try {
        m_thread = std::thread([state, body = std::move(body)] {
            {
                // Released before the body runs; otherwise SetPriority and GetPriority would block
                // until the thread ended.
                std::lock_guard guard(state->lock);
                state->tid = currentTid();
                applyPriority(state->tid, state->priority);
            }
            body();
            std::lock_guard guard(state->lock);
            state->tid = 0;
        });
    } catch (const std::system_error&) {
        return false;
    }
    // Replaced only after a successful start, so a failed one leaves the former State in place.
    m_state = std::move(state);
    return true;
}

void CThread::Join() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool CThread::SetPriority(int priority) {
    std::lock_guard guard(m_state->lock);
    m_state->priority = priority;
    return m_state->tid == 0 || applyPriority(m_state->tid, priority);
}

int CThread::GetPriority() const {
    std::lock_guard guard(m_state->lock);
    return m_state->priority;
}

// Leaves State alone, so GetPriority keeps returning the recorded priority.
bool CThread::SetCurrentThreadPriority(int priority) { return applyPriority(currentTid(), priority); }
