#include "scrivel/song/StaffDescription.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"

namespace KE {

IMPLEMENT_SERIAL(CStaffDescription, CObject, VERSIONABLE_SCHEMA | 600)

CStaffDescription::CStaffDescription() : CUndoObj(nullptr) {}

CStaffDescription::CStaffDescription(CUndoManager* undo, CStaffArrangement* part, CTrack* track)
    : CUndoObj(undo), m_pOwner(part), m_pTrack(track) {}

CStaffDescription::~CStaffDescription() = default;

// The current form of the base pass; older records are the song file reader's.
void CStaffDescription::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(m_pOwner);
        ar.WriteObject(m_pTrack);
        ar << WORD(m_nStoredWordA) << WORD(m_nStoredWordB) << WORD(m_nFixedStaffHeight) << WORD(m_nFixedStaffGap);
        ar << BYTE(m_bPlays) << BYTE(m_nStoredByteA) << BYTE(m_bSolo) << BYTE(m_bPlayAlong);
        // Only membership is kept: a staff shown or hidden for now is stored as it belongs.
        ar << BYTE(m_nHiddenState == kStaffHidden ? 1 : 0);
        ar << BYTE(m_bHideLyrics) << BYTE(m_bPitchNames) << BYTE(m_bCourtesyAccidentals) << BYTE(m_bNewStaff)
           << BYTE(m_nStoredByteB);
    } else {
        m_pOwner = ar.ReadObjectAs<CStaffArrangement>();
        m_pTrack = ar.ReadObjectAs<CTrack>();
        m_nStoredWordA = ar.ReadWord();
        m_nStoredWordB = ar.ReadWord();
        m_nFixedStaffHeight = ar.ReadWord();
        m_nFixedStaffGap = ar.ReadWord();
        m_bPlays = ar.ReadByte();
        m_nStoredByteA = ar.ReadByte();
        m_bSolo = ar.ReadByte();
        m_bPlayAlong = ar.ReadByte();
        m_nHiddenState = ar.ReadByte() == 1 ? kStaffHidden : kStaffShown;
        if (m_pTrack && m_pTrack->IsConductor()) m_nHiddenState = kStaffShown;
        m_bHideLyrics = ar.ReadByte();
        m_bPitchNames = ar.ReadByte();
        m_bCourtesyAccidentals = ar.ReadByte();
        m_bNewStaff = ar.ReadByte();
        m_nStoredByteB = ar.ReadByte();
    }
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
    staff->m_bNewStaff = 0;
    part->InsertStaffDescription(undo, staff, 1, nullptr);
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
    if (m_pOwner && m_pOwner->GetLastScore())
        song = dynamic_cast<CSong*>(m_pOwner->GetLastScore()->GetSongOfScore());
    if (!song && m_pTrack) song = m_pTrack->GetSong();
    if (!song) return;
    song->InvalidateLayoutFrom(song->GetActiveUndoManager(), 0);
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

void CStaffDescription::SetTemporaryVisibility(CUndoManager* undo, int show) {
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

void CStaffDescription::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    auto* s = static_cast<CStaffDescriptionUndoSnapshot*>(snapshot);
    auto swap = [save](auto& field, auto& saved) {
        if (save)
            saved = field;
        else
            field = saved;
    };
    swap(m_pOwner, s->owner);
    swap(m_nStoredWordA, s->storedWordA);
    swap(m_nStoredWordB, s->storedWordB);
    swap(m_pTrack, s->track);
    swap(m_nFixedStaffHeight, s->fixedStaffHeight);
    swap(m_nFixedStaffGap, s->fixedStaffGap);
    swap(m_bPlays, s->plays);
    swap(m_nStoredByteA, s->storedByteA);
    swap(m_nHiddenState, s->hiddenState);
    swap(m_bSolo, s->solo);
    swap(m_bPlayAlong, s->playAlong);
    swap(m_bHideLyrics, s->hideLyrics);
    swap(m_bPitchNames, s->pitchNames);
    swap(m_bCourtesyAccidentals, s->courtesyAccidentals);
    swap(m_bNewStaff, s->newStaff);
    swap(m_nStoredByteB, s->storedByteB);
}

}  // namespace KE
