/*
 * Keeps one voice's rest marks, tie value, beam group and articulation under a slice, with room
 * for at most one object of each kind. Edits call PrepareModify before a field changes, so that
 * undo can keep the old values, and the three value setters mark the measure dirty as well. The
 * measure and the song's undo manager are found through the parent slice, so a record without a
 * parent can hold values but cannot answer GetSlice or GetTrackMeasure.
 */
#include "scrivel/song/TrackMeasureSliceVoice.h"

#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArticulation.h"
#include "scrivel/song/TrackMeasureBeamGroup.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

// The schema is versionable, so records with older numbers than 600 also reach Serialize, which
// has to branch on the stored one.
IMPLEMENT_SERIAL(CTrackMeasureSliceVoice, CTrackPosition, VERSIONABLE_SCHEMA | 600)

CTrackMeasureSliceVoice::CTrackMeasureSliceVoice() = default;

CTrackMeasureSliceVoice::CTrackMeasureSliceVoice(CUndoManager* undo, int kind, CTrackMeasureSlice* slice)
    : CTrackPosition(undo), m_nKind(kind) {
    if (slice) slice->AddChild(undo, this);
}

CTrackMeasureSliceVoice::CTrackMeasureSliceVoice(CUndoManager* undo, const CTrackMeasureSliceVoice& source,
                                                 CTrackMeasureSlice* slice)
    : CTrackPosition(undo),
      m_nKind(source.m_nKind),
      m_restMark(source.m_restMark),
      m_hiddenRest(source.m_hiddenRest),
      m_collapsedTie(source.m_collapsedTie) {
    // The record is placed in its slice before the copies are made, so CopyForVoice works on a
    // record that already has its place.
    if (slice) slice->AddChild(undo, this);
    if (source.m_pBeamGroup) m_pBeamGroup = source.m_pBeamGroup->CopyForVoice(undo, this);
    if (source.m_pArticulation) m_pArticulation = source.m_pArticulation->CopyForVoice(undo, this);
}

CTrackMeasureSliceVoice::~CTrackMeasureSliceVoice() = default;

// No pass gate: a record is reached only through its slice's references in
// the base pass.
void CTrackMeasureSliceVoice::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CTrackPosition::Serialize(ar);
        ar << WORD(m_nKind);
        ar.WriteObject(m_pBeamGroup);
        ar.WriteObject(m_pArticulation);
        ar << m_restMark << m_hiddenRest << m_collapsedTie;
        return;
    }
    // Fetched before the base class reads its part and kept, because two later reads depend on it.
    const int schema = GetStoredSchema(ar);
    CTrackPosition::Serialize(ar);
    if (m_pParent && !m_pParent->IsKindOf(RUNTIME_CLASS(CTrackMeasureSlice)))
        RaiseDamagedSongData(&ar, "a voice record outside a slice");
    m_nKind = ar.ReadWord();
    if (m_nKind > kVoiceLower) RaiseDamagedSongData(&ar, "a voice record of voice " + std::to_string(m_nKind));
    m_pBeamGroup = ReadEngraveRef<CTrackMeasureBeamGroup>(ar);
    m_pArticulation = ReadEngraveRef<CTrackMeasureArticulation>(ar);
    // Records before schema 412 hold neither rest byte, and those before 469 hold no tie word.
    // Reading them regardless would eat into the data that follows. A record of schema 450 takes
    // both bytes and gets a tie value of 0.
    m_restMark = m_hiddenRest = 0;
    if (schema >= 412) {
        m_restMark = ar.ReadByte();
        m_hiddenRest = ar.ReadByte();
    }
    m_collapsedTie = schema >= 469 ? ar.ReadWord() : 0;
}

CTrackMeasureSlice* CTrackMeasureSliceVoice::GetSlice() const {
    // A null parent fails here too, which is why songUndoManager and markMeasureDirty test
    // m_pParent first.
    auto* slice = DYNAMIC_DOWNCAST(CTrackMeasureSlice, m_pParent);
    if (!slice) KE_INTERNAL_ERROR();
    return slice;
}

CTrackMeasure* CTrackMeasureSliceVoice::GetTrackMeasure() const { return GetSlice()->GetTrackMeasure(); }

void CTrackMeasureSliceVoice::ClearAttachedObject(CUndoManager* undo, int kind) {
    // Kinds 0 and 1 both mean the beam group here; any other kind leaves the record alone, and the
    // articulation is never touched.
    if ((kind == 0 || kind == 1) && m_pBeamGroup) {
        PrepareModify(undo);
        CTrackMeasureBeamGroup* beam = m_pBeamGroup;
        // Cleared before Delete runs, so the record no longer points to the beam group while it
        // goes away.
        m_pBeamGroup = nullptr;
        beam->Delete(undo, 0);
    }
}

