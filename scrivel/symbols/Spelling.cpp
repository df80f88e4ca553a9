/*
 * Builds the cell that shows a forced spelling, looking up its engraved text by track and place
 * when the caller hands none over, before entering it.
 */
#include "scrivel/symbols/Spelling.h"

namespace KE {

IMPLEMENT_DYNAMIC(CSpelling, CTextCell)

CSpelling::CSpelling(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                     CEngraveTextLink* engraved)
    : CTextCell(score, track, measure, slice) {
    if (!engraved) engraved = FindText(track, CLocation(measure, slice), ETextCellKind::Spelling, undo);
    Enter(engraved, ETextCellKind::Spelling);
}

COndrelPtr* CSpelling::CreatePtr() { return new CSpellingPtr(this); }

}  // namespace KE
