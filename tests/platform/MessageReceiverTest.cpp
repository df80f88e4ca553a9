// Numbered messages: delivered in order on the receiver's thread, dropped
// (and their records freed) when the receiver is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/MessageReceiver.h"

namespace {

// Posts numbered messages to a receiver through its window handle and checks whether, when and on
// which thread its handler runs. A post only queues the message; the handler runs once the
// receiver's thread takes its events, through sendPostedEvents here or the event loop of a
// QThread. The tests call ensureApp first: its static QCoreApplication is built on the first call
// and shared by the later ones, and it needs argc and argv to stay alive as long as it does.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

using Message = std::tuple<UINT, WPARAM, LPARAM>;

// Counts the records released by freeRecord instead of by a handler. The test that uses it sets it
// back to 0 first.
std::atomic<int> g_freed{0};
void freeRecord(LPARAM l) {
    delete reinterpret_cast<int*>(l);
    ++g_freed;
}

TEST(MessageReceiver, DeliversInOrderFromOtherThreads) {
    ensureApp();
    std::vector<Message> got;
    CMessageReceiver receiver([&](UINT m, WPARAM w, LPARAM l) { got.emplace_back(m, w, l); });
    HWND hwnd = receiver.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindow(hwnd));

    std::thread worker([hwnd] {
        EXPECT_TRUE(PostMessage(hwnd, 24024, 1, 0x00FF00));
        EXPECT_TRUE(PostMessage(hwnd, 24025, 500, -1));
        EXPECT_TRUE(PostMessage(hwnd, 24124, 0, 0));
    });
    worker.join();
    EXPECT_TRUE(got.empty());  // nothing runs before the receiver's thread takes its events
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(got, (std::vector<Message>{{24024, 1, 0x00FF00}, {24025, 500, -1}, {24124, 0, 0}}));
}

TEST(MessageReceiver, RunsOnTheReceiversThread) {
    ensureApp();
    QThread thread;
    thread.start();
    // Manual reset, so a signal set before the test reaches Lock is still there.
    CEvent handled(false, true);
    std::atomic<Qt::HANDLE> handledOn{nullptr};
    // On the heap, because deleteLater must delete it on the thread it is moved to.
    auto* receiver = new CMessageReceiver([&](UINT, WPARAM, LPARAM) {
        handledOn = QThread::currentThreadId();
        handled.SetEvent();
    });
    receiver->moveToThread(&thread);
    EXPECT_TRUE(PostMessage(receiver->GetSafeHwnd(), 24027, 1, 0));
    ASSERT_TRUE(handled.Lock(30000));
    EXPECT_NE(handledOn.load(), QThread::currentThreadId());

    HWND hwnd = receiver->GetSafeHwnd();
    // Asked for before quit: a finishing QThread still carries out pending deferred deletions, so
    // after wait the handle is dead.
    receiver->deleteLater();
    thread.quit();
    thread.wait();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(MessageReceiver, MessagesToAGoneReceiverAreDroppedAndFreed) {
    ensureApp();
    g_freed = 0;
    int handled = 0;
    HWND hwnd;
    {
        CMessageReceiver receiver([&](UINT, WPARAM, LPARAM l) {
            ++handled;
            delete reinterpret_cast<int*>(l);  // the receiver owns a delivered record
        });
        hwnd = receiver.GetSafeHwnd();
        EXPECT_TRUE(PostMessage(hwnd, 24025, 0, LPARAM(new int(1)), freeRecord));
        QCoreApplication::sendPostedEvents(&receiver);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(g_freed, 0);
        // Still queued when the receiver goes.
        EXPECT_TRUE(PostMessage(hwnd, 24025, 0, LPARAM(new int(2)), freeRecord));
        EXPECT_TRUE(PostMessage(hwnd, 24030, 5, 0));
    }
    // Record 2 was freed with the queue. Record 1 went to the handler, and message 24030 carried
    // no free function.
    EXPECT_EQ(g_freed, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, 24025, 0, LPARAM(new int(3)), freeRecord));
    // A refused post frees its record too, so the caller must not delete it after a false result.
    EXPECT_EQ(g_freed, 2);
    EXPECT_FALSE(PostMessage(hwnd, 24124, 0, 0));
    EXPECT_FALSE(PostMessage(nullptr, 24124, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);

    CMessageReceiver next([](UINT, WPARAM, LPARAM) {});
    EXPECT_NE(next.GetSafeHwnd(), hwnd);  // handles are not reused
}

}  // namespace