void CTrackMeasureSliceVoice::AddChild(CUndoManager*, CTrackPosition*) {}

void CTrackMeasureSliceVoice::RemoveChild(CUndoManager*, CTrackPosition*) {}

void CTrackMeasureSliceVoice::AddEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (!object) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    object->PrepareModify(undo);
    object->SetOwnerField(this);
    if (object->IsBeamGroup()) {
        // An occupied place is an error, not a replacement: the old object has to be removed
        // first.
        if (m_pBeamGroup) KE_INTERNAL_ERROR();
        m_pBeamGroup = static_cast<CTrackMeasureBeamGroup*>(object);
    } else if (object->IsArticulation()) {
        if (m_pArticulation) KE_INTERNAL_ERROR();
        m_pArticulation = static_cast<CTrackMeasureArticulation*>(object);
    } else {
        KE_INTERNAL_ERROR();
    }
}

int CTrackMeasureSliceVoice::RemoveEngraveObject(CUndoManager* undo, CEngrave* object) {
    if (!object) KE_INTERNAL_ERROR();
    PrepareModify(undo);
    // The object's type alone picks the pointer to clear, so the caller must pass the object that
    // is attached. It is detached, not deleted.
    if (object->IsBeamGroup()) {
        if (!m_pBeamGroup) KE_INTERNAL_ERROR();
        m_pBeamGroup = nullptr;
    } else if (object->IsArticulation()) {
        if (!m_pArticulation) KE_INTERNAL_ERROR();
        m_pArticulation = nullptr;
    } else {
        KE_INTERNAL_ERROR();
    }
    return 1;
}

void CTrackMeasureSliceVoice::ReleaseChildren(CUndoManager* undo) {
    // Saved while both pointers are still set, so the undo state can bring them back.
    PrepareModify(undo);
    if (m_pBeamGroup) m_pBeamGroup->Delete(undo, 0);
    if (m_pArticulation) m_pArticulation->Delete(undo, 0);
    m_pBeamGroup = nullptr;
    m_pArticulation = nullptr;
}

void CTrackMeasureSliceVoice::FlushDirty(CTrackMeasure* measure) {
    FlushDirtyMark(measure);
    if (m_pBeamGroup) m_pBeamGroup->FlushPendingDirty(measure);
    if (m_pArticulation) m_pArticulation->FlushPendingDirty(measure);
}

void CTrackMeasureSliceVoice::ScaleBy(CUndoManager* undo, int a, int b) {
    if (m_pBeamGroup) m_pBeamGroup->ScaleSlice(undo, a, b);
}

bool CTrackMeasureSliceVoice::IsEmpty() const {
    // The kind does not count as content: an upper-voice record without marks or objects is empty.
    return !m_restMark && !m_hiddenRest && !m_collapsedTie && !m_pBeamGroup && !m_pArticulation;
}

CUndoManager* CTrackMeasureSliceVoice::songUndoManager() const {
    return m_pParent ? GetTrackMeasure()->GetSongUndoManager() : nullptr;
}

void CTrackMeasureSliceVoice::markMeasureDirty() const {
    if (m_pParent) GetTrackMeasure()->MarkDirty();
}

void CTrackMeasureSliceVoice::SetRestMark(int value) {
    markMeasureDirty();
    PrepareModify(songUndoManager());
    // Stored in a byte, so callers must stay within 0 to 255; 256 would become 0.
    m_restMark = static_cast<BYTE>(value);
}

void CTrackMeasureSliceVoice::SetHiddenRest(int value) {
    markMeasureDirty();
    PrepareModify(songUndoManager());
    m_hiddenRest = static_cast<BYTE>(value);
}

void CTrackMeasureSliceVoice::SetCollapsedTie(int value) {
    markMeasureDirty();
    PrepareModify(songUndoManager());
    m_collapsedTie = static_cast<WORD>(value);
}

CUndoSnapshot* CTrackMeasureSliceVoice::CreateSnapshot() { return new CTrackMeasureSliceVoiceUndoSnapshot; }

void CTrackMeasureSliceVoice::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // One field list serves both directions. The snapshot must come from CreateSnapshot, since the
    // cast is unchecked.
    SaveOrRestoreFields(*this, save, static_cast<CTrackMeasureSliceVoiceUndoSnapshot&>(*snapshot));
}

}  // namespace KE
