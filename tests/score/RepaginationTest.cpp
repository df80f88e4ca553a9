// Re-pagination coordination with a fake layout loop on the worker thread: the
// events, the stop protocol, the finished message, failures, the suspend
// counter and pages the user interface is using.
#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <memory>

#include "ScoreFakes.h"
#include "platform/core/Event.h"
#include "platform/core/MessageReceiver.h"
#include "scrivel/score/RepaginationSync.h"

namespace scoretest {
namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_score";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Lays out pages of ten measures each, reusing the old pages it is told to.
class FakeLayouter : public CPageLayouter {
public:
    struct Plan {
        int pages = 3;
        // After the page that holds the needed measure, wait for a stop request
        // and then complete one more page.
        bool waitForStop = false;
        int throwAfterPage = -1;  // raise an engine error after this page
        std::vector<int> reuse;   // old pages (by index in the copy) to reuse, in order
        std::atomic<bool>* reusing = nullptr;
        std::atomic<bool>* reused = nullptr;
        CEvent* inBackground = nullptr;
        std::atomic<int>* calls = nullptr;
        CEvent* holdAtEnd = nullptr;  // the run waits for it after its last page
    };
    explicit FakeLayouter(Plan& plan) : m_plan(plan) {}

    void LayOutPages(CRepaginationJob& job) override {
        if (m_plan.calls) ++*m_plan.calls;
        CScore* score = job.GetScore();
        for (int i = 0; i < m_plan.pages; ++i) {
            CScorePage* page;
            if (i < static_cast<int>(m_plan.reuse.size())) {
                page = job.GetLayoutCopy()->GetPage(m_plan.reuse[static_cast<size_t>(i)]);
                // The flags watch the last page reused.
                bool last = i + 1 == static_cast<int>(m_plan.reuse.size());
                if (last && m_plan.reusing) *m_plan.reusing = true;
                job.ReuseOldPage(page);
                if (last && m_plan.reused) *m_plan.reused = true;
            } else {
                page = new FakePage(score, 0, i * 10, 10);
                score->AppendPage(page);
            }
            bool holds = page->GetFirstMeasure() <= job.GetNeededMeasure() &&
                         job.GetNeededMeasure() <= page->GetLastMeasure();
            if (!job.PageDone(holds)) return;
            if (i == m_plan.throwAfterPage) RaiseEngineError(4711, "layout failed", "");
            if (holds && m_plan.waitForStop) {
                if (m_plan.inBackground) m_plan.inBackground->SetEvent();
                score->GetSync()->m_stopRequested.Lock();
                auto* extra = new FakePage(score, 0, (i + 1) * 10, 10);
                score->AppendPage(extra);
                if (!job.PageDone(false)) return;
                ADD_FAILURE() << "the run went on after a stop request";
            }
        }
        if (m_plan.holdAtEnd) m_plan.holdAtEnd->Lock();
    }

private:
    Plan& m_plan;
};

class Repagination : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        EnsureApp();
        m_song.m_score = &m_score;
    }
    void Start(FakeLayouter::Plan& plan, LONG needed) {
        m_score.Repaginate(std::make_unique<FakeLayouter>(plan), std::make_unique<RecordingDC>(),
                           m_receiver.GetSafeHwnd(), needed);
    }
    int FinishedMessages() {
        QCoreApplication::sendPostedEvents(&m_receiver);
        return m_finished;
    }
    CRepaginationSync& Sync() { return *m_score.GetSync(); }

    int m_finished = 0;
    int m_failed = 0;
    CMessageReceiver m_receiver{[this](UINT message, WPARAM w, LPARAM l) {
        if (message == kMsgRepaginationFinished && w == 0 && l == 0) ++m_finished;
        if (message == kMsgRepaginationFinished && w == kRepaginationFailed) ++m_failed;
    }};
    FakeSong m_song;
    CScore m_score{&m_song, nullptr};
};

