/*
 * Gives the lyric text cell its copying, hiding, drawing and verse count. CreateOndrel passes the
 * cell to the shared text maker, SetLinkedOndrel records the drawn twin in m_pLinked, and the
 * destructor releases that link.
 */
#include "scrivel/engrave/EngraveLyric.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveLyric, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveLyric::~CEngraveLyric() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveLyric::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveLyric(undo, slice);
    // Text is all that is copied here; the copy's m_pLinked stays null, so it never shares this
    // cell's twin.
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveLyric::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    // Either the filter or the staff can hide lyrics; with a null staff the filter alone decides.
    return (filter.m_bHideLyrics || (staff && staff->GetHideLyrics())) ? 1 : 0;
}

void CEngraveLyric::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                 CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::Lyric, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveLyric::SetLinkedOndrel(COndrel* drawn) {
    // The class check runs before the pointer is stored.
    CheckDrawnTwinClass(drawn, "CLyric");
    m_pLinked = drawn;
}

int CEngraveLyric::CountVerses() const { return CountCellLines(GetTextValue()); }

}  // namespace KE
