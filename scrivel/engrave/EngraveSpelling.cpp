/*
 * Keeps a slice's spelling text and ties it to the mark drawn for it. Text, font and hidden flag
 * live in the base cell, while the pointer to the drawn twin is held here. CreateOndrel hands this
 * cell to the text maker, SetLinkedOndrel takes the twin after a class check, and the destructor
 * releases it.
 */
#include "scrivel/engrave/EngraveSpelling.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveSpelling, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveSpelling::~CEngraveSpelling() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveSpelling::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveSpelling(undo, slice);
    // Text, font and hidden flag are carried over; the drawn twin is not, so the copy starts
    // unlinked.
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveSpelling::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    (void)staff;
    // Only the filter decides here; the cell's own hidden flag is not consulted.
    return (filter.m_bHideSpellings) ? 1 : 0;
}

void CEngraveSpelling::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                    CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::Spelling, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveSpelling::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CSpelling");
    m_pLinked = drawn;
}

}  // namespace KE
