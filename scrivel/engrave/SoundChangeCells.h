#pragma once
// Track-wide work on sound-change cells: a cell for every sound change of
// the track's stream that has none, deleting the cells (and their changes),
// and placing the changes just before the notes of their cells for a MIDI
// file.
namespace KE {

class CTrack;
class CUndoManager;

void CreateSoundChangeCells(CTrack* track, CUndoManager* undo);
void DeleteSoundChangeCells(CTrack* track, CUndoManager* undo);
// A bound change moves to one tick before the earliest note of its slice; a
// key switch also sounds as a one-tick note there.
void PrepareSoundChangesForMidiFile(CTrack* track, CUndoManager* undo);

}  // namespace KE
