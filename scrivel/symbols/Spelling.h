#pragma once
// CSpelling: the text cell (kind 13) that shows the spelling the user forced
// on a chord.
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CSpelling : public CTextCell {
    DECLARE_DYNAMIC(CSpelling)

public:
    COndrelPtr* CreatePtr() override;
    CSpelling(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
              CEngraveTextLink* engraved);

    LONG GetKind() const override { return kSpellingKind; }
    int GetFontPurpose() const override { return 3; }
};

// The handle to a spelling cell.
class CSpellingPtr : public CTextCellPtr {
public:
    using CTextCellPtr::CTextCellPtr;
    COndrelPtr* Clone() const override { return new CSpellingPtr(*this); }
};

}  // namespace KE
