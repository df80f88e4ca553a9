#pragma once
// One staff of a part: the track it shows and that staff's per-part state
// (in the part or not, shown or hidden for now, muted, soloed, the play-along
// staff, lyric and pitch-name display). Each part has its own staff for a
// track, so parts mute, solo and hide independently.
#include "platform/core/Object.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CStaffArrangement;
class CTrack;

// Hidden states of a staff.
enum : int {
    kStaffShown = 0,         // in the part and shown
    kStaffHidden = 1,        // not in the part
    kStaffHiddenForNow = 2,  // in the part but hidden for now
    kStaffShownForNow = 3,   // not in the part but shown for now
};

// Undo state of a staff: every field (owner, track and all settings).
class CStaffDescriptionUndoSnapshot : public CUndoSnapshot {
public:
    CStaffArrangement* owner = nullptr;
    int storedWordA = 0, storedWordB = 64;
    CTrack* track = nullptr;
    int fixedStaffHeight = 640, fixedStaffGap = 192;
    int plays = 1, storedByteA = 0, hiddenState = 0, solo = 0, playAlong = 0, hideLyrics = 0;
    int pitchNames = 0, courtesyAccidentals = 0, newStaff = 0, storedByteB = 0;
};

class CStaffDescription : public CObject, public CUndoObj {
    DECLARE_SERIAL(CStaffDescription)
public:
    // For dynamic creation while a song file is read.
    CStaffDescription();
    CStaffDescription(CUndoManager* undo, CStaffArrangement* part, CTrack* track);
    ~CStaffDescription() override;
    CStaffDescription(const CStaffDescription&) = delete;
    CStaffDescription& operator=(const CStaffDescription&) = delete;

    void Serialize(CArchive& ar) override;

    // Every setting but owner, track and the second stored byte; records nothing
    // (callers apply it to staves they have just made).
    void CopySettingsFrom(CUndoManager* undo, const CStaffDescription* other);
    // A staff for the same track at the end of the part (the head for the conductor's).
    CStaffDescription* CloneInto(CUndoManager* undo, CStaffArrangement* part) const;

    void SetPlays(CUndoManager* undo, int value);
    void SetSolo(CUndoManager* undo, int value);
    void SetPlayAlong(CUndoManager* undo, int value);
    void SetHiddenState(CUndoManager* undo, int state);
    void SetHideLyrics(CUndoManager* undo, int value);
    void SetPitchNamesInNoteheads(CUndoManager* undo, int value);
    void SetShowCourtesyAccidentals(CUndoManager* undo, int value);
    void SetNewStaff(CUndoManager* undo, int value);
    void SetFixedStaffSize(CUndoManager* undo, int height, int gap);
    void SetStoredWordA(CUndoManager* undo, int value);
    void SetStoredByteA(CUndoManager* undo, int value);
    // Shows (state 1 becomes 3, 2 becomes 0) or hides (0 becomes 2, 3 becomes 1) for now.
    void SetTemporaryVisibility(CUndoManager* undo, bool show);

    CStaffArrangement* GetOwner() const { return m_pOwner; }
    void SetOwner(CStaffArrangement* owner) { m_pOwner = owner; }
    CTrack* GetTrack() const { return m_pTrack; }
    int GetStoredWordA() const { return m_nStoredWordA; }
    int GetStoredWordB() const { return m_nStoredWordB; }
    int GetFixedStaffHeight() const { return m_nFixedStaffHeight; }
    int GetFixedStaffGap() const { return m_nFixedStaffGap; }
    int GetPlays() const { return m_bPlays; }
    int GetStoredByteA() const { return m_nStoredByteA; }
    int GetHiddenState() const { return m_nHiddenState; }
    int IsShown() const { return m_nHiddenState == kStaffShown || m_nHiddenState == kStaffShownForNow; }
    int IsHidden() const { return !IsShown(); }
    int GetSolo() const { return m_bSolo; }
    int GetPlayAlong() const { return m_bPlayAlong; }
    int GetHideLyrics() const { return m_bHideLyrics; }
    int GetPitchNamesInNoteheads() const { return m_bPitchNames; }
    int GetShowCourtesyAccidentals() const { return m_bCourtesyAccidentals; }
    int GetNewStaff() const { return m_bNewStaff; }
    int GetStoredByteB() const { return m_nStoredByteB; }
    int GetTrackProgram() const;
    int GetTrackStaffLines() const;

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CStaffDescriptionUndoSnapshot& s) {
        visit(m_pOwner, s.owner);
        visit(m_nStoredWordA, s.storedWordA);
        visit(m_nStoredWordB, s.storedWordB);
        visit(m_pTrack, s.track);
        visit(m_nFixedStaffHeight, s.fixedStaffHeight);
        visit(m_nFixedStaffGap, s.fixedStaffGap);
        visit(m_bPlays, s.plays);
        visit(m_nStoredByteA, s.storedByteA);
        visit(m_nHiddenState, s.hiddenState);
        visit(m_bSolo, s.solo);
        visit(m_bPlayAlong, s.playAlong);
        visit(m_bHideLyrics, s.hideLyrics);
        visit(m_bPitchNames, s.pitchNames);
        visit(m_bCourtesyAccidentals, s.courtesyAccidentals);
        visit(m_bNewStaff, s.newStaff);
        visit(m_nStoredByteB, s.storedByteB);
    }

private:
    void markTrackDirty();

    CStaffArrangement* m_pOwner = nullptr;
    int m_nStoredWordA = 0;
    int m_nStoredWordB = 64;
    CTrack* m_pTrack = nullptr;
    int m_nFixedStaffHeight = 640;
    int m_nFixedStaffGap = 192;
    int m_bPlays = 1;
    int m_nStoredByteA = 0;
    int m_nHiddenState = kStaffShown;
    int m_bSolo = 0;
    int m_bPlayAlong = 0;
    int m_bHideLyrics = 0;
    int m_bPitchNames = 0;
    int m_bCourtesyAccidentals = 0;
    int m_bNewStaff = 0;
    int m_nStoredByteB = 0;
};

}  // namespace KE