TEST_F(Repagination, ARunEndsWithItsEventsAndOneFinishedMessage) {
    FakeLayouter::Plan plan;
    plan.pages = 3;
    Start(plan, 5);
    EXPECT_TRUE(Sync().m_firstPagesReady.IsSignalled());
    m_score.WaitForLayout();
    EXPECT_EQ(m_score.GetPageCount(), 3);
    EXPECT_EQ(m_score.GetPage(2)->GetPageIndex(), 2);
    EXPECT_FALSE(m_score.IsLayoutThreadRunning());
    EXPECT_TRUE(Sync().m_finished.IsSignalled());
    EXPECT_FALSE(Sync().m_stopRequested.IsSignalled());
    EXPECT_EQ(m_song.m_minimumMeasures, 5);
    EXPECT_EQ(m_song.m_registered, &m_score);
    EXPECT_EQ(FinishedMessages(), 1);

    // A second run lays out from the old pages, which are flagged for layout
    // and moved to the layout copy; those not reused are deleted with it.
    int before = FakePage::s_live;
    plan.pages = 2;
    plan.reuse = {0};
    Start(plan, 0);
    m_score.WaitForLayout();
    EXPECT_EQ(m_score.GetPageCount(), 2);
    EXPECT_TRUE(m_score.GetPage(0)->m_reused);
    EXPECT_TRUE(m_score.GetPage(0)->m_needsLayout);
    EXPECT_EQ(FakePage::s_live, before - 1);
    EXPECT_EQ(FinishedMessages(), 2);
}

TEST_F(Repagination, AnEditStopsTheWorkerBeforeItsTransactionAndGetsNoMessage) {
    FakeLayouter::Plan plan;
    plan.pages = 1;
    Start(plan, 0);
    m_score.WaitForLayout();
    ASSERT_EQ(FinishedMessages(), 1);

    // The old page stands after the measures the stopped run reaches, so it is
    // handed back to the score.
    m_score.GetPage(0)->SetMeasures(20, 10);
    CEvent inBackground(false, true);
    plan.pages = 3;
    plan.waitForStop = true;
    plan.inBackground = &inBackground;
    Start(plan, 5);
    inBackground.Lock();
    EXPECT_TRUE(m_score.IsLayoutThreadRunning());

    EXPECT_EQ(m_score.BeginEdit("Add Note", 7, false), 1);
    EXPECT_EQ(m_song.m_log, std::vector<std::string>{"begin Add Note 7"});  // not "while running"
    EXPECT_FALSE(m_score.IsLayoutThreadRunning());
    EXPECT_TRUE(Sync().m_finished.IsSignalled());
    EXPECT_FALSE(Sync().m_stopRequested.IsSignalled());
    EXPECT_EQ(FinishedMessages(), 1);  // none for the stopped run
    // Pages 0-9 and 10-19 laid out, then the old page 20-29 handed back.
    ASSERT_EQ(m_score.GetPageCount(), 3);
    EXPECT_EQ(m_score.GetPage(2)->GetFirstMeasure(), 20);
    EXPECT_TRUE(m_score.GetPage(2)->m_reused);
}

TEST_F(Repagination, EveryEditWrapperStopsTheWorkerFirst) {
    using Edit = std::function<void(CScore&)>;
    std::vector<std::pair<Edit, std::string>> edits = {
        {[](CScore& s) { s.BeginEdit("Cut", 1, false); }, "begin Cut 1"},
        {[](CScore& s) { s.ContinueEdit("Change Pitch", 2); }, "continue Change Pitch 2"},
        {[](CScore& s) { s.ReopenEdit(nullptr); }, "reopen"},
    };
    for (auto& [edit, expected] : edits) {
        CEvent inBackground(false, true);
        FakeLayouter::Plan plan;
        plan.waitForStop = true;
        plan.inBackground = &inBackground;
        Start(plan, 0);
        inBackground.Lock();
        m_song.m_log.clear();
        edit(m_score);
        EXPECT_EQ(m_song.m_log, std::vector<std::string>{expected});
    }
    EXPECT_EQ(FinishedMessages(), 0);

    // Ending and aborting pass straight to the song.
    m_song.m_log.clear();
    m_score.AbortEdit(3);
    m_score.EndEdit(4, true);
    EXPECT_EQ(m_song.m_log, (std::vector<std::string>{"rollback 3", "end 4 modified"}));
}

