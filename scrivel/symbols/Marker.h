#pragma once
// CMarker: a marker text (kind 2) of the conductor track, drawn on the
// current part's first shown staff.
#include "scrivel/symbols/TextCell.h"

namespace KE {

class CMarker : public CTextCell {
    DECLARE_DYNAMIC(CMarker)

public:
    COndrelPtr* CreatePtr() override;
    CMarker(CUndoManager* undo, CScore* score, CTrack* conductor, LONG measure, const CSlice& slice,
            CEngraveTextLink* engraved);

    CEngraveTextLink* GetEngraveMarker() const { return GetEngravedText(); }

    LONG GetKind() const override { return kRehearsalKind; }
    int GetFontPurpose() const override { return 15; }
    bool IsMultiLine() const override { return false; }
};

// The handle to a marker.
class CMarkerPtr : public CTextCellPtr {
public:
    using CTextCellPtr::CTextCellPtr;
    COndrelPtr* Clone() const override { return new CMarkerPtr(*this); }
};

}  // namespace KE
