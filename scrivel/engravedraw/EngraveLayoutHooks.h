#pragma once
// CEngraveLayoutHooks: the symbols' steps of building systems, and the
// engraved layer's: the staff groups the conductor stores, and, once a
// system's measures have their places, every beam fitted to its stems and
// every tie arched against its heads.
#include "scrivel/symbols/SymbolLayoutHooks.h"

namespace KE {

class CEngraveLayoutHooks : public CSymbolLayoutHooks {
public:
    // The brackets of the measure's stored list.
    void GetBracketItems(const CConductorMeasure& measure, std::vector<CBracketItem*>& items) override;
    void LayOutBeams(CMeasure& measure, CLayoutDC* dc) override;
};

}  // namespace KE
