/*
 * Keeps a fingering at a slice with a single value of its own, a flag for above, which is stored,
 * cloned and covered by undo. The drawn twin is made by CDrawnTextMakers and linked back through
 * SetLinkedOndrel.
 */
#include "scrivel/engrave/EngraveFingering.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveFingering, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveFingering::~CEngraveFingering() { ReleaseDrawnTwins(m_pLinked); }

CEngraveFingering::CEngraveFingering(CUndoManager* undo, CTrackMeasureSlice* slice) : CTrackMeasureSliceEngrave(undo) {
    // A null slice gives an unattached fingering; otherwise the slice takes it in and its measure
    // is marked dirty.
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveFingering::Serialize(CArchive& ar) {
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring())
        ar << BYTE(m_bAbove);
    else
        m_bAbove = ar.ReadByte();
}

CTrackMeasureSliceEngrave* CEngraveFingering::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveFingering(undo, slice);
    // Set after the constructor has already attached the copy to the slice. The drawn twin is not
    // carried over, since it belongs to the original.
    copy->m_bAbove = m_bAbove;
    return copy;
}

int CEngraveFingering::IsHidden(const CStaffDescription*, const CEngravingFilter& filter) const {
    // The staff plays no part; the filter alone decides.
    return filter.m_bHideFingerings ? 1 : 0;
}

void CEngraveFingering::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                     CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::Fingering, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveFingering::SetLinkedOndrel(COndrel* drawn) {
    // The member is a plain COndrel pointer, so the class is checked by name before the twin is
    // stored.
    CheckDrawnTwinClass(drawn, "CFingering");
    m_pLinked = drawn;
}

void CEngraveFingering::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast is unchecked, so the snapshot must be of this class's own snapshot type.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveFingeringUndoSnapshot&>(*snapshot));
}

}  // namespace KE
