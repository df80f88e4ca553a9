/*
 * Stores, loads and edits one link in a measure's doubly linked chain of clef changes. A new clef
 * forces its position to the clef offset and is then handed to its measure; loading instead
 * rebuilds the chain by reading the next link, which reads its own next in turn. Edits save undo
 * state for the clef and its measure before the code changes.
 */
#include "scrivel/song/TrackMidMeasureClef.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CTrackMidMeasureClef, CTrackPosition, VERSIONABLE_SCHEMA | 600)

CTrackMidMeasureClef::CTrackMidMeasureClef() = default;

CTrackMidMeasureClef::CTrackMidMeasureClef(CUndoManager* undo, const CSlice& position, int clef, CTrackMeasure* measure)
    : CTrackPosition(undo), m_nClef(clef), m_position(AsClefPosition(position)) {
    if (measure) measure->AddChild(undo, this);
}

CTrackMidMeasureClef::~CTrackMidMeasureClef() = default;

// No pass gate: the measure's reference to its first clef pulls in the whole
// chain through the clefs' own links, in the base pass.
void CTrackMidMeasureClef::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CTrackPosition::Serialize(ar);
        StoreSlice(ar, m_position);
        // The code is written as an unsigned 16-bit word, so 65536 would come back as 0.
        ar << WORD(m_nClef);
        ar.WriteObject(m_pNext);
        ar.WriteObject(m_pPrev);
        return;
    }
    CTrackPosition::Serialize(ar);
    // A null parent passes; only a parent of another class is refused.
    if (m_pParent && !m_pParent->IsKindOf(RUNTIME_CLASS(CTrackMeasure)))
        RaiseDamagedSongData(&ar, "a clef outside a measure");
    // Reads must mirror the storing branch: position, code, next, previous.
    LoadSlice(ar, m_position);
    CheckStoredSlice(&ar, m_position, "a clef");
    m_nClef = ar.ReadWord();
    // Only the clef before a clef names it, so the next one is always new.
    m_pNext = ReadOwnedObjectAs<CTrackMidMeasureClef>(ar);
    m_pPrev = ar.ReadObjectAs<CTrackMidMeasureClef>();
}

CTrackMeasure* CTrackMidMeasureClef::GetTrackMeasure() const {
    auto* measure = DYNAMIC_DOWNCAST(CTrackMeasure, m_pParent);
    if (!measure) KE_INTERNAL_ERROR();
    return measure;
}

void CTrackMidMeasureClef::SetClef(int clef) {
    CTrackMeasure* measure = GetTrackMeasure();
    CUndoManager* undo = measure->GetSongUndoManager();
    PrepareModify(undo);
    measure->PrepareModify(undo);
    m_nClef = clef;
    measure->MarkDirty();
}

CUndoSnapshot* CTrackMidMeasureClef::CreateSnapshot() { return new CTrackMidMeasureClefSnapshot; }

void CTrackMidMeasureClef::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot; one field list serves both saving and restoring.
    SaveOrRestoreFields(*this, save, static_cast<CTrackMidMeasureClefSnapshot&>(*snapshot));
}

}  // namespace KE