TEST_F(Repagination, AFailingRunEndsWithItsEventsAndReportsAFailure) {
    // After the first pages were ready: the pages it built go, the error stays
    // for the user interface, and the view hears of a failure, not a finish.
    FakeLayouter::Plan plan;
    plan.pages = 3;
    plan.throwAfterPage = 1;
    int before = FakePage::s_live;
    Start(plan, 0);
    m_score.WaitForLayout();
    EXPECT_EQ(m_score.GetPageCount(), 0);
    EXPECT_EQ(FakePage::s_live, before);
    EXPECT_FALSE(m_score.IsLayoutThreadRunning());
    EXPECT_EQ(FinishedMessages(), 0);
    EXPECT_EQ(m_failed, 1);
    ASSERT_TRUE(Sync().m_failure);
    EXPECT_EQ(Sync().m_failure->GetCode(), 4711);

    // Before: the waits of Repaginate and WaitForLayout still return.
    plan.throwAfterPage = 0;
    Start(plan, 25);
    m_score.WaitForLayout();
    EXPECT_TRUE(Sync().m_firstPagesReady.IsSignalled());
    EXPECT_TRUE(Sync().m_finished.IsSignalled());
    EXPECT_FALSE(m_score.IsLayoutThreadRunning());
    EXPECT_EQ(FinishedMessages(), 0);
    EXPECT_EQ(m_failed, 2);
}

TEST_F(Repagination, RequestsAreIgnoredWhileSuspended) {
    std::atomic<int> calls{0};
    FakeLayouter::Plan plan;
    plan.calls = &calls;
    m_score.SuspendLayout(true);
    Start(plan, 5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m_song.m_minimumMeasures, 0);
    EXPECT_FALSE(Sync().m_runStarted);

    m_score.SuspendLayout(false);
    m_score.SuspendLayout(false);  // never below 0
    EXPECT_EQ(m_score.GetSuspendCount(), 0);
    Start(plan, 5);
    m_score.WaitForLayout();
    EXPECT_EQ(calls, 1);
}

TEST_F(Repagination, TheWorkerWaitsForAPageTheUserInterfaceUses) {
    FakeLayouter::Plan plan;
    plan.pages = 2;
    Start(plan, 0);
    m_score.WaitForLayout();
    CScorePage* busy = m_score.GetPage(1);
    busy->SetBusy(true);
    EXPECT_FALSE(Sync().m_noPageInUse.IsSignalled());

    std::atomic<bool> reusing{false}, reused{false};
    plan.reuse = {0, 1};
    plan.reusing = &reusing;
    plan.reused = &reused;
    Start(plan, 0);  // returns once page 0 is done
    while (!reusing) std::this_thread::yield();
    EXPECT_FALSE(reused);  // held until the page is free
    EXPECT_TRUE(m_score.IsLayoutThreadRunning());

    busy->SetBusy(false);
    m_score.WaitForLayout();
    EXPECT_TRUE(reused);
    EXPECT_EQ(m_score.GetPage(1), busy);
}

// An old page whose drawn objects hang in what the new pages took over (as
// cells in vertical measures do): counts going while any page was drawn.
class RepaginationSharedOldPage : public FakePage {
public:
    RepaginationSharedOldPage(CScore* score, LONG first, std::atomic<int>& goneWhileDrawn)
        : FakePage(score, 0, first, 10), m_sync(score->GetSync()), m_goneWhileDrawn(goneWhileDrawn) {}
    ~RepaginationSharedOldPage() override {
        if (!m_sync->m_noPageInUse.IsSignalled()) ++m_goneWhileDrawn;
    }

private:
    std::shared_ptr<CRepaginationSync> m_sync;
    std::atomic<int>& m_goneWhileDrawn;
};

