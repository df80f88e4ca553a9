#pragma once
// CCueGuard: switches a drawing context to the cue size for its lifetime when
// asked (and not current yet), and back to the normal size when it ends.
#include "scrivel/draw/ScrivelDC.h"

namespace KE {

class CCueGuard {
public:
    CCueGuard(CScrivelDC& dc, bool cue) : m_dc(dc), m_switched(cue && !dc.IsCue()) {
        if (m_switched) m_dc.SelectCueFont(true);
    }
    ~CCueGuard() {
        if (m_switched) m_dc.SelectNormalFont();
    }
    CCueGuard(const CCueGuard&) = delete;
    CCueGuard& operator=(const CCueGuard&) = delete;

private:
    CScrivelDC& m_dc;
    bool m_switched;
};

}  // namespace KE
