#pragma once
// The score's selection of notes an edit has just entered or moved, kept
// apart from the song-side headers (their voice names clash with the drawn
// chord's).
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CScore;
class CSelectedOndrelList;
class CTrack;

struct SNewNoteHandle {
    CLocation start;
    int voice = 0;
    int pitch = 60;
    int velocity = 64;
    LONG attack = 0;
    LONG release = 0;
    // The tick of the written start.
    LONG writtenAttack = 0;
};

// The drawing side's handles of new notes. Unset, nothing is selected: no
// score draws the notes.
struct SNewNoteSelectionHooks {
    void (*selectNewNote)(CScore& score, CTrack& track, const SNewNoteHandle& note, bool chord) = nullptr;
    void (*selectNoteHead)(CSelectedOndrelList& selection, CTrack& track, const SNewNoteHandle& note) = nullptr;
};
void RegisterNewNoteSelection(const SNewNoteSelectionHooks& hooks);

// Adds a handle of the new note's head, or of its chord, to the selection:
// the selection resolves it once the engraving pass has drawn the note.
void SelectNewNote(CScore& score, CTrack& track, const SNewNoteHandle& note, bool chord);
// The same for a note head into a selection list.
void SelectNoteHead(CSelectedOndrelList& selection, CTrack& track, const SNewNoteHandle& note);

}  // namespace KE
