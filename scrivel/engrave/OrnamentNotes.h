#pragma once
// The notes an ornament works with: the top note of a slice, the tests on a
// slice's notes that the ornaments share, and the note adder that the
// ornament performances and removals use to write a played note with its
// tied pieces.
#include <cstdint>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveNote;
class CTrack;
class CTrackMeasureSlice;
class CUndoManager;

// A tick passed as "not given": taken from the written location.
constexpr LONG kTickNotGiven = 1073741824;

// The highest note of the slice (the head of its list), or none.
CEngraveNote* TopNoteOf(const CTrackMeasureSlice* slice);
// A note of voice 0 or 1 that is not marked as tied from a previous piece.
bool HasStartingNoteOfVoices01(const CTrackMeasureSlice* slice);
// The longest written length (from this piece) among the slice's notes that
// do not continue a tie; 0 without such notes.
LONG LongestUntiedLength(const CTrackMeasureSlice* slice);
// The tuplet kind (0, 3 or 5) of a length that is a note value; 0 otherwise.
int TupletKindOf(LONG length);

// A played note to add, with its written form.
struct SOrnamentNote {
    CLocation at;
    LONG length = 0;
    int memberCount = 0;
    int voice = 0;
    int pitch = 60;
    int velocity = 64;
    int releaseVelocity = 64;
    LONG attackTick = kTickNotGiven;
    LONG releaseTick = kTickNotGiven;
};

// Creates the played note and its written pieces (tied across the slices
// and barlines it passes) and marks the measures dirty. A note of the same
// pitch and voice already at the location raises engine error 10700.
CEngraveNote* AddOrnamentNote(CUndoManager* undo, CTrack& track, const SOrnamentNote& note);

// The first place after `from` and before `to` where a written note from
// `from` would be split into a tied piece (the next barline), or `to`.
CLocation FindFirstSplitPoint(CTrack& track, const CLocation& from, const CLocation& to);

}  // namespace KE
