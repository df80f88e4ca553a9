#pragma once
// What opening a MIDI file does after the reader has built the song's tracks:
// transcribe the song (keeping the file's meters, taking its key events or
// detecting the key, or the caller's fixed key), then split the
// staves that hold both hands into right-hand and left-hand staves, which
// take the source staff's place in the current part, and brace each keyboard
// part's two staves. A low bass is written an octave above its sound, as
// bass players read it.
#include "scrivel/foundation/KeySigDef.h"

namespace KE {

class CSong;
class CTrack;
class CUndoManager;
class CTranscriptionOptions;
class CWrittenTrack;

struct SImportTranscriptionOptions {
    // Split the keyboard staves that call for it.
    bool splitHands = true;
    // -1: the file's key events or the detected key; else a fixed key.
    int keyCount = -1;
    int keyKind = kKeyNoAccidentals;
};

// A keyboard track: not on the drum channel, sounding, and a piano or organ sound.
bool IsKeyboardTrack(const CTrack& track);
// Whether a staff holds both hands (GrandStaffChoice.cpp): when more than
// 4 % of its chords span an octave or more (octave-doubled chords need both
// staves as much as wider ones) and its notes (outliers aside) reach from G3
// or lower to G4 or higher over two octaves or more; or, unless its sound is
// an instrument that plays one line (IsOneStaffProgram), when one staff, with
// the clefs and octave lines chosen, leaves 1 % of its notes (8 at least)
// four ledger lines or more off it while more than 4 % of its beats span an
// octave and a fifth.
bool ShouldSplitHands(const CWrittenTrack& written);

// A bass line written an octave above its sound (a transposition of -12): a
// bass sound (programs 33-40 and 44, the contrabass, as users count) whose
// notes' median lies below G2, or any other pitched track but a keyboard
// whose median lies below D2.
bool IsWrittenOctaveHigher(const CTrack& track);

// The page texts of a song opened from a MIDI file, when it has none yet:
// the title (the file's sequence name or else the file name) on the first
// page, the composer or else the copyright text under it, and the page
// number from the second page on. An untitled song takes its file name.
void AddImportedSongPageTexts(CSong& song, CUndoManager* undo);
// The file's tempi as tempo marks: the first over the first measure, each
// later change where it comes, unless the song has a mark there or the file
// gives no tempo. A change that holds for less than a measure (a step of a
// ritardando) gets no mark, nor one that reads as the mark before it.
void AddTempoMarks(CSong& song, CUndoManager* undo);

// 1 on success; 0 when an engine error stopped it (the engine's last error
// holds its message). The caller's transaction holds the changes.
int TranscribeImportedSong(CSong& song, const CTranscriptionOptions& options, const SImportTranscriptionOptions& road);

}  // namespace KE
