/*
 * Holds a page's place in the score, its measure range and its busy flag, and answers the
 * questions about bounds and location that any drawn object gets. The system walk and the measure
 * lookup give null here and are there to be overridden. A page without a score still works: it has
 * empty bounds and changes its busy flag without a lock.
 */
#include "scrivel/score/ScorePage.h"

#include <algorithm>

#include "scrivel/foundation/Location.h"
#include "scrivel/score/Score.h"

namespace KE {

IMPLEMENT_DYNAMIC(CScorePage, COndrel)

CScorePage::CScorePage(CScore* score, LONG pageIndex, LONG firstMeasure)
    : m_score(score), m_pageIndex(pageIndex), m_firstMeasure(firstMeasure) {}

void CScorePage::SetBusy(bool on) {
    if (!m_score) {
        m_busy = on;
        return;
    }
    // Event and flag change under one lock, so code holding that lock finds them in agreement.
    m_score->EnterPageLock();
    m_score->SetPageInUseEvent(on);
    m_busy = on;
    m_score->LeavePageLock();
}

void CScorePage::RemoveRepaginatedMeasures(LONG count) {
    if (count <= 0) return;
    // Dropping 2 from a page of 6 measures starting at 5 leaves 4 starting at 7.
    SetMeasures(m_firstMeasure + count, std::max<LONG>(0, m_measureCount - count));
}

COndrel* CScorePage::GetFirstSystem(LONG& position) const {
    position = 0;
    return nullptr;
}

COndrel* CScorePage::GetNextSystem(LONG&) const { return nullptr; }

COndrel* CScorePage::FindMeasure(COndrel*, LONG) const { return nullptr; }

void CScorePage::SetHighlightState(bool on, bool) { SetFlags(kOndrelPageHighlight, on ? kFlagsSet : kFlagsClear); }

COndrel* CScorePage::GetParent() const { return m_score; }

void CScorePage::GetOffset(CPoint& offset) const { offset = CPoint(0, 0); }

void CScorePage::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    bounds = m_score ? CRect(0, 0, m_score->GetPageWidth(), m_score->GetPageHeight()) : CRect();
}

bool CScorePage::GetLocation(CLocation& location) const {
    location.InitAtMeasureStart(m_firstMeasure);
    return true;
}

}  // namespace KE
