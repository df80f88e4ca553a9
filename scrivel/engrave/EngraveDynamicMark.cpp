/*
 * Stores a dynamic mark's code, placement and offset at a slice and lets its drawn twin change
 * them through link setters. Those setters call Touch first and then write. The offset is relative
 * to the placement, so the two are not independent: a new placement clears the offset.
 */
#include "scrivel/engrave/EngraveDynamicMark.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveDynamicMark, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveDynamicMark::~CEngraveDynamicMark() { ReleaseDrawnTwins(m_pLinked); }

CEngraveDynamicMark::CEngraveDynamicMark(CUndoManager* undo, CTrackMeasureSlice* slice)
    : CTrackMeasureSliceEngrave(undo) {
    // Without a slice the mark stays unattached and no measure is marked. A given slice must
    // already belong to a track measure.
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveDynamicMark::Serialize(CArchive& ar) {
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        // Four 16-bit values, eight bytes in all, in the order of the reads below. The offsets are
        // signed, so -12 survives the round trip.
        ar << WORD(m_nCode) << WORD(m_nPlacement) << std::int16_t(m_x) << std::int16_t(m_y);
        return;
    }
    m_nCode = ar.ReadWord();
    m_nPlacement = ar.ReadWord();
    m_x = ar.ReadShort();
    m_y = ar.ReadShort();
}

CTrackMeasureSliceEngrave* CEngraveDynamicMark::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveDynamicMark(undo, slice);
    copy->m_nCode = m_nCode;
    copy->m_nPlacement = m_nPlacement;
    // The offsets are copied as fields; going through SetPlacementValue after this would reset
    // them to 0.
    copy->m_x = m_x;
    copy->m_y = m_y;
    return copy;
}

void CEngraveDynamicMark::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                       CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::DynamicMark, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveDynamicMark::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CDynamicMark");
    m_pLinked = drawn;
}

void CEngraveDynamicMark::SetPlacementValue(int placement) {
    m_nPlacement = placement;
    // The old offset was measured from the old position. A mark at placement 4 with offset 10, -6
    // moved to placement 1 ends at offset 0, 0, so a caller that wants an offset must set it after
    // the placement.
    m_x = m_y = 0;
}

bool CEngraveDynamicMark::GetSliceLocation(CLocation& location) const {
    auto* slice = dynamic_cast<CTrackMeasureSlice*>(GetOwner());
    // The cast also gives null when there is no owner. On false the caller's location is left
    // untouched.
    if (!slice || !slice->GetTrackMeasure()) return false;
    location = slice->GetLocation();
    return true;
}

void CEngraveDynamicMark::SetType(CUndoManager* undo, LONG type) {
    Touch(undo);
    m_nCode = type;
}

void CEngraveDynamicMark::SetPlacement(CUndoManager* undo, LONG placement) {
    Touch(undo);
    SetPlacementValue(placement);
}

void CEngraveDynamicMark::SetOffset(CUndoManager* undo, LONG x, LONG y) {
    Touch(undo);
    m_x = x;
    m_y = y;
}

void CEngraveDynamicMark::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveDynamicMarkUndoSnapshot&>(*snapshot));
}

}  // namespace KE
