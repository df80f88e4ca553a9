#pragma once
// Playing a song as written: each played note takes the tick of its written
// attack and the length of its written note (through every tied piece), so
// that what is played or exported has the written rhythm.
namespace KE {

class CSong;
class CUndoManager;

// Grace notes and the notes of an ornament keep their played timing: their
// written places are not when they sound. Runs inside the caller's
// transaction; returns how many played notes changed.
int SetPerformanceToScore(CSong& song, CUndoManager* undo);

}  // namespace KE
