#pragma once
// CSliceSymbols: the symbols' answers to what vertical slices and staff
// measures ask of their objects: chord cells, chords, rests and barlines,
// found by their classes and made by their constructors, the note heads of
// a cell, and the engraved octave lines over a measure. RegisterSymbolsLayer
// registers it.
#include "scrivel/layout/VerticalSlice.h"

namespace KE {

class CSliceSymbols : public CVerticalSliceSymbols {
public:
    static CSliceSymbols& Instance();

    CChordCell* AsChordCell(CVerticalObject* object) override;
    CBarline* AsBarline(CVerticalObject* object) override;
    CRest* AsRest(CChord* chord) override;
    CChord* FindChord(CChordCell& cell, LONG voice) override;
    bool HoldsChord(CChordCell& cell, bool rests) override;
    std::vector<CNoteHeadPlace> GetNoteHeads(CChordCell& cell) override;
    CChordCell* CreateChordCell(CMeasure& measure, const CSlice& position) override;
    CChord* CreateChord(CChordCell& cell, LONG voice) override;
    CRest* CreateRest(CChordCell& cell, LONG voice, bool wholeMeasure) override;
    LONG GetOctaveShift(const CMeasure& measure, const CSlice& position) override;
};

}  // namespace KE
