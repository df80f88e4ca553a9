/*
 * Reserves a fixed width on a vertical slice and joins its chain on construction.
 */
#include "scrivel/layout/SpaceObject.h"

#include <climits>

#include "scrivel/layout/VerticalSlice.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSpaceObject, CVerticalObject)

CSpaceObject::CSpaceObject(CVerticalSlice* slice, LONG width) : m_width(width) { slice->PushVerticalObject(this); }

void CSpaceObject::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const { bounds = CRect(0, 0, m_width, 0); }

// Unbounded in height, so it keeps its distance from objects at any y.
void CSpaceObject::AccumulateSides(CAccumulateSide& info) { info.AddRect(0, INT_MIN, GetWidth(), INT_MAX); }

}  // namespace KE
