#include "scrivel/symbols/SliceSymbols.h"

#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Rest.h"

namespace KE {

CSliceSymbols& CSliceSymbols::Instance() {
    static CSliceSymbols instance;
    return instance;
}

CChordCell* CSliceSymbols::AsChordCell(CVerticalObject* object) {
    return object && object->IsKindOf(RUNTIME_CLASS(CChordCell)) ? static_cast<CChordCell*>(object) : nullptr;
}

CBarline* CSliceSymbols::AsBarline(CVerticalObject* object) {
    return object && object->IsKindOf(RUNTIME_CLASS(CBarline)) ? static_cast<CBarline*>(object) : nullptr;
}

CRest* CSliceSymbols::AsRest(CChord* chord) {
    return chord && chord->IsKindOf(RUNTIME_CLASS(CRest)) ? static_cast<CRest*>(chord) : nullptr;
}

CChord* CSliceSymbols::FindChord(CChordCell& cell, LONG voice) { return cell.FindChordForVoice(voice); }

bool CSliceSymbols::HoldsChord(CChordCell& cell, bool rests) {
    for (CChord* chord : cell.GetChords())
        if (chord->IsRest() == rests) return true;
    return false;
}

CChordCell* CSliceSymbols::CreateChordCell(CMeasure& measure, const CSlice& position) {
    return new CChordCell(&measure, position);
}

CChord* CSliceSymbols::CreateChord(CChordCell& cell, LONG voice) { return new CChord(&cell, voice); }

CRest* CSliceSymbols::CreateRest(CChordCell& cell, LONG voice) { return new CRest(&cell, voice); }

}  // namespace KE
