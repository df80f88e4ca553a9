#pragma once
// CEngraveNoteLink: the engraved note a note head shows: one written piece of
// a played note (a note-on with its note-off), its voice, the user's settings
// of its note-head record (head shape, courtesy accidental, spelling, finger
// position) and the edits that change it. The engraved layer implements it.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CMidiEvent;

class CEngraveNoteLink : public CEngraveLink {
public:
    // The head shape of a record that holds none.
    static constexpr LONG kNoHeadShape = 13107;

    // ---- the played note ----
    // The note-on; null when the piece has lost it.
    virtual CMidiEvent* GetNoteEvent() const = 0;
    virtual bool HasNoteOff() const = 0;
    virtual BYTE GetPitch() const = 0;
    virtual int GetVelocity() const = 0;
    // 64 without a note-off.
    virtual int GetReleaseVelocity() const = 0;
    virtual LONG GetAttackTime() const = 0;
    // The attack + 1 without a note-off.
    virtual LONG GetReleaseTime() const = 0;
    // Milliseconds since playback last sent the note-on (device delay
    // included); negative when it was never sent.
    virtual LONG GetMillisecondsSincePlayed() const { return -1; }

    // ---- the written piece ----
    virtual int GetVoice() const = 0;
    // The neighbouring pieces of the played note's chain.
    virtual CEngraveNoteLink* GetPreviousPiece() const = 0;
    virtual CEngraveNoteLink* GetNextPiece() const = 0;
    // The location kept with the piece's written end.
    virtual CLocation GetEndLocation() const = 0;

    // ---- the note-head record ----
    virtual LONG GetHeadShape() const = 0;
    virtual void SetHeadShapeOfPieces(CUndoManager* undo, LONG shape) = 0;
    virtual bool HasCourtesyAccidental() const = 0;
    virtual void SetCourtesyAccidental(CUndoManager* undo, bool on) = 0;
    // False when no spelling is stored; explicit: a letter rather than a step.
    virtual bool GetSpelling(LONG& value, bool& isExplicit) const = 0;
    virtual void SetSpelling(CUndoManager* undo, LONG value) = 0;
    virtual void ClearSpelling(CUndoManager* undo, bool allPieces) = 0;
    // False without a stored finger position.
    virtual bool GetFingerPosition(LONG& first, LONG& second) const = 0;
    virtual void SetFingerPosition(CUndoManager* undo, LONG first, LONG second) = 0;

    // ---- edits (each records for undo and marks its measures dirty) ----
    // Pitch of every piece of the chain; callers keep it within 0..127.
    virtual void SetPitch(CUndoManager* undo, int pitch) = 0;
    // A value with bit 7 set stores 127.
    virtual void SetVelocity(CUndoManager* undo, int value) = 0;
    // An internal error without a note-off.
    virtual void SetReleaseVelocity(CUndoManager* undo, int value) = 0;
    virtual void SetAttackTime(CUndoManager* undo, LONG tick) = 0;
    virtual void SetReleaseTime(CUndoManager* undo, LONG tick) = 0;
    // The voice of the piece and of the pieces around it in the same tuplet zone.
    virtual void SetVoiceInZone(CUndoManager* undo, int voice) = 0;
    virtual void SetWrittenLength(CUndoManager* undo, LONG length, LONG mode) = 0;
    // Cuts the played note at the location: the part before ends at offTick,
    // a new note-on of the same pitch starts at onTick.
    virtual void CutAt(CUndoManager* undo, const CLocation& at, LONG onTick, LONG offTick) = 0;
    // Joins a following engraved note into this note's chain (a tie).
    virtual void JoinTiedPiece(CUndoManager* undo, CEngraveNoteLink* following) = 0;
    virtual void ClearUserTieFlag(CUndoManager* undo) = 0;
};

}  // namespace KE
