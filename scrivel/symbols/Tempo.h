#pragma once
// CTempo: a tempo text (kind 3) of the conductor track, drawn on the staff
// the system chooses for tempo texts.
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CTempo : public CTextCell {
    DECLARE_DYNAMIC(CTempo)

public:
    COndrelPtr* CreatePtr() override;
    // The system's first shown staff carries it; without an engraved tempo the
    // conductor finds or makes the one at the location (undoable).
    CTempo(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
           CEngraveTextLink* engraved);

    CEngraveTextLink* GetEngraveTempo() const { return GetEngravedText(); }

    LONG GetKind() const override { return kTempoKind; }
    int GetFontPurpose() const override { return 4; }
    bool IsMultiLine() const override { return false; }
};

// The handle to a tempo mark.
class CTempoPtr : public CTextCellPtr {
public:
    using CTextCellPtr::CTextCellPtr;
    COndrelPtr* Clone() const override { return new CTempoPtr(*this); }
};

}  // namespace KE
