#pragma once
// One written piece of a played note: the note as it is written in one slice.
// A note written over several slices is a chain of pieces, each after the
// first tied from the one before.
namespace KE {

class CWrittenNote;
class CWrittenSlice;

// Voices: 0 single, 1 upper, 2 lower; 3 undecided while voices are split.
enum : int { kWrittenVoiceSingle = 0, kWrittenVoiceUpper = 1, kWrittenVoiceLower = 2, kWrittenVoiceUndecided = 3 };
// Look-ups take this voice to mean any voice.
constexpr int kWrittenVoiceAny = 3;

struct CWrittenSegment {
    CWrittenNote* note = nullptr;
    CWrittenSlice* slice = nullptr;
    int voice = kWrittenVoiceSingle;
    // Joined back into the piece before it while the ends are marked; it
    // leaves its note's pieces once the whole track is done.
    bool joined = false;

    // Tied from an earlier piece of the same note.
    bool IsTied() const;
    int GetPitch() const;
    CWrittenSegment* GetPrevPiece() const;
    CWrittenSegment* GetNextPiece() const;
};

}  // namespace KE
