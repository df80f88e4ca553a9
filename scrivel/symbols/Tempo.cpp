/*
 * Makes the drawn cell of a tempo mark by binding it to an engraved text, looked up at its
 * location when the caller has none, and creates its handle.
 */
#include "scrivel/symbols/Tempo.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTempo, CTextCell)

CTempo::CTempo(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
               CEngraveTextLink* engraved)
    : CTextCell(score, nullptr, measure, slice) {
    if (!engraved) engraved = FindText(conductor, CLocation(measure, slice), ETextCellKind::Tempo, undo);
    Enter(engraved, ETextCellKind::Tempo);
}

COndrelPtr* CTempo::CreatePtr() { return new CTempoPtr(this); }

}  // namespace KE
