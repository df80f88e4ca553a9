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

    // Self-snapshot with all the item's fields.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CTrackMeasureLayoutItem& s) {
        CLayoutItem::VisitSnapshotFields(visit, s);
        visit(m_nStaffOffset, s.m_nStaffOffset);
    }

private:
    int m_nStaffOffset = 0;
};

}  // namespace KE
