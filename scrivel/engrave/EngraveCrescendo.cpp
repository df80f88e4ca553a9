/*
 * Adds a kind and a spread to the common spanning object and carries both through storage, copying
 * and undo. The base class handles the ends and the common fields, and each override here calls it
 * or hands it the shared part.
 */
#include "scrivel/engrave/EngraveCrescendo.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveCrescendo, CEngraveSpanningObject, VERSIONABLE_SCHEMA | 600)

CEngraveCrescendo::CEngraveCrescendo(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY)
    : CEngraveSpanningObject(undo, measure, start, startY) {}

CEngraveCrescendo* CEngraveCrescendo::Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start,
                                          int startY) {
    // Looks up without creating: a null track or a missing measure gives null, and the song stays
    // unchanged.
    CTrackMeasure* owner = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    return owner ? new CEngraveCrescendo(undo, owner, start, startY) : nullptr;
}

void CEngraveCrescendo::Serialize(CArchive& ar) {
    CEngraveSpanningObject::Serialize(ar);
    if (ar.IsStoring()) {
        // Order and widths must match the reads below. The spread has to fit 16 signed bits: 40000
        // would come back as -25536.
        ar << BYTE(m_nKind) << std::int16_t(m_nSpread);
        return;
    }
    m_nKind = ar.ReadByte();
    m_nSpread = ar.ReadShort();
}

CEngraveSpanningObject* CEngraveCrescendo::CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) {
    // Starts without a measure or position; CopyCommonFields receives the target track and the
    // shift afterwards.
    auto* copy = new CEngraveCrescendo(undo, nullptr, CSlice(), 0);
    copy->m_nKind = m_nKind;
    copy->m_nSpread = m_nSpread;
    copy->CopyCommonFields(undo, *this, track, shift);
    return copy;
}

bool CEngraveCrescendo::Normalize(CUndoManager* undo) {
    if (!CEngraveSpanningObject::Normalize(undo)) return false;
    // With its ends exchanged, a hairpin that opened now closes, so 0 becomes 1 and 1 becomes 0.
    // Without a swap the kind must stay, hence the early return above.
    m_nKind = m_nKind == 0 ? 1 : 0;
    return true;
}

void CEngraveCrescendo::SetKind(CUndoManager* undo, int kind) {
    RecordChange(undo);
    m_nKind = kind;
}

void CEngraveCrescendo::SetSpread(CUndoManager* undo, int spread) {
    RecordChange(undo);
    m_nSpread = spread;
}

void CEngraveCrescendo::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveCrescendoUndoSnapshot&>(*snapshot));
}

}  // namespace KE
