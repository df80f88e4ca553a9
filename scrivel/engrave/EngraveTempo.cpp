/*
 * Keeps a tempo text at a slice and ties it to the mark drawn for it. The base cell holds and
 * copies the text, and this class adds the link to the drawn twin, which is checked by class when
 * set and released on destruction.
 */
#include "scrivel/engrave/EngraveTempo.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTempo, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveTempo::~CEngraveTempo() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveTempo::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    // A null slice gives a detached copy, which still receives the text.
    auto* copy = new CEngraveTempo(undo, slice);
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveTempo::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    (void)staff;
    (void)filter;
    // Always 0, so neither staff nor filter hides a tempo through this call.
    return (0) ? 1 : 0;
}

void CEngraveTempo::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                 CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::Tempo, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveTempo::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CTempo");
    m_pLinked = drawn;
}

}  // namespace KE
