#pragma once
// CEngraveLayoutHooks: the symbols' steps of building systems, and the
// engraved layer's: the staff groups the conductor stores, and, once a
// system's measures have their places, every beam fitted to its stems and
// every tie arched against its heads.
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
    // decided for them (the pass must outlive the layout).
    void DrawRestsFrom(const CMeasureEngravingPass* pass) { m_results = pass; }
    // The brackets of the measure's stored list.
    void GetBracketItems(const CConductorMeasure& measure, std::vector<CBracketItem*>& items) override;
    void LayOutBeams(CMeasure& measure, CLayoutDC* dc) override;
    void BuildWaitingRests(CSystem& system, CLayoutDC* dc) override;

private:
    CWaitingRests* m_waiting = nullptr;
    const CMeasureEngravingPass* m_results = nullptr;
};

}  // namespace KE
