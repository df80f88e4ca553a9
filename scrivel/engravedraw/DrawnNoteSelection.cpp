/*
 * Registers two functions that select a new note by handle: one selects a note head in a given
 * selection, the other selects a chord or, through the first, a head.
 */
#include "scrivel/engravedraw/DrawnNoteSelection.h"

#include "scrivel/engrave/NewNoteSelection.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE {

namespace {

void SelectNoteHeadHandle(CSelectedOndrelList& selection, CTrack& track, const SNewNoteHandle& note) {
    CSlice at = note.start.m_slice;
    at.Normalise();
    CNoteHeadPtr handle(selection.GetScore(), &track, note.start.m_measure, at, note.voice, note.pitch, note.velocity,
                        note.attack, note.release);
    // Not among the constructor's arguments, so it must be set before the handle goes to
    // SelectPtr.
    handle.m_writtenAttack = note.writtenAttack;
    selection.SelectPtr(&handle, 0, false);
}

void SelectNewNoteHandle(CScore& score, CTrack& track, const SNewNoteHandle& note, bool chord) {
    // Handles match drawn chords by the slice in ticks.
    CSlice at = note.start.m_slice;
    at.Normalise();
    // A chord handle takes no pitch, so new notes of one voice at one slice give the same chord.
    if (chord) {
        CChordPtr handle(&score, &track, note.start.m_measure, at, note.voice);
        score.SelectPtr(&handle, 0);
        return;
    }
    // With no selection object, the head is left unselected.
    if (CSelectedOndrelList* selection = score.GetSelection()) SelectNoteHeadHandle(*selection, track, note);
}

}  // namespace

void RegisterDrawnNoteSelection() {
    SNewNoteSelectionHooks hooks;
    hooks.selectNewNote = SelectNewNoteHandle;
    hooks.selectNoteHead = SelectNoteHeadHandle;
    RegisterNewNoteSelection(hooks);
}

}  // namespace KE
