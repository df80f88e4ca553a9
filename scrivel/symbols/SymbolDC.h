#pragma once
// The drawing context the symbols draw and measure with. A drawn object's
// context is the page tree's seam (COndrelDC); the symbols draw glyphs, so
// they need the drawing context over QPainter behind it (directly, or behind
// layout's adapter). Also a guard that restores a draw mode after a symbol
// switched it; the cue size guard lives with the drawing context.
#include "scrivel/draw/CueGuard.h"
#include "scrivel/draw/ScrivelDC.h"

namespace KE {

class COndrel;
class COndrelDC;

// The drawing context behind a drawn object's context, or null.
CScrivelDC* FindScrivelDC(COndrelDC* dc);
// The same; a context without one is an internal error.
CScrivelDC& GetScrivelDC(COndrelDC* dc);

// The extents an object collects over two opposite sides, as its bounds. An
// object that collected nothing (a mark of no kind, an empty text) has empty
// bounds rather than the accumulator's untouched far limits, which no offset
// may be added to.
CRect CollectedExtent(COndrel* object, COndrelDC* dc, LONG side);

// Restores the draw mode found.
class CDrawModeGuard {
public:
    CDrawModeGuard(CScrivelDC& dc, EDrawMode mode) : m_dc(dc), m_previous(dc.SetDrawMode(mode)) {}
    ~CDrawModeGuard() {
        // A song font mode cannot be entered again without its font: keep the
        // scaling.
        m_dc.SetDrawMode(m_previous == EDrawMode::SongFont ? EDrawMode::Scaled : m_previous);
    }
    CDrawModeGuard(const CDrawModeGuard&) = delete;
    CDrawModeGuard& operator=(const CDrawModeGuard&) = delete;

private:
    CScrivelDC& m_dc;
    EDrawMode m_previous;
};

}  // namespace KE
