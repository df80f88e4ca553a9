// Events, critical sections, threads and clocks.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/Event.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Thread.h"

namespace {

// Drives events, the critical section, the thread class and the clocks from several threads and
// checks who gets through, who waits and what stays set afterwards. The tests share no state but
// this helper, which reads the nice value of the calling thread: Linux keeps one per thread, so
// the kernel's thread id is passed, not the process id.
int ownNice() { return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))); }

TEST(Event, ManualResetStaysSignalledAndReleasesEveryWaiter) {
    CEvent e(false, true);
    EXPECT_FALSE(e.Lock(0));
    EXPECT_FALSE(e.Lock(1));

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
        e.Lock();
        ++released;
    });
    // It does not matter whether the three threads are already waiting: the signal stays set, so a
    // late one passes as well.
    e.SetEvent();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(e.Lock(0));
    EXPECT_TRUE(e.IsSignalled());
    e.ResetEvent();
    EXPECT_FALSE(e.IsSignalled());
    EXPECT_FALSE(e.Lock(0));

    CEvent initially(true, true);
    EXPECT_TRUE(initially.Lock(0));
    EXPECT_TRUE(initially.Lock(0));
}

TEST(Event, AutoResetReleasesOneWaiterPerSignal) {
    CEvent e;  // the class library's default: auto-reset
    EXPECT_FALSE(e.IsManualReset());
    e.SetEvent();
    EXPECT_TRUE(e.IsSignalled());
    EXPECT_TRUE(e.Lock(0));
    // The successful Lock above consumed the signal, so a second one finds nothing.
    EXPECT_FALSE(e.Lock(0));

    std::atomic<int> released{0};
    // clang-format off
    std::thread a([&] { e.Lock(); ++released; });
    std::thread b([&] { e.Lock(); ++released; });
    // clang-format on
    e.SetEvent();
    while (released < 1) std::this_thread::yield();
    EXPECT_FALSE(e.IsSignalled());  // the signal was used up by one waiter
    e.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(CriticalSection, OwnerMayEnterAgainOthersWait) {
    CCriticalSection cs;
    cs.Lock();
    cs.Lock();
    // Starts as true, so the false checked below must come from TryLock.
    bool otherGot = true;
    std::thread([&] { otherGot = cs.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    // Entered twice, so one Unlock leaves the count at 1 and the other thread is still kept out.
    cs.Unlock();
    std::thread([&] { otherGot = cs.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    cs.Unlock();
    std::thread([&] {
        otherGot = cs.TryLock();
        // The thread that entered must also leave. Otherwise the four threads below would wait
        // forever.
        if (otherGot) cs.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);

    int counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i) ts.emplace_back([&] {
        for (int k = 0; k < 1000; ++k) {
            std::lock_guard guard(cs);
            // A plain int on purpose: 4 threads times 1000 steps give 4000 only if the lock keeps
            // them apart.
            ++counter;
        }
    });
    for (auto& t : ts) t.join();
    EXPECT_EQ(counter, 4000);
}

TEST(Thread, RunsWithItsPriorityAndIsJoinedOnDestruction) {
    const int base = ownNice();
    CEvent go(false, true);
    // Outside the range of nice values, so a value that was never stored cannot match.
    std::atomic<int> niceInside{-100};
    std::atomic<int> niceLowered{-100};
    std::atomic<bool> done{false};
    {
        CThread t;
        EXPECT_FALSE(t.IsStarted());
        ASSERT_TRUE(t.Start(
            [&] {
                niceInside = ownNice();
                go.Lock();
                CThread::SetCurrentThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
                niceLowered = ownNice();
                done = true;
            },
            THREAD_PRIORITY_LOWEST));
        EXPECT_TRUE(t.IsStarted());
        EXPECT_FALSE(t.Start([] {}));  // still running
        EXPECT_EQ(t.GetPriority(), THREAD_PRIORITY_LOWEST);
        // Until this signal the thread waits in go.Lock, which is why the checks above surely find
        // it running.
        go.SetEvent();
    }  // the destructor waits
    EXPECT_TRUE(done);
    // From base 0 this is 10; from base 15 it is capped at 19, the highest nice value.
    EXPECT_EQ(niceInside, std::min(base + 10, 19));
    // Raising is a hint the system may refuse; going from lowest to below normal is a raise.
    EXPECT_TRUE(niceLowered == std::min(base + 5, 19) || niceLowered == std::min(base + 10, 19));
    EXPECT_EQ(ownNice(), base);  // the starting thread is untouched

    CThread again;
    std::atomic<int> runs{0};
    ASSERT_TRUE(again.Start([&] { ++runs; }));
    again.Join();
    // A joined thread object can be started again, and a further Join with nothing running returns
    // at once.
    ASSERT_TRUE(again.Start([&] { ++runs; }));
    again.Join();
    again.Join();
    EXPECT_EQ(runs, 2);
}

TEST(Clock, ManualClockMovesOnlyWhenToldAndWrapsLikeTheSystemTime) {
    CManualClock clock(100);
    const CClock& c = clock;
    EXPECT_EQ(c.Now(), 100u);
    clock.Advance(250);
    EXPECT_EQ(c.Now(), 350u);
    clock.Set(0xFFFFFFF0u);
    clock.Advance(0x20);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    EXPECT_EQ(c.Now(), 0x10u);

    DWORD a = timeGetTime();
    DWORD b = CClock::System().Now();
    // The unsigned difference is right across a wrap: from 0xFFFFFFFF to 1 it is 2. A step back
    // would give a value in the upper half.
    EXPECT_LT(DWORD(b - a), 0x80000000u);  // never goes back
}

}  // namespace
