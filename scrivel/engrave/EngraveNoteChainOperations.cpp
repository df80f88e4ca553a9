/*
 * Lets code that knows only CTrackMeasureNote run the tie-chain edits of CEngraveNote. The
 * piece-taking calls narrow their pointers through AsNote and then forward, so the chain rules
 * themselves stay in CEngraveNote. The class adds no fields, which is why one shared instance can
 * serve every caller.
 */
#include "scrivel/engrave/EngraveNoteChainOperations.h"

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

// Built on the first call and the same object from then on.
CEngraveNoteChainOperations& CEngraveNoteChainOperations::Instance() {
    static CEngraveNoteChainOperations instance;
    return instance;
}

// A null piece fails the cast just as a foreign class does, so optional notes are tested for null
// before they get here.
CEngraveNote* CEngraveNoteChainOperations::AsNote(CTrackMeasureNote* piece) {
    auto* note = dynamic_cast<CEngraveNote*>(piece);
    if (!note) KE_INTERNAL_ERROR();
    return note;
}

void CEngraveNoteChainOperations::JoinTiedPiece(CUndoManager* undo, CTrackMeasureNote* piece,
                                                CTrackMeasureNote* earlier, bool tieMark) {
    // No earlier note: nothing to join, as the note's own operation has it.
    if (!earlier) return;
    AsNote(piece)->JoinTiedPiece(undo, AsNote(earlier), tieMark ? 1 : 0);
}

void CEngraveNoteChainOperations::BreakTieBefore(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t attack,
                                                 std::int32_t release) {
    AsNote(piece)->BreakTieBefore(undo, attack, release);
}

// With no later note this returns before the first note is checked.
void CEngraveNoteChainOperations::AbsorbNote(CUndoManager* undo, CTrackMeasureNote* note, CTrackMeasureNote* later) {
    if (!later) return;
    AsNote(note)->AbsorbNote(undo, AsNote(later));
}

void CEngraveNoteChainOperations::DeleteNote(CUndoManager* undo, CTrackMeasureNote* piece) {
    AsNote(piece)->DeleteNote(undo);
}

void CEngraveNoteChainOperations::SetReleaseTime(CUndoManager* undo, CTrackMeasureNote* piece, std::int32_t tick) {
    // The 1 is the reinsert argument, the value CEngraveNote's own two-argument SetReleaseTime
    // passes too.
    AsNote(piece)->SetReleaseTime(undo, tick, 1);
}

CTrackMeasureNote* CEngraveNoteChainOperations::CreateNote(CUndoManager* undo, CTrackMeasureSlice* slice,
                                                           const CLocation& writtenEnd, int voice, int pitch,
                                                           std::int32_t attack, int velocity, std::int32_t release,
                                                           int releaseVelocity) {
    return CEngraveNote::CreateNote(undo, slice, writtenEnd, voice, pitch, attack, velocity, release, releaseVelocity);
}

void CEngraveNoteChainOperations::NormaliseTies(CUndoManager* undo, CTrackMeasureNote* piece) {
    AsNote(piece)->NormaliseTies(undo);
}

}  // namespace KE
