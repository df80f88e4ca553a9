#include "scrivel/score/RepaginationJob.h"

#include <vector>

#include "platform/core/MessageTarget.h"
#include "platform/core/Thread.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/RepaginationSync.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"

namespace KE {

CRepaginationJob::CRepaginationJob(CScore* score, std::unique_ptr<CPageLayouter> layouter,
                                   std::unique_ptr<COndrelDC> dc, HWND view, LONG neededMeasure)
    : m_score(score),
      m_sync(score->GetSync()),
      m_layouter(std::move(layouter)),
      m_dc(std::move(dc)),
      m_view(view),
      m_neededMeasure(neededMeasure) {
    m_sync->m_stopRequested.ResetEvent();
    m_sync->m_running.SetEvent();
    m_sync->m_finished.ResetEvent();
    m_sync->m_runStarted = true;
    m_sync->m_cutShort = false;
}

CRepaginationJob::~CRepaginationJob() = default;

void RepaginationThreadProc(CRepaginationJob& job) {
    // A failed run still ends as every run ends, so that nobody waits forever;
    // its error is kept for the user interface and the pages it built go.
    std::shared_ptr<COndrelException> failure;
    try {
        job.m_score->RunRepagination(job);
    } catch (const COndrelException& e) {
        failure = std::make_shared<COndrelException>(e);
    } catch (const std::exception& e) {
        failure = std::make_shared<COndrelException>(kInternalErrorCode, e.what(), "");
    } catch (...) {
        failure = std::make_shared<COndrelException>(kInternalErrorCode, "Page layout failed", "");
    }
    {
        std::lock_guard lock(job.m_sync->m_pageLock);
        job.m_sync->m_failure = failure;
    }
    if (failure) {
        try {
            job.FreeBuiltPages();
        } catch (...) {
        }
    }
    job.m_sync->m_firstPagesReady.SetEvent();

    // The copy and its leftover old pages go before the run is reported
    // finished: once finished is set the user interface may change the song
    // that those pages still refer to. Their cells still hang in the vertical
    // measures the new pages took over, so no page may be drawn meanwhile.
    try {
        if (job.m_copy) {
            CScore* copy = job.m_copy;
            copy->WithNoPageInUse([copy] { copy->DeleteAllPages(true, false); });
            delete job.m_copy;
            job.m_copy = nullptr;
        }
    } catch (...) {
    }
    job.m_dc.reset();
    job.m_layouter.reset();

    // A stop request that arrives while the run ends counts as a stop: the
    // view that asked for it gets no message for this run.
    bool stopped = !failure && (job.m_stopped || job.m_sync->m_stopRequested.IsSignalled());
    job.m_sync->m_cutShort = job.m_stopped;
    if (!stopped && job.m_view && IsWindow(job.m_view))
        PostMessage(job.m_view, kMsgRepaginationFinished, failure ? kRepaginationFailed : 0, 0);
    job.m_sync->m_running.ResetEvent();
    job.m_sync->m_finished.SetEvent();
}

void CRepaginationJob::TakeOldPages() {
    if (!m_copy) m_copy = m_score->MakeLayoutCopy();
}

void CRepaginationJob::WaitToReusePage(CScorePage* page) { m_score->WaitUntilPageNotBusy(page); }

void CRepaginationJob::ReuseOldPage(CScorePage* page) {
    WaitToReusePage(page);
    page->m_reused = true;
    m_score->AppendPage(page);
}

bool CRepaginationJob::PageDone(bool holdsNeededMeasure) {
    if (m_sync->m_stopRequested.IsSignalled() && m_sync->m_firstPagesReady.IsSignalled()) {
        if (m_copy) m_score->MergeBackOldPages(*m_copy);
        m_stopped = true;
        return false;
    }
    if (holdsNeededMeasure) SetFirstPagesReady();
    return true;
}

void CRepaginationJob::SetFirstPagesReady() {
    if (m_firstPagesSignalled) return;
    m_firstPagesSignalled = true;
    m_sync->m_firstPagesReady.SetEvent();
    // The rest of the song is laid out in the background.
    CThread::SetCurrentThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
}

void CRepaginationJob::FreeBuiltPages() {
    // The user interface may be drawing any of them.
    std::vector<CScorePage*> reused;
    m_score->WithNoPageInUse([&] {
        for (LONG i = 0; CScorePage* page = m_score->GetPage(i); ++i)
            if (page->m_reused) reused.push_back(page);
        // Old pages it reused leave the score alive and go with the layout copy.
        m_score->DeleteAllPages(true, false);
    });
    for (CScorePage* page : reused) page->m_reused = false;
}

}  // namespace KE