TEST_F(Repagination, OldPagesGoOnlyWhileNoPageIsDrawn) {
    std::atomic<int> goneWhileDrawn{0};
    const int before = FakePage::s_live;
    m_score.AppendPage(new RepaginationSharedOldPage(&m_score, 0, goneWhileDrawn));
    m_score.AppendPage(new RepaginationSharedOldPage(&m_score, 10, goneWhileDrawn));

    // The run builds a new first page and leaves both old pages over.
    CEvent holdAtEnd(false, true);
    FakeLayouter::Plan plan;
    plan.pages = 1;
    plan.holdAtEnd = &holdAtEnd;
    Start(plan, 0);
    CScorePage* shown = m_score.GetPage(0);
    if (shown) shown->SetBusy(true);  // the view draws the page it was given
    holdAtEnd.SetEvent();
    ASSERT_NE(shown, nullptr);
    // The run must not end while the drawing lasts. The look is bounded: a
    // worker that does not wait ends well within it, having deleted the old
    // pages under the drawing.
    EXPECT_FALSE(Sync().m_finished.Lock(200));
    EXPECT_EQ(FakePage::s_live, before + 3);

    shown->SetBusy(false);
    m_score.WaitForLayout();
    EXPECT_EQ(goneWhileDrawn, 0);
    EXPECT_EQ(FakePage::s_live, before + 1);
    EXPECT_EQ(m_score.GetPage(0), shown);
}

TEST_F(Repagination, ARunMakesTheHandlesOfItsScoreLookUpAgain) {
    CScore other(&m_song, nullptr);
    FakeOndrel here("here", &m_score, CRect(), CPoint(), 31);
    FakeOndrel there("there", &other, CRect(), CPoint(), 32);
    std::unique_ptr<COndrelPtr> mine(here.CreatePtr()), theirs(there.CreatePtr());
    ASSERT_EQ(mine->Resolve(false), &here);
    ASSERT_EQ(theirs->Resolve(false), &there);
    FakeLayouter::Plan plan;
    plan.pages = 1;
    Start(plan, 0);
    m_score.WaitForLayout();
    // The run's pages replace the objects the handles of this score cached.
    EXPECT_EQ(mine->GetCachedObject(), nullptr);
    EXPECT_EQ(theirs->GetCachedObject(), &there);
}

TEST_F(Repagination, StoppingOrWaitingWithoutARunReturnsAtOnce) {
    EXPECT_EQ(m_score.StopLayoutThread(), 1);
    EXPECT_FALSE(Sync().m_stopRequested.IsSignalled());
    // No pages and no run pending: nothing to wait for.
    m_score.WaitForLayout();
    EXPECT_EQ(m_score.GetPageCount(), 0);
}

TEST_F(Repagination, DestroyingAScoreStopsItsWorker) {
    FakeSong song;
    int live = FakePage::s_live;
    {
        CEvent inBackground(false, true);  // outlives the worker the score stops
        CScore score(&song, nullptr);
        FakeLayouter::Plan plan;
        plan.waitForStop = true;
        plan.inBackground = &inBackground;
        score.Repaginate(std::make_unique<FakeLayouter>(plan), nullptr, nullptr, 0);
        inBackground.Lock();
    }
    EXPECT_EQ(FakePage::s_live, live);
}

TEST(ScoreLayoutCopy, SharesTheEventsAndTakesThePages) {
    FakeSong song;
    CScore score(&song, nullptr);
    score.SetPageSize(800, 1100);
    score.SetFirstShownMeasure(3);
    score.AppendPage(new FakePage(&score, 0, 3, 4));
    CScore* copy = score.MakeLayoutCopy();
    EXPECT_EQ(copy->GetParentScore(), &score);
    EXPECT_EQ(copy->GetSync(), score.GetSync());
    EXPECT_EQ(copy->GetPageCount(), 1);
    EXPECT_EQ(score.GetPageCount(), 0);
    EXPECT_EQ(copy->GetPageWidth(), 800);
    EXPECT_EQ(copy->GetFirstShownMeasure(), 3);
    EXPECT_EQ(copy->GetLastMeasureIndex(), 6);
    delete copy;  // a copy leaves the shared events alone
    EXPECT_TRUE(score.GetSync()->m_noPageInUse.IsSignalled());
}

}  // namespace
}  // namespace scoretest

