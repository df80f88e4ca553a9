/*
 * Forwards the measure and its layout context to LayOutBeamsAndTies, which handles both together.
 */
#include "scrivel/engrave/EngraveLayoutHooks.h"

#include "scrivel/engrave/BuildDrawnMeasure.h"
#include "scrivel/layout/LayoutDC.h"

namespace KE {

void CEngraveLayoutHooks::LayOutBeams(CMeasure& measure, CLayoutDC* dc) { LayOutBeamsAndTies(measure, dc); }

}  // namespace KE
