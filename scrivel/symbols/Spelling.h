#pragma once
// CSpelling: the text cell (kind 13) that shows the spelling the user forced
// on a chord.
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CSpelling : public CTextCell {
    DECLARE_DYNAMIC(CSpelling)

public:
    CSpelling(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
              CEngraveTextLink* engraved);

    LONG GetKind() const override { return kSpellingKind; }
    int GetFontPurpose() const override { return 3; }
};

}  // namespace KE
