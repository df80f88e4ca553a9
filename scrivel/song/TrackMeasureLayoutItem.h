#pragma once
// One part's vertical offset of a track's staff at one track measure.
#include "scrivel/song/LayoutItem.h"

namespace KE {

class CTrackMeasureLayoutItem : public CLayoutItem {
    DECLARE_SERIAL(CTrackMeasureLayoutItem)
public:
    CTrackMeasureLayoutItem() = default;
    CTrackMeasureLayoutItem(CUndoManager* undo, CStaffArrangement* part) : CLayoutItem(undo, part) {}

    void Serialize(CArchive& ar) override;

    int HasSettings() const override { return m_nStaffOffset != 0; }

    int GetStaffOffset() const { return m_nStaffOffset; }
    void SetStaffOffset(CUndoManager* undo, int value);

    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;

private:
    int m_nStaffOffset = 0;
};

}  // namespace KE
