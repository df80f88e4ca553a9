/*
 * Keeps a rehearsal mark's text and font index at a slice and passes the mark to CDrawnTextMakers
 * when it has to be drawn. Both setters call Touch before they assign, so the old value can be
 * recorded. The drawn object is only linked: it is neither stored nor cloned, and the destructor
 * releases it.
 */
#include "scrivel/engrave/EngraveRehearsalMark.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveRehearsalMark, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveRehearsalMark::~CEngraveRehearsalMark() { ReleaseDrawnTwins(m_pLinked); }

CEngraveRehearsalMark::CEngraveRehearsalMark(CUndoManager* undo, CTrackMeasureSlice* slice)
    : CTrackMeasureSliceEngrave(undo) {
    // Without a slice the mark stays unattached and no measure is marked.
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveRehearsalMark::Serialize(CArchive& ar) {
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        // The font index takes 16 bits, so it must lie within -32768 to 32767 to read back
        // unchanged.
        ar << m_text << std::int16_t(m_nFont);
        return;
    }
    m_text = ar.ReadString();
    m_nFont = ar.ReadShort();
}

CTrackMeasureSliceEngrave* CEngraveRehearsalMark::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveRehearsalMark(undo, slice);
    copy->m_text = m_text;
    // The index is mapped from the source mark, not copied as a number, and this happens after the
    // constructor has put the copy at its slice.
    copy->m_nFont = copy->MapFontIndexFrom(undo, this, m_nFont);
    return copy;
}

int CEngraveRehearsalMark::IsHidden(const CStaffDescription*, const CEngravingFilter& filter) const {
    return filter.m_bHideRehearsalMarks ? 1 : 0;
}

void CEngraveRehearsalMark::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                         CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::RehearsalMark, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveRehearsalMark::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CRehearsalMark");
    m_pLinked = drawn;
}

void CEngraveRehearsalMark::SetText(CUndoManager* undo, const std::string& text) {
    Touch(undo);
    m_text = text;
}

void CEngraveRehearsalMark::SetFont(CUndoManager* undo, LONG font) {
    Touch(undo);
    m_nFont = font;
}

bool CEngraveRehearsalMark::GetSliceLocation(CLocation& location) const {
    // The location is written only on success; on false the caller's value is untouched.
    auto* slice = dynamic_cast<CTrackMeasureSlice*>(GetOwner());
    if (!slice || !slice->GetTrackMeasure()) return false;
    location = slice->GetLocation();
    return true;
}

void CEngraveRehearsalMark::SetHiddenFlag(CUndoManager*, LONG value) {
    // Zero is accepted and changes nothing, since it matches what GetHiddenFlag returns.
    if (value) KE_INTERNAL_ERROR();
}

void CEngraveRehearsalMark::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveRehearsalMarkUndoSnapshot&>(*snapshot));
}

}  // namespace KE
