/*
 * Keeps one track's display and playback settings within one part, and reads, writes, copies and
 * undoes them. Setters call PrepareModify before they store, so undo can bring back the old value;
 * those that change what is drawn then mark measures dirty, while the playback ones only store.
 * Temporary showing and hiding runs through the same hidden-state setter as a lasting change.
 * Loading branches on the object's schema number, because older files hold fewer fields or hold
 * them in another order.
 */
#include "scrivel/song/StaffDescription.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

namespace KE {

// VERSIONABLE_SCHEMA lets objects with older schema numbers reach Serialize, which sorts them out
// itself; new ones are written as 600.
IMPLEMENT_SERIAL(CStaffDescription, CObject, VERSIONABLE_SCHEMA | 600)

CStaffDescription::CStaffDescription() : CUndoObj(nullptr) {}

// Stores the links only; the staff joins the part's list when the caller inserts it, as CloneInto
// does.
CStaffDescription::CStaffDescription(CUndoManager* undo, CStaffArrangement* part, CTrack* track)
    : CUndoObj(undo), m_pOwner(part), m_pTrack(track) {}

// Part and track are plain links, so neither is deleted with the staff.
CStaffDescription::~CStaffDescription() = default;

// The base pass holds the staff; pass 606 of files whose last pass is 606 to
// 609 holds a few bytes per staff that are skipped. Other passes hold nothing.
void CStaffDescription::Serialize(CArchive& ar) {
    CIncrementalSection& passes = GetIncrementalArchiveContext(ar);
    const WORD pass = passes.GetCurrentPass();
    if (pass == 606) {
        const WORD last = passes.GetFileLastPass();
        if (ar.IsLoading() && passes.FileHasCurrentPass() && last <= 609) {
            // The leading word decides the length: 0x7FFF has a DWORD behind it, so the block
            // takes 7 bytes, otherwise 3.
            if (ar.ReadWord() == 0x7FFF) (void)ar.ReadDWord();
            (void)ar.ReadByte();
        }
        return;
    }
    if (pass != 600) return;
    if (ar.IsStoring()) {
        ar.WriteObject(m_pOwner);
        ar.WriteObject(m_pTrack);
        // The order from here on must match what the loading branch reads for schema 600. The
        // casts keep only the low 16 or 8 bits of each value.
        ar << WORD(m_nStoredWordA) << WORD(m_nStoredWordB) << WORD(m_nFixedStaffHeight) << WORD(m_nFixedStaffGap);
        ar << BYTE(m_bPlays) << BYTE(m_nStoredByteA) << BYTE(m_bSolo) << BYTE(m_bPlayAlong);
        // Only membership is kept: a staff shown or hidden for now is stored as it belongs.
        ar << BYTE(m_nHiddenState == kStaffHidden ? 1 : 0);
        ar << BYTE(m_bHideLyrics) << BYTE(m_bPitchNames) << BYTE(m_bCourtesyAccidentals) << BYTE(m_bNewStaff)
           << BYTE(m_nStoredByteB);
        return;
    }
    const UINT schema = ar.GetObjectSchema();
    // Without a schema number the object is read in the current layout, as 600.
    const int s = schema == UINT(-1) ? 600 : int(schema);
    m_pOwner = ar.ReadObjectAs<CStaffArrangement>();
    m_pTrack = ar.ReadObjectAs<CTrack>();
    const bool conductor = m_pTrack && m_pTrack->IsConductor();
    m_nStoredWordA = ar.ReadWord();
    m_nStoredWordB = ar.ReadWord();
    m_nFixedStaffHeight = ar.ReadWord();
    m_nFixedStaffGap = ar.ReadWord();
    m_bPlays = ar.ReadByte();
    m_nStoredByteA = ar.ReadByte();
    m_nHiddenState = kStaffShown;
    // The hidden state has moved over time. Schema 430 has it here, ahead of a skipped byte and
    // the solo byte; 440 takes it from the track's old flag; 457 and later have it after the
    // play-along byte.
    if (s < 431) m_nHiddenState = ar.ReadByte() == 1 ? kStaffHidden : kStaffShown;
    if (s < 486) (void)ar.ReadByte();
    if (s >= 427) {
        m_bSolo = ar.ReadByte();
        m_bPlayAlong = ar.ReadByte();
    } else {
        m_bSolo = m_bPlayAlong = 0;
        // Older conductor staves carry no name and no staff lines.
        if (conductor) {
            m_pTrack->SetName(nullptr, " ");
            m_pTrack->SetShortName(nullptr, " ");
            m_pTrack->SetStaffLineCount(nullptr, 0);
        }
    }
    if (s >= 457)
        m_nHiddenState = ar.ReadByte() == 1 ? kStaffHidden : kStaffShown;
    else if (s >= 431)
        m_nHiddenState = (m_pTrack && m_pTrack->GetOldHiddenFlag() == 1) ? kStaffHidden : kStaffShown;
    // Overrides whatever the file said, so a conductor staff never loads as hidden.
    if (conductor) m_nHiddenState = kStaffShown;
    m_bHideLyrics = s >= 479 ? ar.ReadByte() : 0;
    m_bPitchNames = s >= 485 ? ar.ReadByte() : 0;
    // Schemas 485 to 499 had one byte for both settings, so courtesy accidentals follow pitch
    // names there; below 485 both are 0.
    m_bCourtesyAccidentals = s >= 500 ? ar.ReadByte() : m_bPitchNames;
    m_bNewStaff = s >= 489 ? ar.ReadByte() : 0;
    m_nStoredByteB = s >= 512 ? ar.ReadByte() : 0;
}

void CStaffDescription::CopySettingsFrom(CUndoManager*, const CStaffDescription* other) {
    m_nStoredWordA = other->m_nStoredWordA;
    m_nStoredWordB = other->m_nStoredWordB;
    m_nFixedStaffHeight = other->m_nFixedStaffHeight;
    m_nFixedStaffGap = other->m_nFixedStaffGap;
    m_bPlays = other->m_bPlays;
    m_nStoredByteA = other->m_nStoredByteA;
    m_nHiddenState = other->m_nHiddenState;
    m_bSolo = other->m_bSolo;
    m_bPlayAlong = other->m_bPlayAlong;
    m_bHideLyrics = other->m_bHideLyrics;
    m_bPitchNames = other->m_bPitchNames;
    m_bCourtesyAccidentals = other->m_bCourtesyAccidentals;
    m_bNewStaff = other->m_bNewStaff;
}

CStaffDescription* CStaffDescription::CloneInto(CUndoManager* undo, CStaffArrangement* part) const {
    auto* staff = new CStaffDescription(undo, part, m_pTrack);
    staff->CopySettingsFrom(undo, this);
    // CopySettingsFrom has just copied the new-staff mark, and a clone must not start with it.
    staff->m_bNewStaff = 0;
    part->InsertStaffDescription(undo, staff, Placement::After, nullptr);
    return staff;
}

void CStaffDescription::markTrackDirty() {
    if (m_pTrack) m_pTrack->MarkAllMeasuresDirty();
}

void CStaffDescription::SetPlays(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_bPlays = value;
}

void CStaffDescription::SetSolo(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_bSolo = value;
}

void CStaffDescription::SetPlayAlong(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_bPlayAlong = value;
}

void CStaffDescription::SetHiddenState(CUndoManager* undo, int state) {
    if (state == m_nHiddenState) return;
    PrepareModify(undo);
    m_nHiddenState = state;
    CSong* song = nullptr;
    // The song of the part's last score comes first; the track's song serves when the part has no
    // score yet. With neither, the state is still changed but no layout is touched.
    if (m_pOwner && m_pOwner->GetLastScore()) song = dynamic_cast<CSong*>(m_pOwner->GetLastScore()->GetSongOfScore());
    if (!song && m_pTrack) song = m_pTrack->GetSong();
    if (!song) return;
    // Showing or hiding a staff affects the whole system, not just this track, so the song's
    // layout value is reset and the conductor's measures are marked. This step is recorded with
    // the song's active undo manager.
    song->SetUndoableLayoutValue(song->GetActiveUndoManager(), 0);
    if (CConductor* conductor = song->GetConductor()) conductor->MarkAllMeasuresDirty();
}

void CStaffDescription::SetHideLyrics(CUndoManager* undo, int value) {
    if (value == m_bHideLyrics) return;
    PrepareModify(undo);
    m_bHideLyrics = value;
    markTrackDirty();
}

void CStaffDescription::SetPitchNamesInNoteheads(CUndoManager* undo, int value) {
    if (value == m_bPitchNames) return;
    PrepareModify(undo);
    m_bPitchNames = value;
    markTrackDirty();
}

void CStaffDescription::SetShowCourtesyAccidentals(CUndoManager* undo, int value) {
    if (value == m_bCourtesyAccidentals) return;
    PrepareModify(undo);
    m_bCourtesyAccidentals = value;
    markTrackDirty();
}

void CStaffDescription::SetNewStaff(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_bNewStaff = value;
}

void CStaffDescription::SetFixedStaffSize(CUndoManager* undo, int height, int gap) {
    PrepareModify(undo);
    m_nFixedStaffHeight = height;
    m_nFixedStaffGap = gap;
}

void CStaffDescription::SetStoredWordA(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nStoredWordA = value;
}

void CStaffDescription::SetStoredByteA(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_nStoredByteA = value;
}

// States that already fit the request pass through unchanged, and SetHiddenState then returns
// without an undo record. Showing and hiding again restores the start: 1 becomes 3, then 1.
void CStaffDescription::SetTemporaryVisibility(CUndoManager* undo, bool show) {
    int state = m_nHiddenState;
    if (show) {
        if (state == kStaffHidden)
            state = kStaffShownForNow;
        else if (state == kStaffHiddenForNow)
            state = kStaffShown;
    } else {
        if (state == kStaffShown)
            state = kStaffHiddenForNow;
        else if (state == kStaffShownForNow)
            state = kStaffHidden;
    }
    SetHiddenState(undo, state);
}

int CStaffDescription::GetTrackProgram() const { return m_pTrack ? m_pTrack->GetProgram() : 0; }

int CStaffDescription::GetTrackStaffLines() const { return m_pTrack ? m_pTrack->GetStaffLineCount() : 0; }

CUndoSnapshot* CStaffDescription::CreateSnapshot() { return new CStaffDescriptionUndoSnapshot; }

// One field list serves both directions, so a new member needs a place in the snapshot class and
// in VisitSnapshotFields. The cast is unchecked and relies on the snapshot coming from
// CreateSnapshot.
void CStaffDescription::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CStaffDescriptionUndoSnapshot&>(*snapshot));
}

}  // namespace KE
