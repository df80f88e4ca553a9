#pragma once
// CEngraveLayoutHooks: the symbols' steps of building systems, and the
// engraved layer's: once a system's measures have their places, every beam
// is fitted to its stems and every tie arched against its heads.
#include "scrivel/symbols/SymbolLayoutHooks.h"

namespace KE {

class CEngraveLayoutHooks : public CSymbolLayoutHooks {
public:
    void LayOutBeams(CMeasure& measure, CLayoutDC* dc) override;
};

}  // namespace KE
