#pragma once
// A worker thread with a Windows-style priority. The priority is a hint: it
// sets the thread's nice value relative to the process, and a request the
// system refuses (raising it needs a privilege) leaves the thread as it was.
#include <functional>
#include <memory>
#include <thread>

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

class CThread {
public:
    CThread();
    // Waits for the thread to end: a thread is never left running unowned
    // (unless the thread itself destroys its CThread).
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts `body` on a new thread. False when this object's thread was
    // started before and not joined, or the system cannot start a thread.
    // An exception that leaves `body` ends the program, as on Windows.
    bool Start(std::function<void()> body, int priority = THREAD_PRIORITY_NORMAL);
    // Waits until the thread has ended; nothing when it was not started or
    // when called on the thread itself.
    void Join();
    bool IsStarted() const { return m_thread.joinable(); }

    // Applied at once when the thread runs, else when it starts. True when the
    // system took it.
    bool SetPriority(int priority);
    int GetPriority() const;
    // For a thread to change its own priority (a worker lowering itself).
    static bool SetCurrentThreadPriority(int priority);

private:
    struct State;  // shared with the running thread, so it may outlive this object
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
