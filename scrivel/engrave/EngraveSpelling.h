#pragma once
// CEngraveSpelling: a spelling text shown at a slice.
#include "scrivel/engrave/EngraveTextCell.h"

namespace KE {

class CEngraveSpelling : public CEngraveTextCell {
    DECLARE_SERIAL(CEngraveSpelling)
public:
    CEngraveSpelling() = default;
    // The drawn twins forget the cell.
    ~CEngraveSpelling() override;
    CEngraveSpelling(CUndoManager* undo, CTrackMeasureSlice* slice) : CEngraveTextCell(undo, slice) {}

    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 0; }
    int IsCellKind() const override { return 0; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    // Binds only a drawn Spelling.
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    ETextCellKind GetTextKind() const override { return ETextCellKind::Spelling; }
    COndrel* GetTextCell() const override { return m_pLinked; }

private:
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
