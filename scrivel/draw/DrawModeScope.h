#pragma once
// CDrawModeScope: selects a draw mode for the scope's lifetime and restores
// the mode found when it ends.
#include "scrivel/draw/ScrivelDC.h"

namespace KE {

class CDrawModeScope {
public:
    CDrawModeScope(CScrivelDC& dc, EDrawMode mode) : m_dc(dc), m_previous(dc.SetDrawMode(mode)) {}
    ~CDrawModeScope() { m_dc.SetDrawMode(m_previous); }
    CDrawModeScope(const CDrawModeScope&) = delete;
    CDrawModeScope& operator=(const CDrawModeScope&) = delete;

private:
    CScrivelDC& m_dc;
    EDrawMode m_previous;
};

}  // namespace KE
