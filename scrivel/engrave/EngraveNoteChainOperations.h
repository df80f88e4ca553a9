#pragma once
// The structural edits' note operations done on the engraved layer's own
// notes: each call hands a piece to the CEngraveNote operation of the same
// name. RegisterEngraveLayer puts the one instance in place.
#include "scrivel/song/NoteChainOperations.h"

namespace KE {

class CEngraveNote;

class CEngraveNoteChainOperations : public CNoteChainOperations {
public:
    static CEngraveNoteChainOperations& Instance();

    void JoinTiedPiece(CUndoManager* undo, CTrackMeasureNote* piece, CTrackMeasureNote* earlier, bool tieMark) override;
    void BreakTieBefore(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t attack,
                        std::int32_t release) override;
    void AbsorbNote(CUndoManager* undo, CTrackMeasureNote* note, CTrackMeasureNote* later) override;
    void DeleteNote(CUndoManager* undo, CTrackMeasureNote* piece) override;
    void SetReleaseTime(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t tick) override;
    CTrackMeasureNote* CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice, const CLocation& writtenEnd, int voice,
                                  int pitch, std::int32_t attack, int velocity, std::int32_t release,
                                  int releaseVelocity) override;
    void NormaliseTies(CUndoManager* undo, CTrackMeasureNote* piece) override;

private:
    // A piece of another class (a stand-in's) is a broken invariant here.
    static CEngraveNote* AsNote(CTrackMeasureNote* piece);
};

}  // namespace KE
