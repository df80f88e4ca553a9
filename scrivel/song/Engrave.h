#pragma once
// CEngrave: the base of every object of the engraved layer, the stored,
// as-written side of a song. An engraved object hangs on a position of the
// song model (a track measure, a slice, a slice voice, a conductor measure),
// which keeps it in one of its lists; the object points back to that owner
// and never owns it. Every change goes through Touch (the track measure is
// marked dirty and the object recorded for undo), and undo or redo leaves a
// pending mark that the measure's dirty test flushes, so the next engraving
// pass redraws exactly what changed.
//
// The base lives with the song model because the model keeps engraved
// objects through it and stores some of them itself (barlines). The kinds the
// measures hold have interfaces of their own here (TrackMeasureNote.h and its
// neighbours); their stored classes live in the engraving layer.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "undo/UndoObj.h"

class CArchive;

namespace KE {

class CConductor;
class COndrel;
class CSong;
class CTrack;
class CTrackMeasure;
class CTrackPosition;

// Undo state of every engraved object: its owner; each kind's snapshot adds
// its own fields. Left out: the pending-dirty mark, which undo and redo set
// themselves.
class CEngraveUndoSnapshot : public CUndoSnapshot {
public:
    CTrackPosition* owner = nullptr;
};

class CEngrave : public CObject, public CUndoObj {
    DECLARE_DYNAMIC(CEngrave)
public:
    // For reading: records nothing.
    CEngrave() : CUndoObj(nullptr) {}
    // Recorded as created in the manager's open transaction.
    explicit CEngrave(CUndoManager* undo) : CUndoObj(undo) {}
    CEngrave(const CEngrave&) = delete;
    CEngrave& operator=(const CEngrave&) = delete;

    // The owner as an object reference.
    void Serialize(CArchive& ar) override;

    // ---- virtual operations ----
    // Binding a drawn twin; the base has none and refuses.
    virtual void SetLinkedOndrel(COndrel* drawn);
    virtual COndrel* GetLinkedOndrel() const { return nullptr; }
    // Leaves the old owner's lists, joins the new owner's, records the owner.
    virtual void MoveTo(CUndoManager* undo, CTrackPosition* owner);
    // Marks the measure dirty, unlinks the drawn twins, leaves the owner's
    // lists when asked and goes to the undo manager. The owner field stays,
    // so undoing the deletion puts the object back in place.
    virtual void Delete(CUndoManager* undo, int removeFromOwner);
    // The owner's track measure; an object without owner is an internal error.
    virtual CTrackMeasure* GetTrackMeasure() const;
    // Called before every change of the object's fields.
    virtual void Touch(CUndoManager* undo);
    // Multiplies stored positions by n/d (denominator times d, numerator times n).
    virtual void ScaleSlice(CUndoManager* undo, int d, int n) {}
    virtual int IsBarline() const { return 0; }
    virtual int IsBracket() const { return 0; }
    virtual int IsBracketList() const { return 0; }
    virtual int IsNote() const { return 0; }
    virtual int IsSliceAttached() const { return 0; }
    // The pending mark left by undo or redo goes into the measure.
    virtual void FlushPendingDirty(CTrackMeasure* measure);
    // How the owners file an object.
    virtual int IsOrnament() const { return 0; }
    virtual int IsBeamGroup() const { return 0; }
    virtual int IsArticulation() const { return 0; }
    virtual int IsFreeText() const { return 0; }
    virtual int IsSpanningObject() const { return 0; }

    // ---- non-virtual operations ----
    CTrackPosition* GetOwner() const { return m_pOwner; }
    // Records the object, then sets the owner (the caller keeps the owner's lists in step).
    void SetOwner(CUndoManager* undo, CTrackPosition* owner);
    // Plain field change for owners that have recorded the object already.
    void SetOwnerField(CTrackPosition* owner) { m_pOwner = owner; }
    // Marks the whole track measure dirty (when there is one).
    void InvalidateSlice();
    CTrack* GetTrack() const;
    CSong* GetSong() const;
    CConductor* GetConductor() const;
    int HasPendingDirty() const { return m_bPendingDirty; }
    // A song-font index of the other object's song as an index of this
    // object's song (found or added there); 0 and indexes of the same song stay.
    LONG MapFontIndexFrom(CUndoManager* undo, const CEngrave* other, LONG index) const;

    // The layer that knows drawn objects unlinks the twins of an engraved
    // object (the whole chain) through this; none while no score exists.
    static void (*s_pfnUnlinkDrawnTwins)(CEngrave* engrave, COndrel* first);
    // The braces a MIDI import puts over alike tracks whose names begin with
    // one of the words; none while the engraved layer has not joined.
    static void (*s_pfnBuildDefaultBrackets)(CUndoManager* undo, CConductor& conductor,
                                             const std::vector<std::string>& words);
    // Before a MIDI export: the track's sound changes move to their engraved
    // places and get their key-switch notes.
    static void (*s_pfnPrepareSoundChanges)(CTrack* track, CUndoManager* undo);

    // ---- undo ----
    CUndoSnapshot* CreateSnapshot() override { return new CEngraveUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveUndoSnapshot& s) {
        visit(m_pOwner, s.owner);
    }
    void OnUndoStateChanged(int state) override;
    void FreeDeleted() override;

private:
    CTrackPosition* m_pOwner = nullptr;
    int m_bPendingDirty = 0;
};

}  // namespace KE
