/*
 * Implements the octave line on top of the general spanning object, which holds its place. The
 * kind is the only state added here, and storage, copying, undo and the pitch shift all work from
 * it.
 */
#include "scrivel/engrave/EngraveOctave.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveOctave, CEngraveSpanningObject, VERSIONABLE_SCHEMA | 600)

CEngraveOctave::CEngraveOctave(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY)
    : CEngraveSpanningObject(undo, measure, start, startY) {}

CEngraveOctave* CEngraveOctave::Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY) {
    CTrackMeasure* owner = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    return owner ? new CEngraveOctave(undo, owner, start, startY) : nullptr;
}

void CEngraveOctave::Serialize(CArchive& ar) {
    CEngraveSpanningObject::Serialize(ar);
    if (ar.IsStoring())
        ar << WORD(m_nKind);
    else
        m_nKind = ar.ReadWord();
}

// The copy starts with no measure and an empty slice. CopyCommonFields fills in the shared fields,
// so the kind has to be set separately.
CEngraveSpanningObject* CEngraveOctave::CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) {
    auto* copy = new CEngraveOctave(undo, nullptr, CSlice(), 0);
    copy->m_nKind = m_nKind;
    copy->CopyCommonFields(undo, *this, track, shift);
    return copy;
}

void CEngraveOctave::SetKind(CUndoManager* undo, int kind) {
    // The change is recorded before the assignment, so that undo can return to the old kind.
    RecordChange(undo);
    m_nKind = kind;
}

int CEngraveOctave::GetShift() const {
    switch (m_nKind) {
    case 0:
        return -12;
    case 1:
        return 12;
    case 2:
        return -24;
    default:
        return 0;
    }
}

void CEngraveOctave::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast is unchecked and relies on the snapshot coming from this class's CreateSnapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveOctaveUndoSnapshot&>(*snapshot));
}

}  // namespace KE
