/*
 * Resolves the marker text at a measure and slice of the conductor track and enters it as the
 * cell's text; a missing link, or one other than a given engraved, is an internal error.
 */
#include "scrivel/symbols/Marker.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_DYNAMIC(CMarker, CTextCell)

CMarker::CMarker(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
                 CEngraveTextLink* engraved)
    : CTextCell(score, nullptr, measure, slice) {
    CEngraveTextLink* found = FindText(conductor, CLocation(measure, slice), ETextCellKind::Marker, undo);
    if (!found || (engraved && found != engraved)) KE_INTERNAL_ERROR();
    Enter(found, ETextCellKind::Marker);
}

COndrelPtr* CMarker::CreatePtr() { return new CMarkerPtr(this); }

}  // namespace KE
