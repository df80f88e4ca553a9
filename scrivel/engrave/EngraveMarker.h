#pragma once
// CEngraveMarker: a marker text, drawn for the conductor track.
#include "scrivel/engrave/EngraveTextCell.h"

namespace KE {

class CEngraveMarker : public CEngraveTextCell {
    DECLARE_SERIAL(CEngraveMarker)
public:
    CEngraveMarker() = default;
    // The drawn twins forget the cell.
    ~CEngraveMarker() override;
    CEngraveMarker(CUndoManager* undo, CTrackMeasureSlice* slice) : CEngraveTextCell(undo, slice) {}

    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 1; }
    int IsCellKind() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    // Binds only a drawn Marker.
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    ETextCellKind GetTextKind() const override { return ETextCellKind::Marker; }
    COndrel* GetTextCell() const override { return m_pLinked; }

private:
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
