#pragma once
// CEngraveLyric: the syllables sung at one note, one line per verse.
#include "scrivel/engrave/EngraveTextCell.h"

namespace KE {

class CEngraveLyric : public CEngraveTextCell {
    DECLARE_SERIAL(CEngraveLyric)
public:
    CEngraveLyric() = default;
    // The drawn twins forget the cell.
    ~CEngraveLyric() override;
    CEngraveLyric(CUndoManager* undo, CTrackMeasureSlice* slice) : CEngraveTextCell(undo, slice) {}

    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 0; }
    int IsCellKind() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    // Binds only a drawn Lyric.
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }
    ETextCellKind GetTextKind() const override { return ETextCellKind::Lyric; }
    COndrel* GetTextCell() const override { return m_pLinked; }
    int IsLyric() const override { return 1; }
    int CountVerses() const;

private:
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
