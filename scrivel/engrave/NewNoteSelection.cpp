/*
 * Passes selection requests for new notes on to hooks registered at run time, held in one table
 * for the whole program.
 */
#include "scrivel/engrave/NewNoteSelection.h"

namespace KE {

namespace {

SNewNoteSelectionHooks g_hooks;

}  // namespace

// Replaces the whole table, so a hook left null here is switched off.
void RegisterNewNoteSelection(const SNewNoteSelectionHooks& hooks) { g_hooks = hooks; }

void SelectNewNote(CScore& score, CTrack& track, const SNewNoteHandle& note, bool chord) {
    if (g_hooks.selectNewNote) g_hooks.selectNewNote(score, track, note, chord);
}

void SelectNoteHead(CSelectedOndrelList& selection, CTrack& track, const SNewNoteHandle& note) {
    if (g_hooks.selectNoteHead) g_hooks.selectNoteHead(selection, track, note);
}

}  // namespace KE
