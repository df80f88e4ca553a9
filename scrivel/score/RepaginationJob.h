#pragma once
// CRepaginationRun: one run of a score's re-pagination worker (the job record
// and the worker's side of the protocol with the user-interface thread). The
// layout loop itself is the layout's (CPageLayouter); the run makes the layout
// copy, tells the loop when to stop, waits for pages the user interface is
// using, and always signals its end, also after a failure.
#include <memory>

#include "platform/core/Types.h"

struct HWND__;
using HWND = HWND__*;

namespace KE {

class COndrelDC;
class CRepaginationRun;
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
    // Lays the pages out into the run's score, reusing old pages of the run's
    // layout copy through ReuseOldPage. After each page it calls PageDone and
    // returns as soon as that answers false.
    virtual void LayOutPages(CRepaginationRun& run) = 0;
};

class CRepaginationRun {
public:
    // Building the run resets stop requested, sets running and resets finished.
    CRepaginationRun(CScore* score, std::unique_ptr<CPageLayouter> layouter, std::unique_ptr<COndrelDC> dc, HWND view,
                     LONG neededMeasure);
    CRepaginationRun(const CRepaginationRun&) = delete;
    CRepaginationRun& operator=(const CRepaginationRun&) = delete;
    ~CRepaginationRun();

    // The worker thread's procedure: the whole run, ending with its signals.
    void Run();

    CScore* GetScore() const { return m_score; }
    // The copy that holds the score's old pages while the run lasts.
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

}  // namespace KE
