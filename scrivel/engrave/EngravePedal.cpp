/*
 * Finds, creates, stores and copies pedals, which add only a style to what a spanning object
 * holds. Both lookups end in the measure's own list of spanning objects, and a new pedal joins
 * that list through the base constructor. A copy is built unattached and joins the target track in
 * CopyCommonFields.
 */
#include "scrivel/engrave/EngravePedal.h"

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngravePedal, CEngraveSpanningObject, VERSIONABLE_SCHEMA | 600)

CEngravePedal::CEngravePedal(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY)
    : CEngraveSpanningObject(undo, measure, start, startY) {}

CEngravePedal* CEngravePedal::FindOrAdd(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, bool create) {
    if (!measure) return nullptr;
    for (CTrackMeasureSpanningObject* o = measure->GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (auto* pedal = dynamic_cast<CEngravePedal*>(o); pedal && pedal->GetStartSlice() == start) return pedal;
    // With create false, a null result means no pedal starts at this slice.
    return create ? new CEngravePedal(undo, measure, start, 0) : nullptr;
}

CEngravePedal* CEngravePedal::FindOrAdd(CUndoManager* undo, CTrack* track, int measure, const CSlice& start,
                                        bool create) {
    // A missing measure is not created here, so the result is null even when create is set.
    return FindOrAdd(undo, track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr, start, create);
}

void CEngravePedal::Serialize(CArchive& ar) {
    CEngraveSpanningObject::Serialize(ar);
    if (ar.IsStoring())
        ar << WORD(m_nStyle);
    else
        m_nStyle = GetStoredFileVersion(ar) >= 487 ? ar.ReadWord() : 0;
}

CEngraveSpanningObject* CEngravePedal::CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) {
    // The null measure keeps the constructor from attaching the copy before its start is known.
    auto* copy = new CEngravePedal(undo, nullptr, CSlice(), 0);
    copy->m_nStyle = m_nStyle;
    copy->CopyCommonFields(undo, *this, track, shift);
    return copy;
}

void CEngravePedal::SetStyle(CUndoManager* undo, int style) {
    // Recorded before the assignment, so undo can hold the old style.
    PrepareModify(undo);
    m_nStyle = style;
}

void CEngravePedal::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngravePedalUndoSnapshot&>(*snapshot));
}

}  // namespace KE
