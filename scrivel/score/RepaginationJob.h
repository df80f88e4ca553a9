#pragma once
// CRepaginationJob: the record a score hands to its re-pagination worker, and
// the worker's side of the protocol with the user-interface thread. The
// worker's procedure (RepaginationThreadProc) makes the layout copy, runs the
// score's page loop (CScore::RunRepagination, which reaches the layout through
// CPageLayouter), and always signals the end of the run, also after a failure.
// Meanwhile the job tells the loop when to stop and waits for pages the user
// interface is using.
#include <memory>

#include "platform/core/Types.h"

struct HWND__;
using HWND = HWND__*;

namespace KE {

class COndrelDC;
class CRepaginationJob;
class CRepaginationSync;
class CScore;
class CScorePage;

// Posted to the view when a run ends other than by a stop request; wParam is
// kRepaginationFailed when the run failed (the score keeps the error).
constexpr UINT kMsgRepaginationFinished = 24124;
constexpr WPARAM kRepaginationFailed = 1;

// The layout loop that a run drives on the worker thread.
class CPageLayouter {
public:
    virtual ~CPageLayouter() = default;
    // Lays the pages out into the job's score, reusing old pages of the job's
    // layout copy through ReuseOldPage. After each page it calls PageDone and
    // returns as soon as that answers false.
    virtual void LayOutPages(CRepaginationJob& job) = 0;
};

class CRepaginationJob {
public:
    // Building the job resets stop requested, sets running and resets finished.
    CRepaginationJob(CScore* score, std::unique_ptr<CPageLayouter> layouter, std::unique_ptr<COndrelDC> dc, HWND view,
                     LONG neededMeasure);
    CRepaginationJob(const CRepaginationJob&) = delete;
    CRepaginationJob& operator=(const CRepaginationJob&) = delete;
    ~CRepaginationJob();

    CScore* GetScore() const { return m_score; }
    CPageLayouter* GetLayouter() const { return m_layouter.get(); }
    // Moves the score's pages into the layout copy, which holds them as the
    // old pages while the run lasts.
    void TakeOldPages();
    CScore* GetLayoutCopy() const { return m_copy; }
    COndrelDC* GetDC() const { return m_dc.get(); }
    LONG GetNeededMeasure() const { return m_neededMeasure; }
    HWND GetView() const { return m_view; }

    // Waits, when the user interface uses the page, until it frees it.
    void WaitToReusePage(CScorePage* page);
    // Moves an old page of the layout copy to the end of the score.
    void ReuseOldPage(CScorePage* page);
    // After each completed page. Sets first pages ready once the page that holds
    // the needed measure is done; answers false when the run must end on a stop
    // request (the remaining old pages are then handed back to the score).
    bool PageDone(bool holdsNeededMeasure);
    void SetFirstPagesReady();
    bool EndedOnStop() const { return m_stopped; }

private:
    friend void RepaginationThreadProc(CRepaginationJob& job);

    // A failed run frees the pages it appended (old pages it reused included).
    void FreeBuiltPages();

    CScore* m_score;
    std::shared_ptr<CRepaginationSync> m_sync;
    std::unique_ptr<CPageLayouter> m_layouter;
    std::unique_ptr<COndrelDC> m_dc;
    HWND m_view;
    LONG m_neededMeasure;
    CScore* m_copy = nullptr;
    bool m_firstPagesSignalled = false;
    bool m_stopped = false;
};

// The worker thread's procedure: the whole run of the job, ending with its
// signals. The caller keeps the job until it returns.
void RepaginationThreadProc(CRepaginationJob& job);

}  // namespace KE
