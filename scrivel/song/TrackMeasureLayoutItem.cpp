/*
 * Stores, changes with undo and copies the one field this item adds to its base, the staff offset.
 */
#include "scrivel/song/TrackMeasureLayoutItem.h"

#include <cstdint>

#include "platform/core/Archive.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMeasureLayoutItem, CLayoutItem, VERSIONABLE_SCHEMA | 600)

void CTrackMeasureLayoutItem::Serialize(CArchive& ar) {
    CLayoutItem::Serialize(ar);
    // The file holds 16 bits, so an offset must lie in -32768 to 32767 to come back unchanged.
    if (ar.IsStoring())
        ar << std::int16_t(m_nStaffOffset);
    else
        m_nStaffOffset = ar.ReadShort();
}

void CTrackMeasureLayoutItem::SetStaffOffset(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nStaffOffset = value;
}

CUndoObj* CTrackMeasureLayoutItem::Clone() const { return new CTrackMeasureLayoutItem(); }

void CTrackMeasureLayoutItem::CopyFrom(const CUndoObj* other) {
    if (const auto* o = dynamic_cast<const CTrackMeasureLayoutItem*>(other)) CopySnapshotFields(*this, *o);
}

}  // namespace KE
