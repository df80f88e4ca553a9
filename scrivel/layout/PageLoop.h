#pragma once
// CPageLoop: the layout loop of a re-pagination job on the worker thread:
// page after page, it keeps an old page whole where nothing before or in it
// changed, or fills a new page with systems, and tells the job after each page
// (which sets first-pages-ready and honours a stop request).
#include <memory>

#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/score/RepaginationJob.h"

namespace KE {

class CLayoutHooks;
class CPage;
class CPageLayoutState;
class CStaffArrangement;

class CPageLoop : public CPageLayouter {
public:
    // Null hooks lay out without symbols.
    CPageLoop(CStaffArrangement* part, const CRepaginationOptions& options, CLayoutHooks* hooks);
    ~CPageLoop() override;

    void LayOutPages(CRepaginationJob& job) override;

private:
    // The old page that begins at the measure, when it can be kept; `rebuild`
    // when it is kept but its systems must be rebuilt.
    CPage* tryReusePage(CPageLayoutState& state, LONG first, LONG contentWidth, bool& rebuild);

    CStaffArrangement* m_part;
    CRepaginationOptions m_options;
    CLayoutHooks* m_hooks;
};

}  // namespace KE
