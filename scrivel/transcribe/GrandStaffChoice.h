#pragma once
// Which parts a MIDI import writes on two staves, as a keyboard's two hands
// (ShouldSplitHands, ImportedSongTranscription.h): a part whose notes fill
// both staves' ranges with wide chords, or one whose chords and figures
// spread so wide that a single staff, whatever clefs and octave lines it is
// given, leaves many notes far off it. An instrument that plays one line (a
// voice, a violin, a flute, a trumpet, a bass) keeps one staff however wide
// it leaps; only chords over both staves, which no such player plays, split
// a track of its sound.
#include <cstdint>

namespace KE {

class CTrack;
class CWrittenTrack;

// False when no written form of the track can take two staves: its notes
// span less than the widest chord or beat a staff leaves to one hand. Spares
// transcribing a track only to ask.
bool MayShowTwoHands(const CTrack& track);

// Programs (from 0) of the instruments that play one line, read from one
// staff: the basses, the solo strings, the voices, the solo brass, reeds,
// pipes and synth leads, and the bagpipe, fiddle and shanai.
bool IsOneStaffProgram(int program);

// The struck notes of a written track that stand four ledger lines or more
// off the staff under the measures' clefs and octave lines (which the
// choosers have already set), leaving out those that stand so far off that
// no octave line brings them near a staff. `writtenShift`: written minus
// sounding pitch.
int CountFarOffNotes(const CWrittenTrack& written, int writtenShift);

// Quarter-note stretches (from each barline) with struck notes, and those
// among them whose struck notes span an octave and a fifth or more: more
// than a hand holds, chord or figure.
struct SBeatSpread {
    int beats = 0;
    int wide = 0;
};
SBeatSpread MeasureBeatSpread(const CWrittenTrack& written);

}  // namespace KE