namespace scoretest {
namespace {

// A score whose old pages (first, count) moved into a layout copy, as a run
// sees them, and new pages laid out over the first measures.
struct OldAndNewPages {
    OldAndNewPages(std::vector<std::pair<LONG, LONG>> old, std::vector<std::pair<LONG, LONG>> laidOut) {
        for (auto [first, count] : old) score.AppendPage(new FakePage(&score, 0, first, count));
        copy = score.MakeLayoutCopy();
        for (auto [first, count] : laidOut) score.AppendPage(new FakePage(&score, 0, first, count));
    }
    ~OldAndNewPages() {
        copy->DeleteAllPages(true, false);
        delete copy;
    }
    std::vector<std::pair<LONG, LONG>> Ranges() const {
        std::vector<std::pair<LONG, LONG>> ranges;
        for (LONG i = 0; CScorePage* page = score.GetPage(i); ++i) {
            EXPECT_EQ(page->GetPageIndex(), i);
            ranges.emplace_back(page->GetFirstMeasure(), page->GetMeasureCount());
        }
        return ranges;
    }
    FakeSong song;
    CScore score{&song, nullptr};
    CScore* copy = nullptr;
};

TEST(MergeBackOldPages, TheOldPagesAfterTheNewLayoutFollowIt) {
    using Ranges = std::vector<std::pair<LONG, LONG>>;
    struct Case {
        const char* name;
        Ranges old, laidOut, expected;
    };
    const Case cases[] = {
        {"a straddling page keeps its measures after the end",
         {{0, 15}, {15, 15}, {30, 10}},
         {{0, 10}, {10, 10}},
         {{0, 10}, {10, 10}, {20, 10}, {30, 10}}},
        {"a page that ends with the new layout stays out",
         {{0, 10}, {10, 10}, {20, 5}},
         {{0, 8}, {8, 12}},
         {{0, 8}, {8, 12}, {20, 5}}},
        {"nothing follows a new layout that reaches as far", {{0, 10}, {10, 10}}, {{0, 20}}, {{0, 20}}},
        {"before the first new page every old page follows", {{0, 10}, {10, 10}}, {}, {{0, 10}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldAndNewPages pages(c.old, c.laidOut);
        pages.score.MarkAllPagesForRelayout(true);
        pages.copy->MarkAllPagesForRelayout(true);
        pages.score.MergeBackOldPages(*pages.copy);
        EXPECT_EQ(pages.Ranges(), c.expected);
        for (LONG i = static_cast<LONG>(c.laidOut.size()); CScorePage* page = pages.score.GetPage(i); ++i)
            EXPECT_TRUE(page->m_reused);  // the copy leaves them alive
        for (LONG i = 0; CScorePage* page = pages.score.GetPage(i); ++i) EXPECT_FALSE(page->m_needsLayout);
    }
}

TEST(TryReusePage, OnlyAnOldPageThatBeginsAtTheMeasureIsOfferedToTheCheck) {
    OldAndNewPages pages({{0, 10}, {10, 10}}, {});
    int checks = 0;
    CPageReuse verdict = CPageReuse::Keep;
    auto check = [&](CScorePage&) {
        ++checks;
        return verdict;
    };
    bool rebuild = true;
    EXPECT_EQ(pages.score.TryReusePage(10, *pages.copy, check, rebuild), pages.copy->GetPage(1));
    EXPECT_FALSE(rebuild);
    verdict = CPageReuse::RebuildSystems;
    EXPECT_EQ(pages.score.TryReusePage(10, *pages.copy, check, rebuild), pages.copy->GetPage(1));
    EXPECT_TRUE(rebuild);
    verdict = CPageReuse::No;
    EXPECT_EQ(pages.score.TryReusePage(10, *pages.copy, check, rebuild), nullptr);
    EXPECT_FALSE(rebuild);
    EXPECT_EQ(checks, 3);

    // Inside a page, past the old layout, or already kept: never checked.
    EXPECT_EQ(pages.score.TryReusePage(5, *pages.copy, check, rebuild), nullptr);
    EXPECT_EQ(pages.score.TryReusePage(20, *pages.copy, check, rebuild), nullptr);
    pages.copy->GetPage(0)->m_reused = true;
    EXPECT_EQ(pages.score.TryReusePage(0, *pages.copy, check, rebuild), nullptr);
    pages.copy->GetPage(0)->m_reused = false;
    EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace scoretest
