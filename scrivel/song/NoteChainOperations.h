#pragma once
// What the structural edits need of the engraved layer's played notes beyond
// the piece interface the measures hold: joining and breaking ties between
// played notes, absorbing one note into another, deleting a played note and
// making a new one. The engraved layer registers its implementation once at
// start; until it has, an edit that needs one of these raises the internal
// error.
#include <cstdint>

#include "scrivel/foundation/Location.h"
#include "undo/UndoManager.h"

namespace KE {

class CTrackMeasureNote;
class CTrackMeasureSlice;

class CNoteChainOperations {
public:
    virtual ~CNoteChainOperations() = default;

    // When `earlier` ends exactly where `piece` starts, with the same pitch
    // and track, `piece` and its followers become tie continuations of the
    // earlier played note (the piece's own event goes; the earlier note takes
    // its release and end). With `tieMark` the piece's note head records it.
    virtual void JoinTiedPiece(CUndoManager* undo, CTrackMeasureNote* piece, CTrackMeasureNote* earlier,
                               bool tieMark) = 0;
    // A continuation piece and its followers become a played note of their
    // own attacked at `attack`; the note they left ends at `release`.
    virtual void BreakTieBefore(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t attack,
                                std::int32_t release) = 0;
    // The note takes over the later note's release and written end; the later goes.
    virtual void AbsorbNote(CUndoManager* undo, CTrackMeasureNote* note, CTrackMeasureNote* later) = 0;
    // The played note of the piece with all its pieces (the piece alone without an event).
    virtual void DeleteNote(CUndoManager* undo, CTrackMeasureNote* piece) = 0;
    virtual void SetReleaseTime(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t tick) = 0;
    // A new played note whose first piece sits in the slice.
    virtual CTrackMeasureNote* CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd,
                                          int voice, int pitch, std::int32_t attack, int velocity, std::int32_t release,
                                          int releaseVelocity) = 0;
    // A tied piece in every slice between the piece and its written end.
    virtual void NormaliseTies(CUndoManager* undo, CTrackMeasureNote* piece) = 0;

    // The registered implementation; the internal error when there is none.
    static CNoteChainOperations& Get();
    // Returns the previous one (tests put theirs in place and back).
    static CNoteChainOperations* Register(CNoteChainOperations* operations);

private:
    static CNoteChainOperations* s_pInstance;
};

}  // namespace KE
