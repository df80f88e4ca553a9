#include "scrivel/engravedraw/EngraveLayoutHooks.h"

#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/layout/LayoutDC.h"

namespace KE {

void CEngraveLayoutHooks::LayOutBeams(CMeasure& measure, CLayoutDC* dc) { LayOutBeamsAndTies(measure, dc); }

}  // namespace KE
