/*
 * Stores a beaming command as a kind, a count and two ends that name their chords by position, and
 * finds or creates such records for a place in a track. FindBeamGroup reaches the slice voice
 * through the track, and the constructor files a new group there. Loading checks the owner,
 * slices, voices and kind, and raises a damaged-file error rather than keep a bad value. The kind
 * and count setters call Touch first, while the snapshot covers all four fields.
 */
#include "scrivel/engrave/EngraveBeamGroup.h"

#include <string>

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBeamGroup, CEngrave, VERSIONABLE_SCHEMA | 600)

namespace {

void StoreEnd(CArchive& ar, const SBeamGroupEnd& end) {
    ar.WriteObject(end.track);
    ar << std::int16_t(end.measure);
    StoreSlice(ar, end.slice);
    ar << WORD(end.voice);
}

// Reads the fields in the order StoreEnd writes them; the two must change together.
void LoadEnd(CArchive& ar, SBeamGroupEnd& end) {
    end.track = ar.ReadObjectAs<CTrack>();
    end.measure = ar.ReadShort();
    LoadSlice(ar, end.slice);
    CheckStoredSlice(&ar, end.slice, "a beam group");
    end.voice = ar.ReadWord();
    // The word is read unsigned, so an upper bound is enough.
    if (end.voice > kVoiceLower) RaiseDamagedSongData(&ar, "a beam group of voice " + std::to_string(end.voice));
}

}  // namespace

CEngraveBeamGroup::CEngraveBeamGroup(CUndoManager* undo, CTrackMeasureSliceVoice* voice)
    : CTrackMeasureBeamGroup(undo) {
    if (!voice) return;
    voice->AddEngraveObject(undo, this);
    if (voice->GetParent()) voice->GetTrackMeasure()->MarkDirty();
}

// Both ends are copied unchanged, so the copy still names the source's chords until SetStart and
// SetEnd are called. With a null voice the copy belongs to no voice and no measure is marked.
CEngraveBeamGroup::CEngraveBeamGroup(CUndoManager* undo, const CEngraveBeamGroup& source,
                                     CTrackMeasureSliceVoice* voice)
    : CTrackMeasureBeamGroup(undo),
      m_nKind(source.m_nKind),
      m_nCount(source.m_nCount),
      m_start(source.m_start),
      m_end(source.m_end) {
    if (!voice) return;
    voice->AddEngraveObject(undo, this);
    if (voice->GetParent()) voice->GetTrackMeasure()->MarkDirty();
}

void CEngraveBeamGroup::Serialize(CArchive& ar) {
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        StoreEnd(ar, m_start);
        StoreEnd(ar, m_end);
        ar << WORD(m_nKind) << std::int16_t(m_nCount);
        return;
    }
    if (GetOwner() && !DYNAMIC_DOWNCAST(CTrackMeasureSliceVoice, GetOwner()))
        RaiseDamagedSongData(&ar, "a beam group outside a slice voice");
    LoadEnd(ar, m_start);
    LoadEnd(ar, m_end);
    m_nKind = ar.ReadWord();
    // Every pass applies the kind; a kind no command makes is damage.
    if (m_nKind > kBeamGroupSecondaryChange)
        RaiseDamagedSongData(&ar, "a beam group of kind " + std::to_string(m_nKind));
    // Files before version 404 have no count, so nothing may be read here for them; the group gets
    // 0, not the 1 a new group starts with.
    m_nCount = GetStoredFileVersion(ar) >= 404 ? ar.ReadShort() : 0;
}

CTrackMeasureBeamGroup* CEngraveBeamGroup::CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) {
    return new CEngraveBeamGroup(undo, *this, owner);
}

// Only the slices move; track, measure and voice stay. With d = 2 and n = 3, a slice at 1/4 goes
// to 3/8.
void CEngraveBeamGroup::ScaleSlice(CUndoManager* undo, int d, int n) {
    PrepareModify(undo);
    m_start.slice = ScaleSlicePosition(m_start.slice, d, n);
    m_end.slice = ScaleSlicePosition(m_end.slice, d, n);
}

// The count belongs to the kind, so choosing a kind, even the same one again, starts it over at 1;
// IncrementCount then raises it.
void CEngraveBeamGroup::SetKind(CUndoManager* undo, int kind) {
    Touch(undo);
    m_nCount = 1;
    m_nKind = kind;
}

void CEngraveBeamGroup::IncrementCount(CUndoManager* undo) {
    Touch(undo);
    ++m_nCount;
}

void CEngraveBeamGroup::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveBeamGroupUndoSnapshot&>(*snapshot));
}

CEngraveBeamGroup* FindBeamGroup(CTrack* track, int measure, const CSlice& slice, int voice, CUndoManager* undo,
                                 int create) {
    if (!track) return nullptr;
    // A plain lookup passes None, so asking for a group does not add measures or slices to the
    // track.
    CTrackMeasureSliceVoice* record = track->GetOrCreateSliceVoice(
        measure, slice, voice, undo, create ? SliceCreation::MeasureAndSlice : SliceCreation::None);
    if (!record) return nullptr;
    if (CTrackMeasureBeamGroup* held = record->GetBeamGroup()) return dynamic_cast<CEngraveBeamGroup*>(held);
    if (!create) return nullptr;
    // The new group is filed by its constructor and read back from the voice. It is still a join
    // with null end tracks; the caller has to set the kind and both ends.
    new CEngraveBeamGroup(undo, record);
    if (!record->GetBeamGroup()) KE_INTERNAL_ERROR();
    return dynamic_cast<CEngraveBeamGroup*>(record->GetBeamGroup());
}

}  // namespace KE
