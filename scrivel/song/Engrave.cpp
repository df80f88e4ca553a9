/*
 * Ties an engraved object to the position that owns it and carries its changes to that owner's
 * track measure as dirty marks. Song, track and conductor are all reached through the owner, so an
 * object without one has none of them. Work on drawn objects goes through static function
 * pointers, which stay null until another layer sets them and are tested before each call here.
 */
#include "scrivel/song/Engrave.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackPosition.h"

namespace KE {

IMPLEMENT_DYNAMIC(CEngrave, CObject)

void (*CEngrave::s_pfnUnlinkDrawnTwins)(CEngrave*, COndrel*) = nullptr;
void (*CEngrave::s_pfnPrepareSoundChanges)(CTrack*, CUndoManager*) = nullptr;
void (*CEngrave::s_pfnBuildDefaultBrackets)(CUndoManager*, CConductor&, const std::vector<std::string>&) = nullptr;

void CEngrave::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(m_pOwner);
        return;
    }
    CObject* owner = ReadAnyObject(ar);
    // A null reference is accepted and leaves the object without owner; only an object of another
    // type is refused as damage.
    m_pOwner = dynamic_cast<CTrackPosition*>(owner);
    if (owner && !m_pOwner) RaiseDamagedSongData(&ar, "an engraved object whose owner is no position");
}

void CEngrave::SetLinkedOndrel(COndrel*) { KE_INTERNAL_ERROR(); }

// The old owner is left while m_pOwner still names it. A null new owner just detaches the object.
void CEngrave::MoveTo(CUndoManager* undo, CTrackPosition* owner) {
    if (m_pOwner) m_pOwner->RemoveEngraveObject(undo, this);
    if (owner) owner->AddEngraveObject(undo, this);
    SetOwner(undo, owner);
}

void CEngrave::Delete(CUndoManager* undo, int removeFromOwner) {
    InvalidateSlice();
    if (COndrel* drawn = GetLinkedOndrel())
        if (s_pfnUnlinkDrawnTwins) s_pfnUnlinkDrawnTwins(this, drawn);
    if (removeFromOwner && m_pOwner) m_pOwner->RemoveEngraveObject(undo, this);
    DeleteUndoable(undo);
}

CTrackMeasure* CEngrave::GetTrackMeasure() const {
    if (!m_pOwner) KE_INTERNAL_ERROR();
    return m_pOwner->GetTrackMeasure();
}

// Needs an owner, as GetTrackMeasure raises an internal error without one; InvalidateSlice simply
// returns in that case.
void CEngrave::Touch(CUndoManager* undo) {
    GetTrackMeasure()->MarkDirty();
    PrepareModify(undo);
}

void CEngrave::FlushPendingDirty(CTrackMeasure* measure) {
    if (m_bPendingDirty && measure) measure->MarkDirty();
    m_bPendingDirty = 0;
}

void CEngrave::SetOwner(CUndoManager* undo, CTrackPosition* owner) {
    PrepareModify(undo);
    m_pOwner = owner;
}

void CEngrave::InvalidateSlice() {
    if (!m_pOwner) return;
    if (CTrackMeasure* measure = m_pOwner->GetTrackMeasure()) measure->MarkDirty();
}

CTrack* CEngrave::GetTrack() const { return m_pOwner ? m_pOwner->GetTrack() : nullptr; }

CSong* CEngrave::GetSong() const {
    CTrack* track = GetTrack();
    return track ? track->GetSong() : nullptr;
}

CConductor* CEngrave::GetConductor() const {
    CTrack* track = GetTrack();
    return track ? track->GetConductor() : nullptr;
}

// Between two songs, index 7 from a song with 5 fonts becomes 0, while within one song it returns
// as 7, unchecked.
LONG CEngrave::MapFontIndexFrom(CUndoManager* undo, const CEngrave* other, LONG index) const {
    if (index == 0 || !other) return index;
    CSong* mine = GetSong();
    CSong* theirs = other->GetSong();
    if (!mine || !theirs || mine == theirs) return index;
    CSongFontManager* from = theirs->GetSongFontManager();
    CSongFontManager* to = mine->GetSongFontManager();
    // A stored index may name no font of its song: the copy then takes the default.
    if (!from || !to || index < 0 || index >= from->GetFontCount()) return 0;
    return to->TranslateIndex(undo, index, from);
}

void CEngrave::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveUndoSnapshot&>(*snapshot));
}

// Undo and redo put fields back without calling Touch, so the change is only noted here and
// reaches the measure in FlushPendingDirty.
void CEngrave::OnUndoStateChanged(int) { m_bPendingDirty = 1; }

void CEngrave::FreeDeleted() {
    // Twins are unlinked before the base call, while this object can still be asked for them.
    if (COndrel* drawn = GetLinkedOndrel())
        if (s_pfnUnlinkDrawnTwins) s_pfnUnlinkDrawnTwins(this, drawn);
    CUndoObj::FreeDeleted();
}

}  // namespace KE
