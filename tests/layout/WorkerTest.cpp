// The re-pagination worker on its thread: the first pages before the rest, a
// stop request honoured before an edit, one finished message per run, and a
// failed run reported as a failure with its pages freed. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <thread>

#include "LayoutFixture.h"
#include "platform/core/Event.h"
#include "platform/core/MessageReceiver.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/score/RepaginationSync.h"

namespace layouttest {
namespace {

// Holds the worker after a page, or fails it there.
class GateHooks : public CLayoutHooks {
public:
    void RebuildPageTexts(CPage&, bool, CLayoutDC*) override {
        int n = m_pages++;
        if (n == m_throwAt) RaiseEngineError(4711, "The layout failed on purpose.", "");
        if (n == m_blockAt) {
            m_blocked.SetEvent();
            m_release.Lock();
        }
    }
    std::atomic<int> m_pages{0};
    int m_blockAt = -1;
    int m_throwAt = -1;
    CEvent m_blocked{false, true};
    CEvent m_release{false, true};
};

std::string g_hostMessage;
int RecordHostMessage(int code, void* data) {
    if (code == kHostShowMessage) g_hostMessage = static_cast<const char*>(data);
    return 0;
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        m_fx.Engrave(0, 120);
    }
    void Start(LONG needed) {
        CRepaginationRequest request;
        request.hooks = &m_hooks;
        request.view = m_receiver.GetSafeHwnd();
        request.neededMeasure = needed;
        RepaginateScore(m_fx.Score(), std::make_unique<FakeLayoutDC>(), request);
    }
    void Deliver() { QCoreApplication::sendPostedEvents(&m_receiver); }
    CRepaginationSync& Sync() { return *m_fx.Score().GetSync(); }

    LayoutFixture m_fx{2, 120};
    GateHooks m_hooks;
    int m_finished = 0;
    int m_failed = 0;
    CMessageReceiver m_receiver{[this](UINT message, WPARAM w, LPARAM) {
        if (message != kMsgRepaginationFinished) return;
        if (w == kRepaginationFailed)
            ++m_failed;
        else
            ++m_finished;
    }};
};

TEST_F(Worker, TheFirstPagesAreReadyBeforeTheRest) {
    m_hooks.m_blockAt = 1;  // the worker waits after filling its second page
    Start(2);
    // The page that holds the needed measure is there; the worker goes on.
    ASSERT_GE(m_fx.Score().GetPageCount(), 1);
    EXPECT_NE(m_fx.Score().FindPageOfMeasure(2), nullptr);
    ASSERT_TRUE(m_hooks.m_blocked.Lock());
    EXPECT_TRUE(m_fx.Score().IsLayoutThreadRunning());
    EXPECT_EQ(m_fx.Score().GetPageCount(), 1);
    m_hooks.m_release.SetEvent();
    m_fx.Score().WaitForLayout();
    EXPECT_GT(m_fx.Score().GetPageCount(), 2);
    EXPECT_EQ(m_fx.Score().GetLastMeasureIndex(), 119);
    Deliver();
    EXPECT_EQ(m_finished, 1);

    // A second run posts its own message, once.
    Start(kAllMeasures);
    m_fx.Score().WaitForLayout();
    Deliver();
    EXPECT_EQ(m_finished, 2);
    EXPECT_EQ(m_failed, 0);
}

TEST_F(Worker, AnEditStopsTheWorkerFirst) {
    m_hooks.m_blockAt = 1;
    Start(0);
    ASSERT_TRUE(m_hooks.m_blocked.Lock());
    // The edit's stop request is honoured after the page in hand.
    std::thread releaser([this] {
        while (!Sync().m_stopRequested.IsSignalled()) std::this_thread::yield();
        m_hooks.m_release.SetEvent();
    });
    m_fx.Score().BeginEdit("Edit", 0, false);
    releaser.join();
    EXPECT_FALSE(m_fx.Score().IsLayoutThreadRunning());
    EXPECT_TRUE(Sync().m_finished.IsSignalled());
    EXPECT_FALSE(Sync().m_stopRequested.IsSignalled());
    // Two laid-out pages, then what is left of the old layout (here the engraved
    // measures) handed back from the measure after them.
    ASSERT_EQ(m_fx.Score().GetPageCount(), 3);
    EXPECT_EQ(m_fx.Score().GetPage(2)->GetFirstMeasure(), m_fx.Score().GetPage(1)->GetLastMeasure() + 1);
    EXPECT_EQ(m_fx.Score().GetLastMeasureIndex(), 119);
    EXPECT_TRUE(WasLayoutCutShort(m_fx.Score()));
    m_fx.Score().EndEdit(0, false);
    Deliver();
    EXPECT_EQ(m_finished, 0);
    EXPECT_EQ(m_failed, 0);

    // The next run lays the pages out as one that was never stopped.
    m_hooks.m_blockAt = -1;
    Start(0);
    m_fx.Score().WaitForLayout();
    EXPECT_FALSE(WasLayoutCutShort(m_fx.Score()));
    LayoutFixture whole{2, 120};
    whole.Engrave(0, 120);
    whole.LayOut({}, kAllMeasures, &m_hooks);
    EXPECT_EQ(m_fx.SystemRanges(), whole.SystemRanges());
    EXPECT_EQ(m_fx.PageRanges(), whole.PageRanges());
}

TEST_F(Worker, AFailedRunFreesItsPagesAndSaysSo) {
    m_hooks.m_throwAt = 2;
    Start(0);
    m_fx.Score().WaitForLayout();
    EXPECT_EQ(m_fx.Score().GetPageCount(), 0);
    EXPECT_FALSE(m_fx.Score().IsLayoutThreadRunning());
    Deliver();
    EXPECT_EQ(m_finished, 0);
    EXPECT_EQ(m_failed, 1);
    SetEngineHostCallback(&RecordHostMessage);
    EXPECT_TRUE(ReportLayoutFailure(m_fx.Score()));
    SetEngineHostCallback(nullptr);
    EXPECT_EQ(g_hostMessage, "The layout failed on purpose.");
    EXPECT_FALSE(ReportLayoutFailure(m_fx.Score()));
}

TEST_F(Worker, NothingStartsWhileSuspended) {
    m_fx.Score().SuspendLayout(true);
    Start(kAllMeasures);
    EXPECT_FALSE(m_fx.Score().IsLayoutThreadRunning());
    m_fx.Score().SuspendLayout(false);
    Start(kAllMeasures);
    m_fx.Score().WaitForLayout();
    EXPECT_EQ(m_fx.Score().GetLastMeasureIndex(), 119);
}

}  // namespace
}  // namespace layouttest
