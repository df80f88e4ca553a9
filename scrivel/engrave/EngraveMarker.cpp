/*
 * Gives the marker text cell its copying and drawing, along the same path as the lyric cell:
 * CreateOndrel calls the shared text maker with the Marker kind, and m_pLinked holds the drawn
 * twin until the destructor releases it.
 */
#include "scrivel/engrave/EngraveMarker.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveMarker, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveMarker::~CEngraveMarker() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveMarker::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveMarker(undo, slice);
    // The new cell takes over the text but starts with a null m_pLinked, awaiting a twin of its
    // own.
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveMarker::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    (void)staff;
    (void)filter;
    // Neither staff nor filter has a say: the answer is 0 for every marker.
    return (0) ? 1 : 0;
}

void CEngraveMarker::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                  CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::Marker, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveMarker::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CMarker");
    m_pLinked = drawn;
}

}  // namespace KE
