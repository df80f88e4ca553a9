#pragma once
// CEngraveLayoutHooks: the symbols' steps of building systems, and the
// engraved layer's: the staff groups the conductor stores, and, once a
// system's measures have their places, every beam fitted to its stems and
// every tie arched against its heads.
#include <mutex>

#include "scrivel/symbols/SymbolLayoutHooks.h"

namespace KE {

class CMeasureEngravingPass;
class CWaitingRests;

class CEngraveLayoutHooks : public CSymbolLayoutHooks {
public:
    CEngraveLayoutHooks() = default;
    // With the rests an engraving pass left waiting (they must outlive the layout).
    explicit CEngraveLayoutHooks(CWaitingRests* waiting) : m_waiting(waiting) {}
    // A system that makes its measures on demand draws the rests of the
    // measures of nothing it made for the staves it shows from what the pass
    // decided for them (the pass must outlive the layout). A window's system
    // builds those of a resting staff when something asks for its measures:
    // the hooks and the pass must then outlive the systems.
    void DrawRestsFrom(const CMeasureEngravingPass* pass) { m_results = pass; }
    // The brackets of the measure's stored list.
    void GetBracketItems(const CConductorMeasure& measure, std::vector<CBracketItem*>& items) override;
    void LayOutBeams(CMeasure& measure, CLayoutDC* dc) override;
    void BuildWaitingRests(CSystem& system, CLayoutDC* dc) override;
    bool BuildsStaffRestsLater(const CStaff& staff) override;
    void BuildStaffRests(CStaff& staff) override;

private:
    // The rests of the staff's measures of nothing that have none yet.
    void buildStaffRests(CStaff& staff, CLayoutDC* dc);

    CWaitingRests* m_waiting = nullptr;
    const CMeasureEngravingPass* m_results = nullptr;
    // The layout's worker and the thread that paints (or edits) meet in the
    // pass's results, whose chord orders are worked out where they are read;
    // building one staff's rests may ask another staff for its measures.
    std::recursive_mutex m_resultsLock;
};

}  // namespace KE
